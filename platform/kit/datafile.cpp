// SPDX-License-Identifier: MIT
#include "platform/datafile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/regular_file.h"
#include "platform/trace.h"
#include "temporaries.h"

namespace {

// Removes what earlier writes left when they were killed between making their temporary file and
// the rename: files of our pattern whose writer no longer runs.
void removeStaleTemporaries(const QString& folder, const std::string& name) {
    const std::string prefix = kit_temporaries::prefixOf(name);
    QDir dir(folder);
    const QStringList candidates = dir.entryList(
        {QString::fromStdString(prefix) + "*"}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& candidate : candidates) {
        const std::string entry = QFile::encodeName(candidate).toStdString();
        // The wildcard only narrows the list; this check decides whether an entry is a leftover of
        // this very name.
        if (!kit_temporaries::stale(entry, name)) continue;
        const std::string full = QFile::encodeName(dir.filePath(candidate)).toStdString();
        struct stat info {};
        if (::lstat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(full.c_str()) == 0) {
            trace(("atomic write: removed " + full + ", left by a write that was cut off\n").c_str());
        }
    }
}

}  // namespace

// Writes a temporary file beside the target and renames it over the target, so a reader finds
// either the old contents or the new ones, whole. A failure before the rename leaves the old file
// as it was.
bool writeFileAtomically(const std::string& path, std::string_view text, std::string* error) {
    const QFileInfo info(QFile::decodeName(path.c_str()));
    if (!QDir().mkpath(info.absolutePath())) {
        *error = "cannot make the folder " + info.absolutePath().toStdString();
        return false;
    }
    // Resolves symbolic links, so the rename replaces the file a link points to and not the link.
    // The result is empty when the file does not exist yet; the absolute path serves then.
    const QString canonical = info.canonicalFilePath();
    const QFileInfo target(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
    const std::string targetPath = QFile::encodeName(target.absoluteFilePath()).toStdString();
    const QString folder = target.absolutePath();
    auto fail = [&](const std::string& why) {
        *error = "cannot write " + targetPath + ": " + why;
        return false;
    };

    mode_t mode = 0;
    bool keepMode = false;
    struct stat existing {};
    if (::stat(targetPath.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) return fail("not a regular file");
        // A rename needs write permission on the folder only, so without this check a read-only
        // file would be replaced.
        if (::access(targetPath.c_str(), W_OK) != 0) return fail(std::strerror(errno));
        mode = existing.st_mode & 07777;
        keepMode = true;
    }

    const std::string name = QFile::encodeName(target.fileName()).toStdString();
    removeStaleTemporaries(folder, name);
    const std::string stem = QFile::encodeName(folder).toStdString() + "/";
    std::string temporary;
    int fd = -1;
    // A new profile gets what the umask leaves of rw for everyone, as any new file would.
    const mode_t created = keepMode ? 0600 : 0666;
    // O_EXCL never opens a file that is already there; a taken name leads to another try, any
    // other error ends the loop.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = stem + kit_temporaries::newName(name);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, created);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(std::strerror(errno));
    // An existing file's mode is set through fchmod because the umask does not touch it there. The
    // fsync comes before the rename, so the name does not reach the disk ahead of the contents.
    const bool written =
        (!keepMode || ::fchmod(fd, mode) == 0) && kit_temporaries::writeAll(fd, text) && ::fsync(fd) == 0;
    // Kept because close may overwrite errno. The close stands first in the condition below, so it
    // runs after a failed write too.
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        return fail(std::strerror(written ? errno : writeError));
    }
    if (::rename(temporary.c_str(), targetPath.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        return fail(std::strerror(renameError));
    }
    // The rename itself must reach the disk too.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failure to open or sync the folder is not reported: the new file is already in place under
    // its name.
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                         std::string* error) {
    return writeFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

// Nothing is left to do here, since the writes above go to the disk themselves. Folder::unlock
// calls this as well.
void dataFilesChanged() {}
