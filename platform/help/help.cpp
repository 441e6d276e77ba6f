// SPDX-License-Identifier: MIT
#include "platform/help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <map>
#include <memory>

#include "helpinstance.h"
#include "platform/handle_table.h"
#include "platform/resources.h"
#include "platform/trace.h"
#include "window_internal.h"

namespace {

// Apart from the window handles, which count up from low numbers.
constexpr HWND firstHelpHandle = 0x7E000001;

// The table owns the instances and is built on the first call, so no static initialisation order
// matters. A pointer obtained through it stays usable only until that instance's entry is erased.
HandleTable<std::unique_ptr<HelpInstance>, HWND>& instances() {
    static HandleTable<std::unique_ptr<HelpInstance>, HWND> all(firstHelpHandle);
    return all;
}

// Where a help library is looked for, in order.
QStringList libraryFolders() {
    // The order is the priority, because findLibrary takes the first hit: the current folder, the
    // HELP list, then the data folders.
    QStringList folders{QDir::currentPath()};
    // Either separator; a plain split keeps the regular expression engine out of the process.
    QString list = qEnvironmentVariable("HELP");
    list.replace(QLatin1Char(';'), QLatin1Char(':'));
    // "a;b::c" gives a, b and c. Empty parts are dropped because QDir takes an empty path for the
    // current folder; an unset HELP adds nothing.
    folders += list.split(QLatin1Char(':'), Qt::SkipEmptyParts);
#ifdef TORVAN_DATADIR
    folders += QStringLiteral(TORVAN_DATADIR);
#endif
    // Qt knows the program's folder only once an application object exists; without one these
    // folders are left out.
    if (QCoreApplication::instance() != nullptr) {
        const QString programFolder = QCoreApplication::applicationDirPath();
        folders += programFolder + "/share/torvan";  // the build tree
#if defined(TORVAN_INSTALL_PROGRAMDIR) && defined(TORVAN_INSTALL_DATADIR)
        // An installation, wherever it was moved: the data folder lies under the same prefix.
        const QString programDir = QStringLiteral("/" TORVAN_INSTALL_PROGRAMDIR);
        // programDir includes its leading slash, so chopping it leaves the bare prefix. With "bin"
        // and "share/x" as the two settings, /opt/t/bin leads to /opt/t/share/x.
        if (programFolder.endsWith(programDir))
            folders += programFolder.chopped(programDir.size()) + "/" TORVAN_INSTALL_DATADIR;
#endif
    }
    return folders;
}

// An absolute name is tried only as it stands, with no search through the folders. An empty result
// means not found; a folder of the same name does not count as a hit.
QString findLibrary(const QString& name) {
    if (QDir::isAbsolutePath(name)) return QFileInfo(name).isFile() ? name : QString();
    for (const QString& folder : libraryFolders()) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

// The help table the record names: null when it names none; false when it names one that is missing.
bool helpTableOf(const HELPINIT& init, const HelpTableTemplate** table) {
    *table = nullptr;
    const auto raw = reinterpret_cast<uintptr_t>(init.phtHelpTable);
    if (raw == 0) return true;
    if (init.hmodHelpTableModule != NULLHANDLE) {
        TRACE_ONCE("help: help tables come from the program; the module given is not used\n");
    }
    // A resource id travels in the pointer field with 0xFFFF in the upper half: 0xFFFF0064 means
    // table 100. Any other value counts as an address, and the instance is then created without a
    // table instead of failing.
    if ((raw & ~uintptr_t{0xFFFF}) != 0xFFFF0000u) {
        TRACE_ONCE("help: help tables in memory are not supported, only resource ids\n");
        return true;
    }
    *table = programHelpTableResource(static_cast<ULONG>(raw & 0xFFFF));
    if (*table == nullptr) {
        trace(("help: the program has no help table " + std::to_string(raw & 0xFFFF) + "\n").c_str());
        return false;
    }
    return true;
}

}  // namespace

// The pointer is borrowed from the table and is null for a handle that is not a help instance.
HelpInstance* HelpInstance::find(HWND handle) {
    std::unique_ptr<HelpInstance>* found = instances().find(handle);
    return found != nullptr ? found->get() : nullptr;
}

// Only the widgets go; the instances stay in the table and their handles remain known.
void HelpInstance::releaseAllWidgets() {
    for (auto& [handle, instance] : instances()) instance->releaseWidgets();
}

// The table is checked before the library, so when both are missing the caller sees
// HMERR_NO_HELP_TABLE. A handle is taken only after the library has loaded, so the earlier
// failures leave nothing to undo.
HWND WinCreateHelpInstance(HAB, PHELPINIT init) {
    // Messages sent to an instance's handle come here through the window services.
    platform_internal::setHandleMessageAnswerer(&platform_internal::helpInstanceMessage);
    if (init == nullptr) {
        trace("help: WinCreateHelpInstance without an initialisation record\n");
        return NULLHANDLE;
    }
    init->ulReturnCode = 0;
    const HelpTableTemplate* table = nullptr;
    if (!helpTableOf(*init, &table)) {
        init->ulReturnCode = HMERR_NO_HELP_TABLE;
        return NULLHANDLE;
    }
    const QString name = init->pszHelpLibraryName != nullptr
                             ? platform_internal::fromProgramText(init->pszHelpLibraryName)
                             : QString();
    // A null and an empty library name both end as an empty path, reported as HMERR_OPEN_LIB.
    const QString path = name.isEmpty() ? QString() : findLibrary(name);
    if (path.isEmpty()) {
        trace(("help: help library " + name.toStdString() + " not found\n").c_str());
        init->ulReturnCode = HMERR_OPEN_LIB;
        return NULLHANDLE;
    }
    trace(("help: help library " + path.toStdString() + "\n").c_str());
    HelpLibrary library;
    if (!HelpLibrary::load(path, &library)) {
        init->ulReturnCode = HMERR_OPEN_LIB;
        return NULLHANDLE;
    }
    const QString title = init->pszHelpWindowTitle != nullptr
                              ? platform_internal::fromProgramText(init->pszHelpWindowTitle)
                              : QStringLiteral("Help");

    // The instance needs its own handle when constructed, so an empty entry is added first to
    // obtain one and is filled right after. Code that walks the table relies on no entry staying
    // empty.
    const HWND handle = instances().add(nullptr);
    // Here ulReturnCode is still 0, so callers have to test the handle as well as the code.
    if (handle == NULLHANDLE) return NULLHANDLE;
    *instances().find(handle) = std::make_unique<HelpInstance>(handle, std::move(library), title, table);
    return handle;
}

// Both handles must be known. A null frame is refused, so this call cannot be used to undo an
// association.
BOOL WinAssociateHelpInstance(HWND helpInstance, HWND frame) {
    HelpInstance* instance = HelpInstance::find(helpInstance);
    if (instance == nullptr) return FALSE;
    QWidget* widget = frame != NULLHANDLE ? platform_internal::frameWidget(frame) : nullptr;
    if (widget == nullptr) return FALSE;
    instance->associate(widget);
    return TRUE;
}

// Erasing the entry also ends the instance it owns; an unknown handle gives FALSE.
BOOL WinDestroyHelpInstance(HWND helpInstance) {
    return instances().erase(helpInstance) ? TRUE : FALSE;
}

namespace platform_internal {

// The return value says whether the handle belongs to a help instance, not whether the message was
// understood. On false, the result is left untouched.
bool helpInstanceMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* result) {
    HelpInstance* instance = HelpInstance::find(hwnd);
    if (instance == nullptr) return false;
    *result = MRFROMLONG(0);
    switch (msg) {
        case HM_DISPLAY_HELP:
            // mp2 tells how mp1 is to be read; only the resource id form is served, where mp1
            // carries a number.
            if (LONGFROMMP(mp2) != HM_RESOURCEID) {
                TRACE_ONCE("help: HM_DISPLAY_HELP by panel name is not supported\n");
                *result = MRFROMLONG(HMERR_PANEL_NOT_FOUND);
            } else if (!instance->display(static_cast<int>(LONGFROMMP(mp1)))) {
                *result = MRFROMLONG(HMERR_PANEL_NOT_FOUND);
            }
            break;
        case HM_HELP_INDEX:
            if (!instance->showIndex()) *result = MRFROMLONG(HMERR_PANEL_NOT_FOUND);
            break;
        default: {
            TRACE_ONCE("help: a message the help instance does not handle was sent to it\n");
            break;
        }
    }
    return true;
}

}  // namespace platform_internal
