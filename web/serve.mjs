// A small static file server for the built page, on the loopback address only.
//
//   node web/serve.mjs [FOLDER] [PORT]     (defaults: build-web/site, 8080; port 0 picks one)
//
// Files are served with their types (the module as application/wasm, which browsers need to
// compile it while it loads) and never from outside the folder.
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.k7': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8',
};

export function serve(folder, port = 0, host = '127.0.0.1') {
  const root = path.resolve(folder);
  const server = createServer(async (request, response) => {
    const fail = (status, text) => {
      response.writeHead(status, { 'content-type': 'text/plain; charset=utf-8' });
      response.end(text);
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') return fail(405, 'GET only\n');
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      return fail(400, 'Bad address\n');
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (file !== root && !file.startsWith(root + path.sep)) return fail(403, 'Outside the site\n');
    let info;
    try {
      info = await stat(file);
    } catch {
      return fail(404, 'Not found\n');
    }
    if (!info.isFile()) return fail(404, 'Not found\n');
    response.writeHead(200, {
      'content-type': TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream',
      'content-length': info.size,
      'cache-control': 'no-cache',
    });
    if (request.method === 'HEAD') return response.end();
    createReadStream(file).on('error', () => response.destroy()).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] ?? 'build-web/site';
  const port = Number(process.argv[3] ?? 8080);
  const server = await serve(folder, port);
  const { address, port: actual } = server.address();
  console.log(`Kelvane: http://${address}:${actual}/ (serving ${folder}; Ctrl+C stops)`);
}
