// Replacing a file's contents so that it is always either its old self or entirely the new
// bytes: the tape's write-back and the tape tool use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes `count` bytes to a temporary file in the same folder as `path`, flushes it and
// renames it over `path` (through a symbolic link, over what it points to, keeping the link;
// a new file is created). The old file's permissions are kept. Returns 0, or the errno of the
// step that failed, in which case `path` is untouched and the temporary file removed.
int replace_file(const std::string& path, const uint8_t* bytes, size_t count);
