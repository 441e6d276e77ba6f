// SPDX-License-Identifier: MIT
#include "game/pointer_steering.h"

#include <cstdlib>

#include "game/layout.h"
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

void PointerSteering::keyMessage(SteerDirection direction, bool pressed, MPARAM* mp1, MPARAM* mp2) {
    static constexpr USHORT kVirtualKeys[] = {VK_DOWN, VK_LEFT, VK_RIGHT, VK_UP, VK_NEWLINE};
    const USHORT flags =
        pressed ? KC_VIRTUALKEY | KC_SCANCODE : KC_VIRTUALKEY | KC_SCANCODE | KC_KEYUP | KC_PREVDOWN;
    *mp1 = MPFROMSH2CH(flags, 1, 0);
    *mp2 = MPFROM2SHORT(0, kVirtualKeys[static_cast<int>(direction)]);
}

void PointerSteering::press(SteerDirection direction, bool pressed) {
    press_(direction, pressed);
    if (direction == SteerDirection::Launch) return;
    holding_ = pressed ? holding_ | bitOf(direction) : holding_ & ~bitOf(direction);
}

void PointerSteering::letGo(bool inPlay, int held) {
    if (!inPlay) {
        holding_ = 0;
        return;
    }
    // A pause, a level's start or the key's own release may have let go already.
    holding_ &= held;
    for (SteerDirection direction : {SteerDirection::Left, SteerDirection::Right}) {
        if ((holding_ & bitOf(direction)) != 0) press(direction, false);
    }
    holding_ = 0;
}

void PointerSteering::follow(const POINTL* at, const Playfield& field, int held) {
    if (at == nullptr || !overPlayArea(at->x, at->y)) {
        letGo(true, held);
        return;
    }
    const int offset = offsetX(field, at->x);
    const bool left = offset < -kUnderPaddle;
    const bool right = offset > kUnderPaddle;
    switch (field.steering()) {
        case Steering::Held: {
            // Held while the pointer is off to one side, let go under it.
            holding_ &= held;
            for (SteerDirection direction : {SteerDirection::Left, SteerDirection::Right}) {
                const bool wanted = direction == SteerDirection::Left ? left : right;
                const bool holds = (holding_ & bitOf(direction)) != 0;
                if (holds && !wanted) press(direction, false);
                if (!holds && wanted) press(direction, true);
            }
            break;
        }
        case Steering::LatchedSideways: {
            // The drift is latched: a tap of the side the pointer is on, when the paddle drifts
            // otherwise.
            const SteerDirection side = left ? SteerDirection::Left : SteerDirection::Right;
            const bool drifting = left ? field.pushLeft != 0 : field.pushRight != 0;
            if ((left || right) && !drifting) {
                press(side, true);
                press(side, false);
            }
            break;
        }
        case Steering::Latched:
            // The roaming paddle turns only on a click.
        case Steering::None:
            break;
    }
}

void PointerSteering::click(int x, int y, Playfield& field) {
    if (!overPlayArea(x, y)) return;
    if (field.query(QueryBallMoving) != 1) {
        press(SteerDirection::Launch, true);
        return;
    }
    if (field.steering() != Steering::Latched) return;
    // The one of the four key directions nearest the pointer's direction from the paddle.
    const int dx = offsetX(field, x);
    const int dy = offsetY(field, y);
    if (dx == 0 && dy == 0) return;
    const SteerDirection direction = std::abs(dx) >= std::abs(dy)
                                         ? (dx < 0 ? SteerDirection::Left : SteerDirection::Right)
                                         : (dy < 0 ? SteerDirection::Down : SteerDirection::Up);
    press(direction, true);
    press(direction, false);
}
