#include "platform/prf.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "prfini.h"
#include "platform/handle_table.h"
#include "platform/trace.h"

namespace {

// A profile holds a few short values; anything larger is not one of ours.
constexpr std::size_t profileSizeCap = 1 << 20;

struct OpenProfile {
    QString path;
    PrfIni ini;
};

HandleTable<OpenProfile, HINI>& profiles() {
    static HandleTable<OpenProfile, HINI> open;
    return open;
}

void traceLine(const std::string& text) {
    trace((text + "\n").c_str());
}


QString configFolder() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as for every program that follows the convention.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg + "/torvan";
    return QDir::homePath() + "/.config/torvan";
}

// The file a profile name stands for; empty for a name that would leave the configuration folder.
QString profilePath(const QString& name) {
    if (QDir::isAbsolutePath(name)) return name;
    for (const QString& part : name.split('/')) {
        if (part == "..") return {};
    }
    return configFolder() + "/" + name;
}

enum class ReadResult { Read, Missing, Refused };

// Reads a whole file of at most `cap` bytes, only when it is a regular file, without blocking: a
// FIFO, a device, a folder or a larger file is refused untouched, with a short reason in *problem.
ReadResult readRegularFileCapped(const QString& path, std::size_t cap, std::string* text,
                                 std::string* problem) {
    const QByteArray native = QFile::encodeName(path);
    const std::string tooLarge = "larger than " + std::to_string(cap) + " bytes";
    // Looked at before the open, so that no device is ever opened; checked again on the descriptor.
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
        *problem = std::strerror(errno);
        return ReadResult::Refused;
    }
    if (!S_ISREG(info.st_mode)) {
        *problem = "not a regular file";
        return ReadResult::Refused;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
        *problem = std::strerror(errno);
        return ReadResult::Refused;
    }
    ReadResult result = ReadResult::Read;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *problem = "not a regular file";
        result = ReadResult::Refused;
    } else if (static_cast<std::size_t>(info.st_size) > cap) {
        *problem = tooLarge;
        result = ReadResult::Refused;
    } else {
        text->clear();
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                *problem = std::strerror(errno);
                result = ReadResult::Refused;
                break;
            }
            if (got == 0) break;
            text->append(chunk, static_cast<std::size_t>(got));
            // The file may grow while it is read.
            if (text->size() > cap) {
                *problem = tooLarge;
                result = ReadResult::Refused;
                break;
            }
        }
    }
    ::close(fd);
    return result;
}

ReadResult readProfileFile(const QString& path, std::string* text, std::string* problem) {
    return readRegularFileCapped(path, profileSizeCap, text, problem);
}

// A write's temporary file, beside the profile: "<name>.tmp-<pid>-XXXXXX". The pid tells whether
// the writer that made it still runs.
std::string temporaryPrefix(const std::string& name) {
    return name + ".tmp-";
}

bool processRuns(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Removes what earlier writes left when they were killed between making their temporary file and
// the rename: files of our pattern whose writer no longer runs. One of this process is stale too,
// as it writes one file at a time and removes its own on failure.
void removeStaleTemporaries(const QString& folder, const std::string& name) {
    const std::string prefix = temporaryPrefix(name);
    QDir dir(folder);
    const QStringList candidates = dir.entryList(
        {QString::fromStdString(prefix) + "*"}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& candidate : candidates) {
        const std::string entry = QFile::encodeName(candidate).toStdString();
        const std::string rest = entry.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == std::string::npos || dash == 0 || rest.size() - dash - 1 != 6 ||
            rest.find_first_not_of("0123456789") != dash) {
            continue;
        }
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        if (pid <= 0 || pid > INT_MAX) continue;
        if (pid != ::getpid() && processRuns(static_cast<pid_t>(pid))) continue;
        const std::string full = QFile::encodeName(dir.filePath(candidate)).toStdString();
        struct stat info {};
        if (::lstat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(full.c_str()) == 0) {
            traceLine("PrfWriteProfileString: removed " + full + ", left by a write that was cut off");
        }
    }
}

std::string randomSuffix() {
    static std::mt19937 random(std::random_device{}());
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<int> pick(0, sizeof letters - 2);
    std::string suffix(6, 'x');
    for (char& c : suffix) c = letters[pick(random)];
    return suffix;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Replaces the file with the text at once: a crash leaves the old file or the new one. A profile
// reached through a symbolic link is written where the link points; the file keeps its permission
// bits and refuses the write when it is read-only to us.
bool writeProfileFile(const QString& path, const std::string& text) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        traceLine("PrfWriteProfileString: cannot make the folder " + info.absolutePath().toStdString());
        return false;
    }
    const QString canonical = info.canonicalFilePath();
    const QFileInfo target(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
    const std::string targetPath = QFile::encodeName(target.absoluteFilePath()).toStdString();
    const QString folder = target.absolutePath();
    auto fail = [&](const std::string& why) {
        traceLine("PrfWriteProfileString: cannot write " + targetPath + ": " + why);
        return false;
    };

    mode_t mode = 0;
    bool keepMode = false;
    struct stat existing {};
    if (::stat(targetPath.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) return fail("not a regular file");
        if (::access(targetPath.c_str(), W_OK) != 0) return fail(std::strerror(errno));
        mode = existing.st_mode & 07777;
        keepMode = true;
    }

    const std::string name = QFile::encodeName(target.fileName()).toStdString();
    removeStaleTemporaries(folder, name);
    const std::string stem = QFile::encodeName(folder).toStdString() + "/" + temporaryPrefix(name) +
                             std::to_string(::getpid()) + "-";
    std::string temporary;
    int fd = -1;
    // A new profile gets what the umask leaves of rw for everyone, as any new file would.
    const mode_t created = keepMode ? 0600 : 0666;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = stem + randomSuffix();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, created);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(std::strerror(errno));
    const bool written = (!keepMode || ::fchmod(fd, mode) == 0) && writeAll(fd, text) && ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        return fail(std::strerror(written ? errno : error));
    }
    if (::rename(temporary.c_str(), targetPath.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        return fail(std::strerror(renameError));
    }
    // The rename itself must reach the disk too.
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

OpenProfile* findProfile(HINI hini) {
    if (OpenProfile* found = profiles().find(hini)) return found;
    if (hini != NULLHANDLE) {
        TRACE_ONCE("Prf: unknown profile handle\n");
    }
    return nullptr;
}

const std::string* findValue(HINI hini, PCSZ app, PCSZ key) {
    if (app == nullptr || key == nullptr) {
        TRACE_ONCE("PrfQueryProfile: listing applications or keys is not supported\n");
        return nullptr;
    }
    OpenProfile* profile = findProfile(hini);
    return profile != nullptr ? profile->ini.value(app, key) : nullptr;
}

}  // namespace

HINI PrfOpenProfile(HAB, PCSZ fileName) {
    if (fileName == nullptr || *fileName == '\0') {
        trace("PrfOpenProfile: no profile name\n");
        return NULLHANDLE;
    }
    const QString path = profilePath(QFile::decodeName(fileName));
    if (path.isEmpty()) {
        traceLine(std::string("PrfOpenProfile: ") + fileName + " leaves the configuration folder, refused");
        return NULLHANDLE;
    }
    std::string text;
    std::string problem;
    OpenProfile profile{path, PrfIni()};
    switch (readProfileFile(path, &text, &problem)) {
        case ReadResult::Missing:
            break;
        case ReadResult::Refused:
            traceLine("PrfOpenProfile: " + path.toStdString() + " cannot be read (" + problem +
                      "), left as it is");
            return NULLHANDLE;
        case ReadResult::Read:
            if (!PrfIni::parse(text, &profile.ini, &problem)) {
                traceLine("PrfOpenProfile: " + path.toStdString() + " is not a profile (" + problem +
                          "), left as it is");
                return NULLHANDLE;
            }
            break;
    }
    return profiles().add(std::move(profile));
}

BOOL PrfCloseProfile(HINI hini) {
    return profiles().erase(hini) ? TRUE : FALSE;
}

LONG PrfQueryProfileInt(HINI hini, PCSZ app, PCSZ key, LONG defaultValue) {
    const std::string* value = findValue(hini, app, key);
    if (value == nullptr) return defaultValue;
    // As atol reads it, but a value without digits gives the default and a huge one saturates.
    const char* at = value->c_str();
    while (std::isspace(static_cast<unsigned char>(*at))) ++at;
    bool negative = false;
    if (*at == '+' || *at == '-') negative = *at++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*at))) return defaultValue;
    long long number = 0;
    for (; std::isdigit(static_cast<unsigned char>(*at)); ++at) {
        number = std::min<long long>(number * 10 + (*at - '0'), static_cast<long long>(INT32_MAX) + 1);
    }
    if (negative) number = -number;
    return static_cast<LONG>(std::clamp<long long>(number, INT32_MIN, INT32_MAX));
}

ULONG PrfQueryProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ defaultValue, PVOID buffer, ULONG bufferMax) {
    if (buffer == nullptr || bufferMax == 0) return 0;
    auto* out = static_cast<char*>(buffer);
    const std::string* value = findValue(hini, app, key);
    const char* text = value != nullptr ? value->c_str() : defaultValue;
    if (text == nullptr) {
        out[0] = '\0';
        return 0;
    }
    const std::size_t length = std::min<std::size_t>(std::strlen(text), bufferMax - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
    return static_cast<ULONG>(length + 1);
}

BOOL PrfWriteProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ data) {
    OpenProfile* profile = findProfile(hini);
    if (profile == nullptr) return FALSE;
    if (app == nullptr || *app == '\0' || (key != nullptr && *key == '\0')) {
        trace("PrfWriteProfileString: no application or key name\n");
        return FALSE;
    }
    // The file as it is now, not as it was at the open: another run may have written since, and
    // what it wrote must stay; a file that stopped being a profile is left alone.
    PrfIni changed;
    std::string current;
    std::string problem;
    switch (readProfileFile(profile->path, &current, &problem)) {
        case ReadResult::Missing:
            break;
        case ReadResult::Refused:
            traceLine("PrfWriteProfileString: " + profile->path.toStdString() + " cannot be read (" +
                      problem + "), not stored");
            return FALSE;
        case ReadResult::Read:
            if (!PrfIni::parse(current, &changed, &problem)) {
                traceLine("PrfWriteProfileString: " + profile->path.toStdString() + " is not a profile (" +
                          problem + "), not stored");
                return FALSE;
            }
            break;
    }
    bool altered = true;
    if (key == nullptr) {
        altered = changed.removeApp(app);
    } else if (data == nullptr) {
        altered = changed.remove(app, key);
    } else {
        changed.set(app, key, data);
    }
    if (!altered) {
        profile->ini = std::move(changed);
        return TRUE;
    }
    const std::string text = changed.text();
    if (text.size() > profileSizeCap) {
        trace("PrfWriteProfileString: the profile would grow too large, not stored\n");
        return FALSE;
    }
    if (!writeProfileFile(profile->path, text)) return FALSE;
    profile->ini = std::move(changed);
    return TRUE;
}
