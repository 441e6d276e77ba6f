// SPDX-License-Identifier: MIT
// Steering with the mouse, when the profile's "mouse" asks for it. The pointer never places the
// paddle: it presses and releases the arrow keys' own steering, and the window records each as
// the key message it stands for, so a replay plays it without any pointer.
#pragma once

#include <functional>
#include <utility>

#include "model/playfield.h"
#include "platform/os2def.h"

// The keyboard's ways into the paddle control.
enum class SteerDirection { Down = 0, Left = 1, Right = 2, Up = 3, Launch = 4 };

class PointerSteering {
public:
    // Presses or releases a direction's key for the pointer, as the window's steering does.
    using KeyPress = std::function<void(SteerDirection direction, bool pressed)>;
    explicit PointerSteering(KeyPress press) : press_(std::move(press)) {}

    // The key message a direction's press or release stands for (a virtual key, as the arrows,
    // Enter and their releases give it).
    static void keyMessage(SteerDirection direction, bool pressed, MPARAM* mp1, MPARAM* mp2);

    // The profile's switch.
    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    // The directions the pointer holds pressed, a bit each (1 << the direction's value).
    int holding() const { return holding_; }

    // The pointer moved, or a tick went by, in play: where it is (client coordinates, origin lower
    // left; null when it is not over the client) steers a sliding paddle towards it and a hopping
    // one's drift to its side; off the play area it lets go. held: the directions the window holds
    // pressed, the pointer's among them.
    void follow(const POINTL* at, const Playfield& field, int held);
    // A click at a client position in play: over the play area it launches the parked ball, or
    // turns a roaming paddle towards it.
    void click(int x, int y, Playfield& field);
    // Lets go of the sideways keys the pointer holds and the window still holds (held): released
    // in play, forgotten out of it (a level's start lets go of every key).
    void letGo(bool inPlay, int held);

private:
    void press(SteerDirection direction, bool pressed);

    KeyPress press_;
    bool enabled_ = false;
    int holding_ = 0;
};
