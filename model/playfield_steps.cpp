// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/playfield.h"

namespace {

// Bounds the separation of ball and paddle after a contact. A ball alone crosses the paddle in under
// 30 rounds; where the paddle moves too, only the difference of the two velocities parts them, and
// equal velocities never would. A pair still touching after the bound is dealt with by the next step.
constexpr int kSeparationLimit = 256;

// Upward velocity of total length 2 * speed that keeps the horizontal part vx. In play |vx| never
// exceeds the speed; the guard only keeps the root real for any state.
int upwardAtTwiceSpeed(int vx, int speed) {
    const double radicand = 4.0 * speed * speed - static_cast<double>(vx) * vx;
    return static_cast<int>(std::sqrt(radicand > 0 ? radicand : 0));
}

}  // namespace

// Containment tests 1 to 3 (right, left, top); with turnSteering the steering turns away from the edge.
// Each placement leaves the unclamped position in prevX, prevY for a later restore.
void Playfield::containPaddle(bool turnSteering) {
    if (paddle.x + paddle.width / 2 > fieldWidth) {
        if (turnSteering) {
            pushLeft = -paddle.speed;
            pushRight = 0;
        }
        paddle.setPosition(fieldWidth - paddle.width / 2, paddle.y);
    }
    if (paddle.x - paddle.width / 2 < 0) {
        if (turnSteering) {
            pushRight = paddle.speed;
            pushLeft = 0;
        }
        paddle.setPosition(paddle.width / 2, paddle.y);
    }
    if (paddle.y + paddle.height / 2 > fieldHeight) {
        if (turnSteering) {
            pushDown = -paddle.speed;
            pushUp = 0;
        }
        paddle.setPosition(paddle.x, fieldHeight - paddle.height / 2);
    }
}

// The four edges after the ball's move; a bounce puts the ball against the edge and moves it a full
// step back. A falling ball takes gravity now, loses it again on a side or top bounce, and is
// relaunched upwards from the bottom. Kept: that lost gravity is the old game's (the bounces work
// with the velocity from before it).
void Playfield::bounceBallOffEdges(bool fallingBall) {
    int wallVx = ball.vx;
    int wallVy = ball.vy;
    if (fallingBall) ball.setVelocity(ball.vx, ball.vy - ball.speed / 128);
    if (ball.x + ball.width / 2 > fieldWidth) {
        wallVx = -std::abs(wallVx);
        ball.setPosition(fieldWidth - ball.width / 2, ball.y);
        ball.setVelocity(wallVx, wallVy);
        ball.move();
    }
    if (ball.x - ball.width / 2 < 0) {
        wallVx = std::abs(wallVx);
        ball.setPosition(ball.width / 2, ball.y);
        ball.setVelocity(wallVx, wallVy);
        ball.move();
    }
    if (ball.y + ball.height / 2 > fieldHeight) {
        wallVy = -std::abs(wallVy);
        ball.setPosition(ball.x, fieldHeight - ball.height / 2);
        ball.setVelocity(wallVx, wallVy);
        ball.move();
    }
    if (ball.y - ball.height / 2 < 0) {
        ball.setPosition(ball.x, ball.height / 2);
        if (fallingBall) {
            ball.setVelocity(wallVx, upwardAtTwiceSpeed(wallVx, ball.speed));
        } else {
            wallVy = std::abs(wallVy);
            ball.setVelocity(wallVx, wallVy);
        }
        ball.move();
        // Kept: the ball bounces off the bottom and is lost at its second touch since the last
        // paddle contact (which gives it two again), as in the old game.
        ball.loseLife();
    }
}

bool Playfield::paddleContact(int& newVx, int& newVy) {
    return paddle.bounceOffRound(ball.x, ball.y, (ball.width + ball.height) / 4, ball.vx, ball.vy, ball.speed,
                                 &newVx, &newVy) != 0;
}

// The same contact test without the bounce's angles, for the separation's rounds.
bool Playfield::ballTouchesPaddle() {
    return paddle.touchesRound(ball.x, ball.y, (ball.width + ball.height) / 4);
}

// Puts the paddle's box back inside the field; the previous position stays as it was.
void Playfield::holdPaddleInField() {
    paddle.x = std::clamp(paddle.x, paddle.width / 2, fieldWidth - paddle.width / 2);
    paddle.y = std::clamp(paddle.y, paddle.height / 2, fieldHeight - paddle.height / 2);
}

// One move of the separation. It stops at the field's edges: a ball pinched against an edge would
// otherwise be pushed through it, and a paddle carried by the ball's velocity out of the field.
void Playfield::moveApart(bool paddleFollows) {
    ball.move();
    ball.x = std::clamp(ball.x, 0, fieldWidth);
    ball.y = std::clamp(ball.y, 0, fieldHeight);
    if (paddleFollows) {
        paddle.move();
        holdPaddleInField();
    }
}

// Moves the ball (and the paddle, when it follows) out of contact, one more move, and renews the
// ball's bottom allowance.
void Playfield::separateFromPaddle(bool paddleFollows) {
    for (int round = 0; round < kSeparationLimit && ballTouchesPaddle(); ++round) moveApart(paddleFollows);
    moveApart(paddleFollows);
    ball.life = 2;
}

// A contact with a paddle that moves on its own: both go back, the paddle takes over the ball's
// arrival velocity (until steering replaces it, or for good in the hop) and the two move apart.
void Playfield::bounceOffMovingPaddle(int newVx, int newVy) {
    ball.restorePosition();
    paddle.restorePosition();
    paddle.setVelocity(ball.vx, ball.vy);
    ball.setVelocity(newVx, newVy);
    separateFromPaddle(true);
}

// Damages every live block that the ball's box touches and reflects the ball off its side;
// the index of the last block hit, or -1.
int Playfield::hitBlocks(int hitX, int hitY, int hitW, int hitH, bool restoreOnSurvivor) {
    int result = -1;
    for (int i = 0; i < blockCount; ++i) {
        Sprite& block = blocks[i];
        if (block.missesBox(hitX, hitY, hitW, hitH)) continue;
        const int code = block.hitTestBox(hitX, hitY, hitW, hitH);
        if (code != ContactNone) {
            block.loseLife();
            switch (code) {
                case ContactBottom:
                case ContactTop:
                    ball.setVelocity(ball.vx, -ball.vy);
                    break;
                case ContactLeft:
                case ContactRight:
                    ball.setVelocity(-ball.vx, ball.vy);
                    break;
                default:
                    break;
            }
            result = i;
            // A block that survives the hit pushes the ball back out of it. (Untouched blocks
            // would answer the re-test with no contact, so only hit ones are asked again.)
            if (restoreOnSurvivor && block.hitTestBox(hitX, hitY, hitW, hitH) != ContactNone) {
                ball.restorePosition();
            }
        }
    }
    return result;
}

// The skeleton of every rule: the pacing gate, the rule's paddle part, the ball's move with the edge
// bounces, the rule's contact part on a paddle contact, and the blocks, tested with the ball's box
// from before the contact.
template <typename PaddlePart, typename ContactPart>
int Playfield::runStep(PaddlePart paddlePart, ContactPart contactPart, StepKind kind) {
    if (stepCounter < stepPeriod) return -1;
    stepCounter = 1;

    paddlePart();
    if (query(QueryBallMoving) == 0) return -1;

    ball.move();
    bounceBallOffEdges(kind.fallingBall);
    const int hitX = ball.x;
    const int hitY = ball.y;
    const int hitW = ball.width;
    const int hitH = ball.height;

    int newVx;
    int newVy;
    if (paddleContact(newVx, newVy)) contactPart(newVx, newVy);
    return hitBlocks(hitX, hitY, hitW, hitH, kind.survivorPushesBack);
}

// Steering left and right only; the paddle stays inside the field.
void Playfield::slidePaddle() {
    paddle.setVelocity(pushLeft + pushRight, 0);
    paddle.move();
    containPaddle(false);
    if (paddle.y - paddle.height / 2 < 0) paddle.setPosition(paddle.x, paddle.height / 2);
}

int Playfield::stepClassic() {
    return runStep([this] { slidePaddle(); },
                   [this](int newVx, int newVy) {
                       ball.restorePosition();
                       ball.setVelocity(newVx, newVy);
                       separateFromPaddle(false);
                   },
                   StepKind{.fallingBall = false, .survivorPushesBack = true});
}

int Playfield::stepRoamingPaddle() {
    return runStep(
        [this] {
            paddle.setVelocity(pushLeft + pushRight, pushDown + pushUp);
            paddle.move();
            containPaddle(true);
            if (paddle.y - paddle.height / 2 < 0) {
                pushUp = paddle.speed;
                pushDown = 0;
                paddle.setPosition(paddle.x, paddle.height / 2);
            }
            // Live blocks stop the paddle; its box as it stands now is tested against all of them.
            const int paddleX = paddle.x;
            const int paddleY = paddle.y;
            const int paddleW = paddle.width;
            const int paddleH = paddle.height;
            for (int i = 0; i < blockCount; ++i) {
                if (!blocks[i].missesBox(paddleX, paddleY, paddleW, paddleH) &&
                    blocks[i].hitTestBox(paddleX, paddleY, paddleW, paddleH) != ContactNone) {
                    paddle.restorePosition();
                }
            }
            // A restore after an edge placement would take the paddle back past the edge.
            holdPaddleInField();
        },
        [this](int newVx, int newVy) { bounceOffMovingPaddle(newVx, newVy); },
        StepKind{.fallingBall = false, .survivorPushesBack = false});
}

int Playfield::stepJumpingPaddle() {
    return runStep(
        [this] {
            // The vertical velocity carries over: the hop.
            paddle.setVelocity(pushLeft + pushRight, paddle.vy);
            paddle.move();
            containPaddle(false);
            if (paddle.y - paddle.height / 2 < 0) {
                paddle.setPosition(paddle.x, paddle.height / 2);
                paddle.setVelocity(paddle.vx, 2 * paddle.speed);
            } else {
                paddle.setVelocity(paddle.vx, paddle.vy - paddle.speed / 8);
            }
        },
        [this](int newVx, int newVy) { bounceOffMovingPaddle(newVx, newVy); },
        StepKind{.fallingBall = false, .survivorPushesBack = true});
}

int Playfield::stepFallingBall() {
    return runStep([this] { slidePaddle(); },
                   [this](int newVx, int /*newVy*/) {
                       ball.restorePosition();
                       // The reflection keeps only its horizontal part; the ball always leaves upwards.
                       ball.setVelocity(newVx, upwardAtTwiceSpeed(newVx, ball.speed));
                       separateFromPaddle(false);
                   },
                   StepKind{.fallingBall = true, .survivorPushesBack = true});
}
