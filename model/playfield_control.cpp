// SPDX-License-Identifier: MIT
#include <cmath>

#include "model/playfield.h"

namespace {

// A little over pi / 4: up and to the right.
constexpr double kLaunchAngle = 0.785398175;

bool isAction(int action) {
    return action == ActionPress || action == ActionRelease;
}

// The steering methods drop anything else first, so the default branch of their switches can only
// mean CommandLaunch.
bool isCommand(int command) {
    return command == CommandDown || command == CommandLeft || command == CommandRight ||
           command == CommandLaunch || command == CommandUp;
}

}  // namespace

// The choice follows the current level number, so once the last ball is lost commands have no
// effect.
int Playfield::controlPaddle(int action, int command) {
    switch (steering()) {
        case Steering::Held:
            return steerHeld(action, command);
        case Steering::Latched:
            return steerLatched(action, command);
        case Steering::LatchedSideways:
            return steerLatchedSideways(action, command);
        case Steering::None:
            break;
    }
    return 0;
}

// Each direction has its own push, negative for down and left, so releasing one key leaves an
// opposite key that is still down in force. The launch ignores whether it was a press or a
// release.
int Playfield::steerHeld(int action, int command) {
    if (!isAction(action) || !isCommand(command)) return 0;
    const int s = action == ActionPress ? paddle.speed : 0;
    switch (command) {
        case CommandUp:
            pushUp = s;
            break;
        case CommandDown:
            pushDown = -s;
            break;
        case CommandRight:
            pushRight = s;
            break;
        case CommandLeft:
            pushLeft = -s;
            break;
        default:
            launchBall();
            break;
    }
    return 0;
}

// The action is checked but not used further: a release sets the same push as a press, and only
// the opposite command clears it.
int Playfield::steerLatched(int action, int command) {
    if (!isAction(action) || !isCommand(command)) return 0;
    const int s = paddle.speed;
    switch (command) {
        case CommandUp:
            pushUp = s;
            pushDown = 0;
            break;
        case CommandDown:
            pushDown = -s;
            pushUp = 0;
            break;
        case CommandRight:
            pushRight = s;
            pushLeft = 0;
            break;
        case CommandLeft:
            pushLeft = -s;
            pushRight = 0;
            break;
        default:
            // A successful launch also starts the paddle drifting down and to the left; a launch
            // refused because the ball is moving leaves the pushes alone.
            if (launchBall()) {
                pushDown = -s;
                pushLeft = -s;
                pushUp = 0;
                pushRight = 0;
            }
            break;
    }
    return 0;
}

int Playfield::steerLatchedSideways(int action, int command) {
    if (!isAction(action) || !isCommand(command)) return 0;
    if (command == CommandUp || command == CommandDown) return steerHeld(action, command);
    // Handled here because steerLatched would add its drift after the launch, and the downward
    // push would stay until a key changed it.
    if (command == CommandLaunch) {
        launchBall();
        return 0;
    }
    return steerLatched(action, command);
}

int Playfield::launchBall() {
    if (query(QueryBallMoving) == 1) return 0;
    // Half of both heights puts the ball's lower edge on the paddle's top: with the paddle at
    // 4096, 4096 + (4096 + 8192) / 2 = 10240. A speed of 512 then gives 362 on each axis after
    // truncation.
    ball.setPosition(paddle.x, paddle.y + (ball.height + paddle.height) / 2);
    ball.setVelocity(static_cast<int>(ball.speed * std::cos(kLaunchAngle)),
                     static_cast<int>(ball.speed * std::sin(kLaunchAngle)));
    return 1;
}

void Playfield::fastForward() {
    // A quarter of the field height, 98304 / 4 = 24576 or 96 pels.
    const int lowLine = fieldHeight / 4;
    if (ball.y > lowLine || ball.vy > 0) {
        if (ball.life <= 0) return;
        for (int n = 0; n < 10000; ++n) {
            step();
            if (ball.life <= 0 || (ball.y <= lowLine && ball.vy <= 0)) return;
        }
        return;
    }
    // A parked ball, at height 0 and not rising, comes here too. If the ball is lost on the way,
    // the remaining calls return at once.
    for (int n = 0; n < 100; ++n) step();
}
