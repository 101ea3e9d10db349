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

// The file a path names once symbolic links are followed, also when the last link dangles
// (writing creates the file it names, and the link stays). `path` itself when it is no link.
std::string link_target(const std::string& path);

// Removes the leftover temporary files of interrupted writes in `folder` (ending with "/" or
// empty for the current folder): the names `prefix` + "<pid>-<n>" whose process no longer
// runs. Only names of exactly that shape go; returns how many were removed.
int remove_stale_temporaries(const std::string& folder, const std::string& prefix);
