// SPDX-License-Identifier: MIT
// Steering with the mouse, when the profile's "mouse" asks for it. The pointer never places the
// paddle: it presses and releases the arrow keys' own steering, and each of those goes into the
// recording as the key message it stands for, so a replay plays it without any pointer.
#include <cstdlib>

#include "game/game_window.h"
#include "platform/win.h"

namespace {

// The pointer this close to the paddle's centre counts as under it. Twice this is more than a
// sliding paddle's travel in one tick (four steps of two pels), so it stops instead of swinging
// round the pointer.
constexpr int kUnderPaddle = 4;

constexpr int bitOf(SteerDirection direction) {
    return 1 << static_cast<int>(direction);
}

bool overPlayArea(int x, int y) {
    return x >= layout::playAreaLeft && x < layout::playAreaLeft + layout::playAreaWidth &&
           y >= layout::playAreaBottom && y < layout::playAreaBottom + layout::playAreaHeight;
}

// Where a client position lies from the paddle's centre, in pels.
int offsetX(const Playfield& field, int x) {
    return x - (layout::playAreaLeft + (field.paddle.x >> field.subpixelShift));
}
int offsetY(const Playfield& field, int y) {
    return y - (layout::playAreaBottom + (field.paddle.y >> field.subpixelShift));
}

}  // namespace

bool GameWindow::pointerSteers() const {
    return mouseSteering != 0 && phase == PhasePlaying && !paused && !player.active();
}

bool GameWindow::pointerInPlayArea(POINTL* where) const {
    return WinQueryClientPointer(clientWindow, where) && overPlayArea(where->x, where->y);
}

void GameWindow::pointerKey(SteerDirection direction, bool pressed) {
    static constexpr USHORT kVirtualKeys[] = {VK_DOWN, VK_LEFT, VK_RIGHT, VK_UP, VK_NEWLINE};
    const USHORT flags =
        pressed ? KC_VIRTUALKEY | KC_SCANCODE : KC_VIRTUALKEY | KC_SCANCODE | KC_KEYUP | KC_PREVDOWN;
    const MPARAM mp1 = MPFROMSH2CH(flags, 1, 0);
    const MPARAM mp2 = MPFROM2SHORT(0, kVirtualKeys[static_cast<int>(direction)]);
    // Recorded as still down on a press: the replay's key check then lets it through, as it does here.
    recorder.message(WM_CHAR, mp1, mp2, pressed);
    steerPaddle(direction, pressed);
    if (direction == SteerDirection::Launch) return;
    pointerSteering = pressed ? pointerSteering | bitOf(direction) : pointerSteering & ~bitOf(direction);
}

void GameWindow::releasePointerSteering() {
    if (phase != PhasePlaying) {
        pointerSteering = 0;
        return;
    }
    // A pause, a level's start or the key's own release may have let go already.
    pointerSteering &= heldSteering;
    for (SteerDirection direction : {SteerDirection::Left, SteerDirection::Right}) {
        if ((pointerSteering & bitOf(direction)) != 0) pointerKey(direction, false);
    }
    pointerSteering = 0;
}

void GameWindow::steerTowardsPointer() {
    if (!pointerSteers()) return;
    POINTL at{};
    if (!pointerInPlayArea(&at)) {
        releasePointerSteering();
        return;
    }
    const int offset = offsetX(playfield, at.x);
    const bool left = offset < -kUnderPaddle;
    const bool right = offset > kUnderPaddle;
    switch (playfield.levelNumber % 5) {
        case 0:
        case 3:
        case 4: {
            // Held while the pointer is off to one side, let go under it.
            pointerSteering &= heldSteering;
            for (SteerDirection direction : {SteerDirection::Left, SteerDirection::Right}) {
                const bool wanted = direction == SteerDirection::Left ? left : right;
                const bool held = (pointerSteering & bitOf(direction)) != 0;
                if (held && !wanted) pointerKey(direction, false);
                if (!held && wanted) pointerKey(direction, true);
            }
            break;
        }
        case 2: {
            // The drift is latched: a tap of the side the pointer is on, when the paddle drifts
            // otherwise.
            const SteerDirection side = left ? SteerDirection::Left : SteerDirection::Right;
            const bool drifting = left ? playfield.pushLeft != 0 : playfield.pushRight != 0;
            if ((left || right) && !drifting) {
                pointerKey(side, true);
                pointerKey(side, false);
            }
            break;
        }
        default:
            // The roaming paddle turns only on a click.
            break;
    }
}

void GameWindow::clickInPlay(int x, int y) {
    if (!pointerSteers()) return;
    if (!overPlayArea(x, y)) return;
    if (playfield.query(QueryBallMoving) != 1) {
        pointerKey(SteerDirection::Launch, true);
        return;
    }
    if (playfield.levelNumber % 5 != 1) return;
    // The one of the four key directions nearest the pointer's direction from the paddle.
    const int dx = offsetX(playfield, x);
    const int dy = offsetY(playfield, y);
    if (dx == 0 && dy == 0) return;
    const SteerDirection direction = std::abs(dx) >= std::abs(dy)
                                         ? (dx < 0 ? SteerDirection::Left : SteerDirection::Right)
                                         : (dy < 0 ? SteerDirection::Down : SteerDirection::Up);
    pointerKey(direction, true);
    pointerKey(direction, false);
}

void GameWindow::toggleMouse() {
    // A replay reads the recorded M and changes nothing.
    if (player.active()) return;
    if (mouseSteering != 0) releasePointerSteering();
    mouseSteering = mouseSteering != 0 ? 0 : 1;
    storeSetting("mouse", mouseSteering);
    checkOptionItems();
    flashNotice(mouseSteering != 0 ? "Mouse steering: on" : "Mouse steering: off");
    steerTowardsPointer();
}
