// SPDX-License-Identifier: MIT
#include "platform/gamepad.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sdl_subsystem.h"
#include "platform/startup.h"
#include "platform/trace.h"
#include "platform/win.h"
#include "test_observer.h"
#include "win_state.h"

namespace {

using namespace platform_internal;

// The keys a controller can give, in the order of KeyMap below.
enum PadKey { PadLeft, PadRight, PadUp, PadDown, PadEnter, PadEsc, PadPause, PadHome, PadKeyCount };

struct KeyMap {
    int qtKey;          // the keyboard key it stands for: its scan code is shared with it
    USHORT virtualKey;  // 0: none
    USHORT character;   // 0: none
};

constexpr KeyMap kKeys[PadKeyCount] = {
    {Qt::Key_Left, VK_LEFT, 0}, {Qt::Key_Right, VK_RIGHT, 0},       {Qt::Key_Up, VK_UP, 0},
    {Qt::Key_Down, VK_DOWN, 0}, {Qt::Key_Return, VK_NEWLINE, '\r'}, {Qt::Key_Escape, VK_ESC, 0x1B},
    {Qt::Key_P, 0, 'p'},        {Qt::Key_Home, VK_HOME, 0},
};

constexpr Uint32 kSubsystems = SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK;
constexpr int kPollMs = 8;
// Without a controller only a new one is looked for, which need not wake the program every 8 ms.
constexpr int kIdlePollMs = 250;

// A look for a controller comes this long after the first paint, off the start's busy moments.
constexpr int kFirstLookMs = 1000;

// SDL's controllers, started on a thread of their own: loading SDL is the slow part. A start that
// waits behind a stuck sound server is given up on at the end, not waited for.
struct Start {
    std::mutex mutex;
    bool done = false;
    bool abandoned = false;
    bool ok = false;
    std::string why;
};

struct Pads {
    HWND client = 0;
    // Before SDL: the look after the first paint and the watch on /dev/input.
    QObject* context = nullptr;
    int inotifyFd = -1;
    QSocketNotifier* notifier = nullptr;
    std::shared_ptr<Start> start;
    std::thread starter;
    bool started = false;
    QTimer* timer = nullptr;
    std::map<SDL_JoystickID, SDL_GameController*> open;
    bool held[PadKeyCount] = {};
    bool toldNone = false;
};

Pads* thePads = nullptr;

void postKey(PadKey key, bool press) {
    WindowServices* s = services();
    if (s == nullptr || windowRecord(thePads->client) == nullptr) return;
    const KeyMap& map = kKeys[key];
    const BYTE scan = syntheticScanCode(map.qtKey);
    s->keyDown[scan] = press;
    USHORT flags = KC_SCANCODE;
    if (map.virtualKey != 0) flags |= KC_VIRTUALKEY;
    if (map.character != 0) flags |= KC_CHAR;
    if (!press) flags |= KC_KEYUP | KC_PREVDOWN;
    enqueue(QMSG{thePads->client,
                 WM_CHAR,
                 MPFROMSH2CH(flags, 1, scan),
                 MPFROM2SHORT(map.character, map.virtualKey),
                 messageTime(),
                 {0, 0},
                 0});
}

// Whether an input device of the kernel's has a joystick's or gamepad's buttons (BTN_JOYSTICK to
// BTN_THUMBR, 0x120 to 0x13e), as its key capabilities (hexadecimal words, the highest first)
// say; a joystick device (js*) always has.
bool isController(const QString& sysInput, const QString& name) {
    if (name.startsWith("js")) return true;
    if (!name.startsWith("event")) return false;
    QFile file(sysInput + "/" + name + "/device/capabilities/key");
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> words = file.readAll().trimmed().split(' ');
    constexpr int bitsPerWord = sizeof(unsigned long) * 8;
    for (int bit = 0x120; bit <= 0x13e; ++bit) {
        const qsizetype index = words.size() - 1 - bit / bitsPerWord;
        if (index < 0) continue;
        bool parsed = false;
        const unsigned long word = words[index].toULong(&parsed, 16);
        if (parsed && (word >> (bit % bitsPerWord) & 1) != 0) return true;
    }
    return false;
}

}  // namespace

bool gamepadMayBeThere(const QString& sysInput) {
    const QStringList names = QDir(sysInput).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : names) {
        if (isController(sysInput, name)) return true;
    }
    return false;
}

namespace {

void startPolling();

// Takes the starter's result once it is done; true when it was (whatever it found).
bool takeStart() {
    Start& start = *thePads->start;
    {
        std::lock_guard lock(start.mutex);
        if (!start.done) return false;
    }
    if (thePads->starter.joinable()) thePads->starter.join();
    const bool ok = start.ok;
    const std::string why = start.why;
    thePads->start.reset();
    if (!ok) {
        trace(("gamepad: no game controller support: " + why + "\n").c_str());
        return true;
    }
    startPolling();
    return true;
}

// Starts SDL's controllers off this thread unless they run or are starting.
void startSdl() {
    if (thePads->started || thePads->start) return;
    auto start = std::make_shared<Start>();
    thePads->start = start;
    QObject* context = thePads->context;
    thePads->starter = std::thread([start, context] {
        std::string why;
        const bool ok = sdlStartSubsystem(kSubsystems, &why);
        {
            std::lock_guard lock(start->mutex);
            if (start->abandoned) {
                if (ok) sdlStopSubsystem(kSubsystems);
            } else {
                start->ok = ok;
                start->why = why;
                start->done = true;
                // Queued to the message thread; dropped with the context if the pads went first.
                QMetaObject::invokeMethod(
                    context,
                    [] {
                        if (thePads != nullptr && thePads->start) takeStart();
                    },
                    Qt::QueuedConnection);
            }
        }
        // SDL keeps an error text for each thread that met one; this thread ends here.
        if (sdlLoad(nullptr)) sdl().SDL_TLSCleanup();
    });
}

int looks = 0;

void lookForController() {
    if (thePads == nullptr || thePads->started || thePads->start) return;
    ++looks;
    if (gamepadMayBeThere("/sys/class/input")) startSdl();
}

// Watches /dev/input for a new device; when it appears, the kernel's description of it is
// already there.
void watchInputDevices() {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return;
    if (inotify_add_watch(fd, "/dev/input", IN_CREATE | IN_ATTRIB | IN_MOVED_TO) < 0) {
        close(fd);
        return;
    }
    thePads->inotifyFd = fd;
    thePads->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, thePads->context);
    QObject::connect(thePads->notifier, &QSocketNotifier::activated, [fd] {
        alignas(inotify_event) char buffer[4096];
        bool wanted = false;
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const QString name = event->len > 0 ? QString::fromLocal8Bit(event->name) : QString();
                wanted |= name.startsWith("js") || name.startsWith("event");
                at += sizeof(inotify_event) + event->len;
            }
        }
        if (wanted) lookForController();
    });
}

void stopWatching() {
    delete thePads->notifier;
    thePads->notifier = nullptr;
    if (thePads->inotifyFd >= 0) close(thePads->inotifyFd);
    thePads->inotifyFd = -1;
}

// Opens the controllers that came, closes the ones that went.
void reconcileDevices() {
    for (auto it = thePads->open.begin(); it != thePads->open.end();) {
        if (sdl().SDL_GameControllerGetAttached(it->second)) {
            ++it;
            continue;
        }
        trace("gamepad: a controller went away\n");
        sdl().SDL_GameControllerClose(it->second);
        it = thePads->open.erase(it);
    }
    const int count = sdl().SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!sdl().SDL_IsGameController(i)) continue;
        const SDL_JoystickID id = sdl().SDL_JoystickGetDeviceInstanceID(i);
        if (id < 0 || thePads->open.count(id) != 0) continue;
        SDL_GameController* pad = sdl().SDL_GameControllerOpen(i);
        if (pad == nullptr) continue;
        thePads->open[id] = pad;
        const char* name = sdl().SDL_GameControllerName(pad);
        trace(("gamepad: " + std::string(name != nullptr ? name : "a controller") + " came\n").c_str());
    }
    if (thePads->open.empty() && !thePads->toldNone) {
        thePads->toldNone = true;
        trace("gamepad: no controller\n");
    }
}

// With SDL's controllers running: polled from now on.
void startPolling() {
    thePads->started = true;
    stopWatching();
    // State is polled; queued events would only pile up unread.
    sdl().SDL_JoystickEventState(SDL_IGNORE);
    sdl().SDL_GameControllerEventState(SDL_IGNORE);
    thePads->timer = new QTimer;
    thePads->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(thePads->timer, &QTimer::timeout, [] { gamepadPoll(); });
    thePads->timer->start(kPollMs);
    gamepadPoll();
}

}  // namespace

BOOL gamepadOpen(HWND client) {
    if (thePads != nullptr) {
        thePads->client = client;
        return TRUE;
    }
    thePads = new Pads;
    thePads->client = client;
    thePads->context = new QObject;
    // SDL waits until a controller can be there: one may already be plugged in, or come later.
    watchInputDevices();
    QObject* context = thePads->context;
    afterFirstPaint(client,
                    [context] { QTimer::singleShot(kFirstLookMs, context, [] { lookForController(); }); });
    return TRUE;
}

void gamepadPoll() {
    if (thePads == nullptr) return;
    if (!thePads->started) {
        // Asked to read the controllers now: SDL's start is waited for, or made here.
        if (thePads->start) {
            thePads->starter.join();
            takeStart();
        } else {
            std::string why;
            if (!sdlStartSubsystem(kSubsystems, &why)) {
                trace(("gamepad: no game controller support: " + why + "\n").c_str());
                return;
            }
            startPolling();
        }
        return;
    }
    sdl().SDL_GameControllerUpdate();
    reconcileDevices();
    bool want[PadKeyCount] = {};
    for (const auto& entry : thePads->open) {
        SDL_GameController* pad = entry.second;
        auto button = [pad](SDL_GameControllerButton b) {
            return sdl().SDL_GameControllerGetButton(pad, b) != 0;
        };
        const int x = sdl().SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
        const int y = sdl().SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
        want[PadLeft] |= button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || x < -gamepadDeadZone;
        want[PadRight] |= button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || x > gamepadDeadZone;
        // SDL's y axis grows downwards.
        want[PadUp] |= button(SDL_CONTROLLER_BUTTON_DPAD_UP) || y < -gamepadDeadZone;
        want[PadDown] |= button(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || y > gamepadDeadZone;
        want[PadEnter] |= button(SDL_CONTROLLER_BUTTON_A);
        want[PadEsc] |= button(SDL_CONTROLLER_BUTTON_B);
        want[PadPause] |= button(SDL_CONTROLLER_BUTTON_START);
        want[PadHome] |= button(SDL_CONTROLLER_BUTTON_BACK);
    }
    for (int key = 0; key < PadKeyCount; ++key) {
        if (want[key] == thePads->held[key]) continue;
        thePads->held[key] = want[key];
        postKey(static_cast<PadKey>(key), want[key]);
    }
    const int interval = thePads->open.empty() ? kIdlePollMs : kPollMs;
    if (thePads->timer != nullptr && thePads->timer->interval() != interval)
        thePads->timer->setInterval(interval);
}

void gamepadClose() {
    if (thePads == nullptr) return;
    if (thePads->start) {
        // A start still under way finishes on its own and stops what it started.
        std::lock_guard lock(thePads->start->mutex);
        if (thePads->start->done) {
            if (thePads->start->ok) sdlStopSubsystem(kSubsystems);
        } else {
            thePads->start->abandoned = true;
        }
    }
    if (thePads->starter.joinable()) thePads->starter.detach();
    stopWatching();
    delete thePads->timer;
    for (int key = 0; key < PadKeyCount; ++key) {
        if (thePads->held[key]) postKey(static_cast<PadKey>(key), false);
    }
    for (const auto& [id, pad] : thePads->open) sdl().SDL_GameControllerClose(pad);
    const bool started = thePads->started;
    delete thePads->context;
    delete thePads;
    thePads = nullptr;
    if (started) sdlStopSubsystem(kSubsystems);
}

int gamepadCount() {
    return thePads != nullptr ? static_cast<int>(thePads->open.size()) : 0;
}

int platform_test::gamepadLooks() {
    return looks;
}
