// SPDX-License-Identifier: MIT
// Opening the files the program reads: only a regular file (a link is followed unless told not), opened
// without ever blocking on a pipe or a device, and never read past a stated cap. The type is checked on the
// opened descriptor, so nothing can swap the file between the check and the open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform_file {

enum class OpenStatus {
    Opened,
    Missing,     // no such file, or no name
    NotRegular,  // a folder, pipe, device or socket
    TooLarge,    // more bytes than the cap
    Unreadable,  // no permission, or a read error
    Link,        // a symbolic link, where links are not followed
};

// A few words for a trace line: "not a regular file", "larger than allowed", ...
const char* describe(OpenStatus status);

// The descriptor of an opened regular file, closed when this goes.
class RegularFile {
public:
    RegularFile() = default;
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Opens name for reading when it is a regular file of at most maxBytes (its size when opened).
    OpenStatus open(const char* name, uint64_t maxBytes);
    // The same for name in the folder open as folderFd; a link is not followed unless followLink.
    OpenStatus openIn(int folderFd, const char* name, uint64_t maxBytes, bool followLink);
    // -1 when nothing is open.
    int descriptor() const { return fd_; }
    // The size when it was opened.
    uint64_t size() const { return size_; }
    // Gives the descriptor away; the caller closes it.
    int release();

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// Reads the whole of a regular file of at most maxBytes into contents. A file that grows past the
// cap while it is read is refused too. contents is emptied unless the result is Opened.
OpenStatus readRegularFile(const char* name, size_t maxBytes, std::string& contents);
// The same for name in the folder open as folderFd; a link is not followed unless followLink.
OpenStatus readRegularFileIn(int folderFd, const char* name, size_t maxBytes, bool followLink,
                             std::string& contents);

}  // namespace platform_file
