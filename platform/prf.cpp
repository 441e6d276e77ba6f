/*
 * Keeps text values, grouped by application and key, in profile files, each open one held in
 * memory under a numeric handle. Opening parses the file into a copy, and queries answer from that
 * copy without touching the disk. A write reads the file again, applies one change to that fresh
 * content, replaces the file if something changed, and only then takes the result over as its
 * copy. A missing file counts as an empty profile, while one that cannot be read or parsed is
 * refused. The table of open profiles and the handle counter are shared without a lock here, so
 * calls must not overlap.
 */
#include "platform/prf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/datafile.h"
#include "platform/prfini.h"
#include "platform/trace.h"

namespace {

// A profile holds a few short values; anything larger is not one of ours.
constexpr std::size_t profileSizeCap = 1 << 20;

// The path is settled at the open. Two handles on the same file hold separate copies: what one
// writes shows in the other only after that one writes too.
struct OpenProfile {
    QString path;
    PrfIni ini;
};

// A map keeps its nodes in place, so a pointer from findProfile stays good while other profiles
// open and close, until its own handle is closed.
std::map<HINI, OpenProfile>& profiles() {
    static std::map<HINI, OpenProfile> open;
    return open;
}

// Counts on instead of reusing the lowest free number, so a closed handle stays unknown until the
// counter wraps. It reserves nothing: the caller must store the profile before asking again.
HINI nextHandle() {
    static HINI last = 0;
    do {
        ++last;
    } while (last == NULLHANDLE || profiles().count(last) != 0);
    return last;
}

void traceLine(const std::string& text) {
    trace((text + "\n").c_str());
}

void traceOnce(bool* done, const char* text) {
    if (*done) return;
    *done = true;
    trace(text);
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
        // Whole parts are compared: "a..b" passes, while "a/../b" is refused although it would
        // stay inside the folder.
        if (part == "..") return {};
    }
    return configFolder() + "/" + name;
}

// Missing lets the caller go on with an empty profile; Refused must stop it, or a later write
// would replace content that was never seen.
enum class ReadResult { Read, Missing, Refused };

// Reads the whole profile file, or finds that there is none yet.
ReadResult readProfileFile(const QString& path, std::string* text, std::string* problem) {
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that a FIFO put in the profile's place cannot hang the game.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
        *problem = std::strerror(errno);
        return ReadResult::Refused;
    }
    struct stat info {};
    ReadResult result = ReadResult::Read;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *problem = "not a regular file";
        result = ReadResult::Refused;
    } else if (static_cast<std::size_t>(info.st_size) > profileSizeCap) {
        *problem = "larger than " + std::to_string(profileSizeCap) + " bytes";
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
            if (text->size() > profileSizeCap) {
                *problem = "larger than " + std::to_string(profileSizeCap) + " bytes";
                result = ReadResult::Refused;
                break;
            }
        }
    }
    ::close(fd);
    return result;
}

// Replaces the file with the text at once: a crash leaves the old file or the new one.
bool writeProfileFile(const QString& path, const std::string& text) {
    std::string error;
    if (writeFileAtomically(QFile::encodeName(path).toStdString(), {text.begin(), text.end()}, &error)) return true;
    traceLine("PrfWriteProfileString: " + error);
    return false;
}

OpenProfile* findProfile(HINI hini) {
    const auto found = profiles().find(hini);
    if (found != profiles().end()) return &found->second;
    if (hini != NULLHANDLE) {
        static bool traced = false;
        traceOnce(&traced, "Prf: unknown profile handle\n");
    }
    return nullptr;
}

// Use the result before the next write or close on this handle, which replace or drop the ini it
// was looked up in.
const std::string* findValue(HINI hini, PCSZ app, PCSZ key) {
    if (app == nullptr || key == nullptr) {
        static bool traced = false;
        traceOnce(&traced, "PrfQueryProfile: listing applications or keys is not supported\n");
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
            // The ini stays empty and no file is made here; the first value stored creates it.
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
    const HINI handle = nextHandle();
    profiles().emplace(handle, std::move(profile));
    return handle;
}

// Nothing is saved here, since each successful write has already reached the file. A second close
// of the same handle gives FALSE.
BOOL PrfCloseProfile(HINI hini) {
    return profiles().erase(hini) != 0 ? TRUE : FALSE;
}

LONG PrfQueryProfileInt(HINI hini, PCSZ app, PCSZ key, LONG defaultValue) {
    const std::string* value = findValue(hini, app, key);
    if (value == nullptr) return defaultValue;
    // As atol reads it, but a value without digits gives the default and a huge one saturates.
    const char* at = value->c_str();
    while (std::isspace(static_cast<unsigned char>(*at))) ++at;
    bool negative = false;
    if (*at == '+' || *at == '-') negative = *at++ == '-';
    // An empty value, "abc" or a lone "-" ends here.
    if (!std::isdigit(static_cast<unsigned char>(*at))) return defaultValue;
    long long number = 0;
    for (; std::isdigit(static_cast<unsigned char>(*at)); ++at) {
        // The cap is one above INT32_MAX so that "-2147483648" keeps its exact value, and it holds
        // number small enough that times 10 cannot overflow. "99999999999" stops at 2147483648,
        // and the clamp below makes it 2147483647.
        number = std::min<long long>(number * 10 + (*at - '0'), static_cast<long long>(INT32_MAX) + 1);
    }
    if (negative) number = -number;
    return static_cast<LONG>(std::clamp<long long>(number, INT32_MIN, INT32_MAX));
}

// The result counts the closing null: "abc" gives 4 in a large buffer, and "ab" with 3 in a buffer
// of 3. An empty value gives 1, so 0 means that there was neither a value nor a default, or no
// buffer.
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

// A null key removes the whole application and null data removes the one key; otherwise the value
// is set. Empty names are refused.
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
    // A removal that changed nothing still succeeds. The file is not rewritten, nor created if it
    // was missing, but the copy takes over what was just read.
    if (!altered) {
        profile->ini = std::move(changed);
        return TRUE;
    }
    const std::string text = changed.text();
    // The same cap as in readProfileFile, so that a profile stored here can be opened again.
    if (text.size() > profileSizeCap) {
        trace("PrfWriteProfileString: the profile would grow too large, not stored\n");
        return FALSE;
    }
    if (!writeProfileFile(profile->path, text)) return FALSE;
    // Only after the file is replaced: when the write fails, queries go on giving the old values.
    profile->ini = std::move(changed);
    return TRUE;
}
