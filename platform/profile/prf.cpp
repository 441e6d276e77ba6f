// SPDX-License-Identifier: MIT
#include "platform/prf.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "platform/datafile.h"
#include "platform/folder_lock.h"
#include "platform/handle_table.h"
#include "platform/regular_file.h"
#include "platform/trace.h"
#include "prfini.h"

namespace {

// A profile holds a few short values; anything larger is not one of ours.
constexpr std::size_t profileSizeCap = 1 << 20;

struct OpenProfile {
    std::string path;
    PrfIni ini;
};

HandleTable<OpenProfile, HINI>& profiles() {
    static HandleTable<OpenProfile, HINI> open;
    return open;
}

void traceLine(const std::string& text) {
    trace((text + "\n").c_str());
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != '\0' ? home : "/";
}

std::string configFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as for every program that follows the convention.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/torvan";
    return homeFolder() + "/.config/torvan";
}

// The file a profile name stands for; empty for a name that would leave the configuration folder.
std::string profilePath(const std::string& name) {
    if (name.starts_with('/')) return name;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = name.find('/', start);
        if (name.compare(start, slash == std::string::npos ? std::string::npos : slash - start, "..") == 0)
            return {};
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return configFolder() + "/" + name;
}

// The folder a file lies in, made absolute from the current folder, and made with its parents.
std::string madeFolderOf(const std::string& path) {
    std::string folder =
        path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    if (!path.starts_with('/')) {
        char here[PATH_MAX];
        const std::string current = ::getcwd(here, sizeof here) != nullptr ? here : ".";
        folder = folder.empty() ? current : current + "/" + folder;
    }
    if (folder.empty()) folder = "/";
    for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        ::mkdir(folder.substr(0, at).c_str(), 0777);
        if (at == std::string::npos) break;
    }
    return folder;
}

enum class ReadResult { Read, Missing, Refused };

// A FIFO, a device, a folder or a larger file is refused untouched, with a short reason in *problem.
ReadResult readProfileFile(const std::string& path, std::string* text, std::string* problem) {
    using platform_file::OpenStatus;
    const OpenStatus status = platform_file::readRegularFile(path.c_str(), profileSizeCap, *text);
    switch (status) {
        case OpenStatus::Opened:
            return ReadResult::Read;
        case OpenStatus::Missing:
            return ReadResult::Missing;
        case OpenStatus::TooLarge:
            *problem = "larger than " + std::to_string(profileSizeCap) + " bytes";
            return ReadResult::Refused;
        default:
            *problem = platform_file::describe(status);
            return ReadResult::Refused;
    }
}

// Replaces the file with the text at once (a crash leaves the old file or the new one); a
// profile reached through a symbolic link is written where the link points.
bool writeProfileFile(const std::string& path, const std::string& text) {
    std::string error;
    if (writeFileAtomically(path, text, &error)) return true;
    traceLine("PrfWriteProfileString: " + error);
    return false;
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

// As atol reads it, but a value without digits gives the default and a huge one saturates.
LONG numberOf(const std::string& value, LONG defaultValue) {
    const char* at = value.c_str();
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

}  // namespace

HINI PrfOpenProfile(HAB, PCSZ fileName) {
    if (fileName == nullptr || *fileName == '\0') {
        trace("PrfOpenProfile: no profile name\n");
        return NULLHANDLE;
    }
    const std::string path = profilePath(fileName);
    if (path.empty()) {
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
            traceLine("PrfOpenProfile: " + path + " cannot be read (" + problem + "), left as it is");
            return NULLHANDLE;
        case ReadResult::Read:
            if (!PrfIni::parse(text, &profile.ini, &problem)) {
                traceLine("PrfOpenProfile: " + path + " is not a profile (" + problem + "), left as it is");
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
    return value != nullptr ? numberOf(*value, defaultValue) : defaultValue;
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

namespace {

// Changes the profile as the file holds it now, not as it was at the open: another run may have
// written since, and what it wrote must stay; a file that stopped being a profile is left alone.
// The runs of the game take turns through the lock on the profile's folder, so that none writes
// over what another read, changed and wrote meanwhile. change says whether it altered anything.
template <typename Change>
BOOL updateProfile(OpenProfile* profile, const char* caller, Change change) {
    const std::string& path = profile->path;
    platform_folder::Folder folder;
    std::string problem;
    const std::string folderPath = madeFolderOf(path);
    if (folder.openToRead(folderPath, &problem) == platform_file::OpenStatus::Opened &&
        !folder.lock(nullptr, std::chrono::seconds(10), &problem)) {
        traceLine(std::string(caller) + ": " + problem + ", not stored");
        return FALSE;
    }
    PrfIni changed;
    std::string current;
    switch (readProfileFile(profile->path, &current, &problem)) {
        case ReadResult::Missing:
            break;
        case ReadResult::Refused:
            traceLine(std::string(caller) + ": " + path + " cannot be read (" + problem + "), not stored");
            return FALSE;
        case ReadResult::Read:
            if (!PrfIni::parse(current, &changed, &problem)) {
                traceLine(std::string(caller) + ": " + path + " is not a profile (" + problem +
                          "), not stored");
                return FALSE;
            }
            break;
    }
    if (!change(changed)) {
        profile->ini = std::move(changed);
        return TRUE;
    }
    const std::string text = changed.text();
    if (text.size() > profileSizeCap) {
        traceLine(std::string(caller) + ": the profile would grow too large, not stored");
        return FALSE;
    }
    if (!writeProfileFile(profile->path, text)) return FALSE;
    profile->ini = std::move(changed);
    return TRUE;
}

}  // namespace

BOOL PrfWriteProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ data) {
    OpenProfile* profile = findProfile(hini);
    if (profile == nullptr) return FALSE;
    if (app == nullptr || *app == '\0' || (key != nullptr && *key == '\0')) {
        trace("PrfWriteProfileString: no application or key name\n");
        return FALSE;
    }
    return updateProfile(profile, "PrfWriteProfileString", [&](PrfIni& ini) {
        if (key == nullptr) return ini.removeApp(app);
        if (data == nullptr) return ini.remove(app, key);
        ini.set(app, key, data);
        return true;
    });
}

BOOL PrfWriteProfileIfHigher(HINI hini, PCSZ app, PCSZ numberKey, LONG number, PCSZ textKey, PCSZ text,
                             BOOL* stored) {
    *stored = FALSE;
    OpenProfile* profile = findProfile(hini);
    if (profile == nullptr) return FALSE;
    if (app == nullptr || *app == '\0' || numberKey == nullptr || *numberKey == '\0' || textKey == nullptr ||
        *textKey == '\0' || text == nullptr) {
        trace("PrfWriteProfileIfHigher: no application, key name or text\n");
        return FALSE;
    }
    return updateProfile(profile, "PrfWriteProfileIfHigher", [&](PrfIni& ini) {
        const std::string* now = ini.value(app, numberKey);
        if (now != nullptr && numberOf(*now, 0) >= number) return false;
        ini.set(app, textKey, text);
        ini.set(app, numberKey, std::to_string(number));
        *stored = TRUE;
        return true;
    });
}
