// SPDX-License-Identifier: MIT
// The program's data files in the browser: the page keeps the home folder in the browser's
// storage; a file is written whole beside its place and renamed over it, then the page is asked to
// store the change. Only this page writes there, so no temporaries of other writers are left.
#include "platform/datafile.h"

#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

// The page stores what changed under the home folder; a page without storage says so once.
EM_JS(void, torvan_storage_changed, (), {
    if (Module.torvanPage && Module.torvanPage.storageChanged) Module.torvanPage.storageChanged();
});

namespace {

bool makeFolders(const std::string& folder) {
    std::size_t at = 1;
    while (at <= folder.size()) {
        const std::size_t slash = folder.find('/', at);
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view text, std::string* error) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    if (!makeFolders(folder)) {
        *error = "cannot make the folder " + folder;
        return false;
    }
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        *error = "cannot write " + path + ": not a regular file";
        return false;
    }
    const std::string temporary = path + ".tmp-web";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    bool written = true;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put <= 0) {
            written = false;
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    torvan_storage_changed();
    return true;
}

bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes,
                         std::string* error) {
    return writeFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

void dataFilesChanged() {
    torvan_storage_changed();
}
