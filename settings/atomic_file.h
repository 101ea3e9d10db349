// Replacing a file so that a failure never leaves it half written: the bytes go to a new
// temporary file beside it, which is flushed to disk and then renamed over the old one.
//
// A target that is a symbolic link stays one: the file it names is the one replaced. The new
// file keeps the old one's permission bits. On failure the old file, if any, is left as it
// was, the temporary file is removed, and the errno of the failed step is returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct AtomicWriteResult {
    bool ok = false;
    int error_number = 0; // errno of the failed step when !ok
};

AtomicWriteResult write_file_atomically(const std::string& path, const uint8_t* data, size_t size);
