// SPDX-License-Identifier: MIT
#include "platform/datafile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>

std::string userDataFolder(const char* kind) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    // The base directory specification ignores a relative path.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.local/share";
    }
    return base + "/torvan/" + (kind != nullptr ? kind : "");
}

bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error) {
    const QString name = QFile::decodeName(path.c_str());
    const QFileInfo info(name);
    if (!QDir().mkpath(info.absolutePath())) {
        *error = "cannot make the folder " + info.absolutePath().toStdString();
        return false;
    }
    QSaveFile file(name);
    const qint64 size = static_cast<qint64>(bytes.size());
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), size) != size || !file.commit()) {
        *error = "cannot write " + path + ": " + file.errorString().toStdString();
        file.cancelWriting();
        return false;
    }
    // The rename must reach the disk as well.
    const int folder =
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool readWholeFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>* bytes,
                   std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes->clear();
    unsigned char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            *error = "cannot read " + path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        bytes->insert(bytes->end(), chunk, chunk + got);
        if (bytes->size() > maxBytes) {
            *error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}
