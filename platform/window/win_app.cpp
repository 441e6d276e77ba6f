// SPDX-License-Identifier: MIT
// Window services: Qt's start-up for the program (HiDPI rounding, fonts, a clear word when no
// display can be opened), WinInitialize and WinTerminate, and the services' clock.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/trace.h"
#include "platform/win.h"
#include "win_state.h"
#include "win_widgets.h"

namespace platform_internal {

namespace {

WindowServices* theServices = nullptr;
QElapsedTimer& serviceClock() {
    static QElapsedTimer timer;
    return timer;
}

// Qt keeps argc and argv for the whole life of the application.
int applicationArgc = 1;
char applicationName[] = "torvan";
char* applicationArgv[] = {applicationName, nullptr};

// Qt's rounding policy rounds the screen's own factor but not one asked for by QT_SCALE_FACTOR;
// a fractional ratio would blur the pels, so that one is rounded the same way.
void roundAskedScaleFactor() {
    bool ok = false;
    const double asked = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    if (!ok || asked <= 0) return;
    const int whole = std::max(1, qRound(asked));
    if (whole != asked) qputenv("QT_SCALE_FACTOR", QByteArray::number(whole));
}

void makeLiberationFontsAvailable() {
    if (QFontDatabase::families().contains(QStringLiteral("Liberation Serif"))) return;
    QDir dir(QStringLiteral("/usr/share/fonts/truetype/liberation2"));
    for (const QString& name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
        QFontDatabase::addApplicationFont(dir.filePath(name));
    }
}

// Qt answers a window system it cannot reach with an abort and a hint about reinstalling. While
// the application is being built its messages are held; at the fatal one the player is told in one
// line what is missing and the process ends with status 1. Otherwise they are passed on afterwards.
struct HeldMessage {
    QtMsgType type;
    std::string file;
    int line;
    std::string function;
    std::string category;
    QString text;
};
std::vector<HeldMessage> heldStartMessages;
QtMessageHandler handlerBeforeStart = nullptr;

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string missingDisplay() {
    const std::string platform = environmentValue("QT_QPA_PLATFORM");
    const std::string x11 = environmentValue("DISPLAY");
    const std::string wayland = environmentValue("WAYLAND_DISPLAY");
    if (!platform.empty())
        return "the window system \"" + platform + "\" named by QT_QPA_PLATFORM cannot be started";
    if (x11.empty() && wayland.empty()) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    std::string where;
    if (!x11.empty()) where = "DISPLAY=" + x11;
    if (!wayland.empty()) where += (where.empty() ? "" : ", ") + ("WAYLAND_DISPLAY=" + wayland);
    return "no X11 or Wayland display answers (" + where + ")";
}

void passOnStartMessages() {
    qInstallMessageHandler(handlerBeforeStart);
    std::vector<HeldMessage> held;
    held.swap(heldStartMessages);
    for (const HeldMessage& m : held) {
        const QMessageLogContext original(m.file.c_str(), m.line, m.function.c_str(), m.category.c_str());
        handlerBeforeStart(m.type, original, m.text);
    }
}

void holdStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        const std::string line = "torvan: cannot open a display: " + missingDisplay() + "\n";
        (void)!::write(STDERR_FILENO, line.data(), line.size());
        ::_exit(1);
    }
    auto copy = [](const char* s) { return std::string(s != nullptr ? s : ""); };
    heldStartMessages.push_back(
        {type, copy(context.file), context.line, copy(context.function), copy(context.category), text});
    // Some other fatal fault: everything as Qt would have shown it.
    if (type == QtFatalMsg) passOnStartMessages();
}

void startApplication() {
    handlerBeforeStart = qInstallMessageHandler(holdStartMessage);
    new QApplication(applicationArgc, applicationArgv);
    passOnStartMessages();
}

}  // namespace

WindowServices* services() {
    return theServices;
}

ULONG messageTime() {
    return serviceClock().isValid() ? static_cast<ULONG>(serviceClock().elapsed()) : 0;
}

bool windowServicesUp() {
    return theServices != nullptr && theServices->up && QCoreApplication::instance() != nullptr;
}

}  // namespace platform_internal

using namespace platform_internal;

HAB WinInitialize(ULONG options) {
    if (options != 0) trace("WinInitialize: options other than 0 are not supported\n");
    if (theServices != nullptr) return theServices->anchor;
    if (QCoreApplication::instance() == nullptr) {
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
        roundAskedScaleFactor();
        startApplication();
        if (QCoreApplication::instance() == nullptr) return 0;
        theServices = new WindowServices;
        theServices->ownsApplication = true;
    } else {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            trace("WinInitialize: the running Qt application has no widgets\n");
            return 0;
        }
        theServices = new WindowServices;
    }
    makeLiberationFontsAvailable();
    serviceClock().start();
    theServices->up = true;
    theServices->anchor = 1;
    return theServices->anchor;
}

void WinSetDesktopFileName(PCSZ name) {
    QGuiApplication::setDesktopFileName(QString::fromUtf8(name != nullptr ? name : ""));
}

BOOL WinTerminate(HAB hab) {
    WindowServices* s = theServices;
    if (s == nullptr || hab != s->anchor) return FALSE;
    s->up = false;
    shutDownInput();
    for (auto& [handle, record] : s->windows) {
        if (record->kind == WindowKind::Frame) destroyFrameWidgets(*record);
    }
    noteWindowsGone();
    s->windows.clear();
    const bool ownsApplication = s->ownsApplication;
    delete s;
    theServices = nullptr;
    if (ownsApplication) delete QCoreApplication::instance();
    return TRUE;
}
