#pragma once
// A file the user named (on the command line, in the open dialog, by a
// drop) is looked at without blocking and without taking anything from it:
// opening a named pipe waits for a writer, and reading one takes away what
// the real reader should get. Only a regular file, or a block device such as
// a disc drive, is something the program reads as a file.
#include <cstddef>
#include <optional>
#include <string>

namespace framory {

enum class NamedFileKind {
    Readable,   // a regular file or a block device, open for reading
    Missing,    // no such file
    NotAFile,   // a folder, a pipe, a socket or a character device
    Unreadable, // there, but it cannot be opened (permissions, a broken link)
};

// Opens `path` for reading without blocking and says what it is; `error`
// gets the system's error number of a failed opening.
NamedFileKind CheckNamedFile(const std::string& path, int* error = nullptr);

// The first `size` bytes of a regular file (fewer when it is shorter), read
// without moving any file position; nothing for anything else.
std::optional<std::string> ReadRegularFileStart(const std::string& path, std::size_t size);

} // namespace framory
