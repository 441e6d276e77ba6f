// SPDX-License-Identifier: MIT
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform_file {

const char* describe(OpenStatus status) {
    switch (status) {
        case OpenStatus::Opened:
            return "opened";
        case OpenStatus::Missing:
            return "missing";
        case OpenStatus::NotRegular:
            return "not a regular file";
        case OpenStatus::TooLarge:
            return "larger than allowed";
        case OpenStatus::Unreadable:
            return "unreadable";
        case OpenStatus::Link:
            return "a symbolic link";
    }
    return "unreadable";
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

int RegularFile::release() {
    const int fd = fd_;
    fd_ = -1;
    size_ = 0;
    return fd;
}

OpenStatus RegularFile::open(const char* name, uint64_t maxBytes) {
    return openIn(AT_FDCWD, name, maxBytes, true);
}

OpenStatus RegularFile::openIn(int folderFd, const char* name, uint64_t maxBytes, bool followLink) {
    if (fd_ >= 0) ::close(release());
    if (name == nullptr || *name == '\0') return OpenStatus::Missing;
    // Non-blocking: opening a pipe with no writer, or a device such as a terminal, returns at once.
    int fd = -1;
    do {
        fd = ::openat(folderFd, name,
                      O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ELOOP && !followLink) return OpenStatus::Link;
        if (errno == ENOENT || errno == ENOTDIR) return OpenStatus::Missing;
        // A folder may refuse a read-only open on some systems; it is no file either way.
        return errno == EISDIR ? OpenStatus::NotRegular : OpenStatus::Unreadable;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return OpenStatus::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return OpenStatus::NotRegular;
    }
    if (static_cast<uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return OpenStatus::TooLarge;
    }
    // Later reads block as usual (for a regular file the flag changes nothing, but it is not ours to leave).
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return OpenStatus::Unreadable;
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(info.st_size);
    return OpenStatus::Opened;
}

OpenStatus readRegularFile(const char* name, size_t maxBytes, std::string& contents) {
    return readRegularFileIn(AT_FDCWD, name, maxBytes, true, contents);
}

OpenStatus readRegularFileIn(int folderFd, const char* name, size_t maxBytes, bool followLink,
                             std::string& contents) {
    contents.clear();
    RegularFile file;
    const OpenStatus status = file.openIn(folderFd, name, maxBytes, followLink);
    if (status != OpenStatus::Opened) return status;
    // One byte past the cap shows a file that grew after it was opened.
    const size_t limit = maxBytes + 1;
    contents.resize(static_cast<size_t>(file.size()) < limit ? static_cast<size_t>(file.size()) + 1 : limit);
    size_t have = 0;
    while (have < limit) {
        if (have == contents.size()) contents.resize(std::min(limit, contents.size() * 2 + 4096));
        const ssize_t got = ::read(file.descriptor(), contents.data() + have, contents.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            contents.clear();
            return OpenStatus::Unreadable;
        }
        if (got == 0) break;
        have += static_cast<size_t>(got);
    }
    if (have > maxBytes) {
        contents.clear();
        return OpenStatus::TooLarge;
    }
    contents.resize(have);
    return OpenStatus::Opened;
}

}  // namespace platform_file
