// SPDX-License-Identifier: MIT
// A folder the program keeps files in for itself, shared by its runs: opened once and reached by
// its descriptor, so that nothing in it is found through a link and nothing outside it is written;
// one advisory lock on a file in it serialises the runs' read-change-write of its contents.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/regular_file.h"

namespace platform_folder {

using platform_file::OpenStatus;

enum class CreateStatus { Created, Taken, Failed };

class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Opens path for reading: a folder, possibly reached through a link (Missing when there is none,
    // NotRegular when it is no folder). *problem says why it must not be written to: a link, or
    // another user's; empty when it may.
    OpenStatus openToRead(const std::string& path, std::string* problem);
    // Opens path, made with its parents when missing, for writing: a folder itself (not a link to
    // one) that belongs to this user. False with *error when not.
    bool openToWrite(const std::string& path, std::string* error);
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // Takes the exclusive advisory lock on the file lockName in the folder (made when missing), or
    // with no name on the folder itself, waiting at most wait for another run to let go; held until
    // unlock or the folder closes, and let go by the system when a process is killed. False with
    // *error when not taken.
    bool lock(const char* lockName, std::chrono::milliseconds wait, std::string* error);
    void unlock();

    // Reads a regular file of the folder of at most maxBytes, a link not followed (Link).
    OpenStatus read(const std::string& name, std::size_t maxBytes, std::string* contents) const;
    // The same through a link, for showing what a linked file holds; never for writing.
    OpenStatus readFollowingLink(const std::string& name, std::size_t maxBytes, std::string* contents) const;
    // Makes name with the bytes, when no file (or link) of that name is there (Taken); a write
    // that fails leaves nothing. The bytes are on the disk when it returns Created.
    CreateStatus createExclusive(const std::string& name, std::string_view bytes, std::string* error) const;
    // Replaces name (a regular file or none, never a link) with the bytes at once, through a
    // temporary beside it: a crash leaves the old file or the new one.
    bool replace(const std::string& name, std::string_view bytes, std::string* error) const;
    // Whether name is a regular file of the folder itself, not a link to one.
    bool holdsRegularFile(const std::string& name) const;
    // Removes a file of the folder (a link is removed, not what it points to).
    bool remove(const std::string& name) const;
    // The names of the regular files in the folder.
    std::vector<std::string> fileNames() const;
    // Removes the temporaries ("NAME.tmp-PID-XXXXXX") of writers that no longer run; the names removed.
    std::vector<std::string> removeStaleTemporaries() const;

private:
    void close();
    int fd_ = -1;
    int lockFd_ = -1;
    std::string path_;
};

}  // namespace platform_folder
