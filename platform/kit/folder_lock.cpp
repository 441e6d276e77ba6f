// SPDX-License-Identifier: MIT
#include "platform/folder_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/datafile.h"
#include "platform/trace.h"
#include "temporaries.h"

namespace platform_folder {

namespace {

// Works on the files of one folder through a descriptor held open, so that later steps stay with
// that folder even if its path is renamed. openToRead or openToWrite sets the descriptor, and the
// other calls resolve names against it. A lock has a second descriptor of its own, which close
// lets go before the folder's. Reads go to the shared regular-file reader, while replace and
// createExclusive write through the shared temporaries helpers and sync before they report
// success.
std::string errorText(int error) {
    return std::strerror(error);
}

// Makes each missing folder of path, as mkdir -p does.
void makeFolders(const std::string& path) {
    // The search starts at 1 to pass over a leading slash: "/a/b" makes "/a" and then "/a/b".
    // Results of mkdir are ignored, because the folder may exist already and openToWrite reports
    // what cannot be opened.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty()) ::mkdir(part.c_str(), 0777);
        if (slash == std::string::npos) return;
    }
}

// Why path, which would not open as a folder, is none.
std::string notAFolder(const std::string& path, int openError) {
    // lstat looks at the link itself; stat would describe what it points to, and the first case
    // could never match.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) return path + " is a symbolic link, not a folder";
        if (!S_ISDIR(info.st_mode)) return path + " is a file, not a folder";
    }
    return "cannot open the folder " + path + ": " + errorText(openError);
}

}  // namespace

Folder::~Folder() {
    close();
}

void Folder::close() {
    unlock();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Opened can come with a non-empty problem: a link or another user's folder is still read, and the
// text is a warning. Missing leaves problem empty.
OpenStatus Folder::openToRead(const std::string& path, std::string* problem) {
    close();
    problem->clear();
    path_ = path;
    if (path.empty()) return OpenStatus::Missing;
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        if (errno == ENOENT) return OpenStatus::Missing;
        if (errno == ENOTDIR) {
            *problem = notAFolder(path, errno);
            return OpenStatus::NotRegular;
        }
        *problem = "cannot open the folder " + path + ": " + errorText(errno);
        return OpenStatus::Unreadable;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        *problem = path + " is a symbolic link";
    } else if (::fstat(fd_, &info) == 0 && info.st_uid != ::geteuid()) {
        *problem = path + " belongs to another user";
    }
    return OpenStatus::Opened;
}

// Stricter than openToRead: missing folders are made, and a link as the last part or a folder of
// another user is refused.
bool Folder::openToWrite(const std::string& path, std::string* error) {
    close();
    path_ = path;
    if (path.empty()) {
        *error = "no folder is named";
        return false;
    }
    makeFolders(path);
    // The folder itself, not a link to one: whatever a link there pointed to is not ours to fill.
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        *error = notAFolder(path, errno);
        return false;
    }
    struct stat info {};
    // Asks the open descriptor and not the path, so the owner checked is that of the folder that
    // will be written to.
    if (::fstat(fd_, &info) != 0 || info.st_uid != ::geteuid()) {
        *error = path + " belongs to another user";
        close();
        return false;
    }
    return true;
}

// Takes an exclusive flock, on the named file in the folder or, with a null name, on the folder
// itself. Any lock held before is let go first, even if this call then fails. A wait of zero still
// makes one attempt.
bool Folder::lock(const char* lockName, std::chrono::milliseconds wait, std::string* error) {
    unlock();
    if (fd_ < 0) {
        *error = "no folder is open";
        return false;
    }
    const std::string lockPath = lockName != nullptr ? path_ + "/" + lockName : path_;
    int fd = -1;
    if (lockName == nullptr) {
        // A description of its own, so that letting go of it leaves the folder's open.
        fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
        // O_NONBLOCK keeps the open from hanging when the name belongs to a FIFO; the check for a
        // regular file below then turns it away. The file stays in the folder after unlock.
        fd = ::openat(fd_, lockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        // One left read-only locks all the same.
        if (fd < 0 && errno == EACCES)
            fd = ::openat(fd_, lockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) {
        *error = "cannot make its lock " + lockPath + ": " + errorText(errno);
        return false;
    }
    struct stat info {};
    if (lockName != nullptr && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        *error = lockPath + " is not a regular file";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // Tried without blocking and repeated every 5 ms, since a blocking flock has no time limit
        // of its own.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        const int why = errno;
        if (why == EINTR) continue;
        if (why != EWOULDBLOCK) {
            // A file system without locks: the writes are still atomic, only not serialised.
            TRACE_ONCE("folder lock: the file system takes no lock; going on without it\n");
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            *error = "another run of the game holds the lock " + lockPath;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Also set when the file system takes no lock, so unlock closes the descriptor in both cases.
    lockFd_ = fd;
    return true;
}

void Folder::unlock() {
    // Closing the only descriptor of the lock lets it go.
    if (lockFd_ < 0) return;
    ::close(lockFd_);
    lockFd_ = -1;
    // What was changed under the lock is whole now: the browser's host stores it.
    dataFilesChanged();
}

// The false refuses a symbolic link as the file; readFollowingLink passes true and is otherwise
// the same.
OpenStatus Folder::read(const std::string& name, std::size_t maxBytes, std::string* contents) const {
    return platform_file::readRegularFileIn(fd_, name.c_str(), maxBytes, false, *contents);
}

OpenStatus Folder::readFollowingLink(const std::string& name, std::size_t maxBytes,
                                     std::string* contents) const {
    return platform_file::readRegularFileIn(fd_, name.c_str(), maxBytes, true, *contents);
}

// Writes under the final name, without a temporary, and only if the name is free. Taken leaves the
// error text alone, as it is an expected result. After a failed write the file is removed, so the
// name can be used again.
CreateStatus Folder::createExclusive(const std::string& name, std::string_view bytes,
                                     std::string* error) const {
    const int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return CreateStatus::Taken;
        *error = "cannot write " + path_ + "/" + name + ": " + errorText(errno);
        return CreateStatus::Failed;
    }
    const bool written = kit_temporaries::writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        *error = "cannot write " + path_ + "/" + name + ": " + errorText(written ? errno : writeError);
        ::unlinkat(fd_, name.c_str(), 0);
        return CreateStatus::Failed;
    }
    return CreateStatus::Created;
}

// Like writeFileAtomically, but inside the open folder, and a symbolic link is refused instead of
// resolved.
bool Folder::replace(const std::string& name, std::string_view bytes, std::string* error) const {
    const auto fail = [&](int why) {
        *error = "cannot write " + path_ + "/" + name + ": " + errorText(why);
        return false;
    };
    struct stat existing {};
    mode_t mode = 0644;
    if (::fstatat(fd_, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(existing.st_mode)) {
            *error = path_ + "/" + name + " is a symbolic link, never written through";
            return false;
        }
        if (!S_ISREG(existing.st_mode)) {
            *error = path_ + "/" + name + " is not a regular file";
            return false;
        }
        // Permission bits only, without the file type; a file that does not exist yet keeps the
        // 0644 from above.
        mode = existing.st_mode & 07777;
    } else if (errno != ENOENT) {
        return fail(errno);
    }
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = kit_temporaries::newName(name);
        fd = ::openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(errno);
    // The temporary starts as 0600 and gets its final mode here. fchmod ignores the umask, so a
    // new file ends up with exactly 0644.
    const bool written = ::fchmod(fd, mode) == 0 && kit_temporaries::writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        const int why = written ? errno : writeError;
        ::unlinkat(fd_, temporary.c_str(), 0);
        return fail(why);
    }
    // Both names are relative to fd_, so the rename stays within one folder and therefore one file
    // system, which its atomicity needs.
    if (::renameat(fd_, temporary.c_str(), fd_, name.c_str()) != 0) {
        const int why = errno;
        ::unlinkat(fd_, temporary.c_str(), 0);
        return fail(why);
    }
    // The rename itself must reach the disk too.
    ::fsync(fd_);
    return true;
}

// False for links, folders and missing names alike, as the entry itself is examined.
bool Folder::holdsRegularFile(const std::string& name) const {
    struct stat info {};
    return ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

bool Folder::remove(const std::string& name) const {
    return ::unlinkat(fd_, name.c_str(), 0) == 0;
}

std::vector<std::string> Folder::fileNames() const {
    std::vector<std::string> names;
    // A separate open, because closedir closes the descriptor it was given and reading moves its
    // position; fd_ must keep neither effect. If this fails the list is empty, just as for an
    // empty folder.
    const int listed = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return names;
    DIR* dir = ::fdopendir(listed);
    if (dir == nullptr) {
        ::close(listed);
        return names;
    }
    while (const dirent* item = ::readdir(dir)) {
        if (holdsRegularFile(item->d_name)) names.emplace_back(item->d_name);
    }
    ::closedir(dir);
    return names;
}

std::vector<std::string> Folder::removeStaleTemporaries() const {
    std::vector<std::string> removed;
    // fileNames has read the whole list before the first removal, so nothing is deleted during the
    // directory walk. Only names really removed are returned.
    for (const std::string& name : fileNames()) {
        if (kit_temporaries::stale(name) && remove(name)) removed.push_back(name);
    }
    return removed;
}

}  // namespace platform_folder
