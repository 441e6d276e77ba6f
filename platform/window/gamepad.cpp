// SPDX-License-Identifier: MIT
#include "platform/gamepad.h"

#include <SDL.h>

#include <QKeyEvent>
#include <QTimer>
#include <map>
#include <string>

#include "platform/sdl_subsystem.h"
#include "platform/trace.h"
#include "platform/win.h"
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

struct Pads {
    HWND client = 0;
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

// Opens the controllers that came, closes the ones that went.
void reconcileDevices() {
    for (auto it = thePads->open.begin(); it != thePads->open.end();) {
        if (SDL_GameControllerGetAttached(it->second)) {
            ++it;
            continue;
        }
        trace("gamepad: a controller went away\n");
        SDL_GameControllerClose(it->second);
        it = thePads->open.erase(it);
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) continue;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id < 0 || thePads->open.count(id) != 0) continue;
        SDL_GameController* pad = SDL_GameControllerOpen(i);
        if (pad == nullptr) continue;
        thePads->open[id] = pad;
        const char* name = SDL_GameControllerName(pad);
        trace(("gamepad: " + std::string(name != nullptr ? name : "a controller") + " came\n").c_str());
    }
    if (thePads->open.empty() && !thePads->toldNone) {
        thePads->toldNone = true;
        trace("gamepad: no controller\n");
    }
}

}  // namespace

BOOL gamepadOpen(HWND client) {
    if (thePads != nullptr) {
        thePads->client = client;
        return TRUE;
    }
    // The window has the focus when its keys count; the pads are read whatever window SDL sees.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    std::string why;
    if (!sdlStartSubsystem(kSubsystems, &why)) {
        trace(("gamepad: no game controller support: " + why + "\n").c_str());
        return FALSE;
    }
    // State is polled; queued events would only pile up unread.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    thePads = new Pads;
    thePads->client = client;
    thePads->timer = new QTimer;
    thePads->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(thePads->timer, &QTimer::timeout, [] { gamepadPoll(); });
    thePads->timer->start(kPollMs);
    gamepadPoll();
    return TRUE;
}

void gamepadPoll() {
    if (thePads == nullptr) return;
    SDL_GameControllerUpdate();
    reconcileDevices();
    bool want[PadKeyCount] = {};
    for (const auto& entry : thePads->open) {
        SDL_GameController* pad = entry.second;
        auto button = [pad](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
        const int x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
        const int y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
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
    delete thePads->timer;
    for (int key = 0; key < PadKeyCount; ++key) {
        if (thePads->held[key]) postKey(static_cast<PadKey>(key), false);
    }
    for (const auto& [id, pad] : thePads->open) SDL_GameControllerClose(pad);
    delete thePads;
    thePads = nullptr;
    sdlStopSubsystem(kSubsystems);
}

int gamepadCount() {
    return thePads != nullptr ? static_cast<int>(thePads->open.size()) : 0;
}
