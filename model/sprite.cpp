// SPDX-License-Identifier: MIT
#include "model/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Kept: the round bounce's own approximations of pi and 2 pi, the old game's; its angles are
// compared against them, so the bounces of a replay come out the same.
constexpr double kPi = 3.1415927;
constexpr double kTwoPi = 6.2831854;

// atan2 brought into [0, 2 pi).
double direction(double y, double x) {
    double angle = std::atan2(y, x);
    if (angle < 0) angle += kTwoPi;
    return angle;
}

}  // namespace

Sprite::Sprite()
    : x(0),
      y(0),
      vx(0),
      vy(0),
      prevX(0),
      prevY(0),
      prevVx(0),
      prevVy(0),
      width(0),
      height(0),
      speed(0),
      tag(1),
      life(1),
      extraA(0),
      extraB(0),
      extraC(0),
      extraD(0) {}

Sprite::~Sprite() = default;

int Sprite::getX() {
    return x;
}
int Sprite::getY() {
    return y;
}
int Sprite::getVx() {
    return vx;
}
int Sprite::getVy() {
    return vy;
}
int Sprite::getPrevX() {
    return prevX;
}
int Sprite::getPrevY() {
    return prevY;
}
int Sprite::getPrevVx() {
    return prevVx;
}
int Sprite::getPrevVy() {
    return prevVy;
}
int Sprite::getWidth() {
    return width;
}
int Sprite::getHeight() {
    return height;
}
int Sprite::getRadius() {
    return (width + height) / 4;
}
int Sprite::getSpeed() {
    return speed;
}
int Sprite::getTag() {
    return tag;
}
int Sprite::getLife() {
    return life;
}
int Sprite::getExtraA() {
    return extraA;
}
int Sprite::getExtraB() {
    return extraB;
}
int Sprite::getExtraC() {
    return extraC;
}
int Sprite::getExtraD() {
    return extraD;
}

void Sprite::setPosition(int newX, int newY) {
    prevX = x;
    prevY = y;
    x = newX;
    y = newY;
}

void Sprite::setVelocity(int newVx, int newVy) {
    prevVx = vx;
    prevVy = vy;
    vx = newVx;
    vy = newVy;
}

void Sprite::setSize(int newWidth, int newHeight) {
    width = newWidth;
    height = newHeight;
}

void Sprite::setSpeed(int newSpeed) {
    speed = newSpeed;
}

void Sprite::setLife(int newLife) {
    life = newLife;
}

void Sprite::move() {
    prevX = x;
    prevY = y;
    x += vx;
    y += vy;
}

int Sprite::restorePosition() {
    if (x == prevX && y == prevY) return 0;
    x = prevX;
    y = prevY;
    return 1;
}

void Sprite::loseLife() {
    life = life > 0 ? life - 1 : 0;
}

int Sprite::hitTestBox(int cx, int cy, int w, int h) {
    if (missesBox(cx, cy, w, h)) return ContactNone;
    const int left = x - width / 2;
    const int right = left + width;
    const int bottom = y - height / 2;
    const int top = bottom + height;

    // Kept: a tie between two sides goes to the right and the top, as the old game decided it.
    const bool nearLeft = std::abs(cx - right) > std::abs(cx - left);
    const bool nearBottom = std::abs(cy - bottom) < std::abs(cy - top);
    if (nearLeft ? left < cx : cx < right) return nearBottom ? ContactBottom : ContactTop;
    if (nearBottom ? bottom < cy : cy < top) return nearLeft ? ContactLeft : ContactRight;
    if (nearBottom) return nearLeft ? ContactLowerLeft : ContactLowerRight;
    return nearLeft ? ContactUpperLeft : ContactUpperRight;
}

int Sprite::bounceOffRound(int cx, int cy, int r, int discVx, int discVy, int discSpeed, int* outVx,
                           int* outVy) {
    if (!touchesRound(cx, cy, r)) return 0;
    const double dx = static_cast<double>(x) - cx;
    const double dy = static_cast<double>(y) - cy;
    const double distanceSquared = dx * dx + dy * dy;

    const double distance = std::sqrt(distanceSquared);
    const double velocityLength =
        std::sqrt(static_cast<double>(discVx) * discVx + static_cast<double>(discVy) * discVy);
    double theta;
    if (distance == 0) {
        // Coinciding centres have no line of centres: straight back.
        theta = std::atan2(discVy, discVx) + kPi;
    } else {
        // A disc at rest has no angle of arrival and is pushed straight out; rounding must not
        // carry the cosine out of acos's domain.
        const double cosine =
            velocityLength == 0
                ? 1.0
                : std::clamp((dx * discVx + dy * discVy) / (distance * velocityLength), -1.0, 1.0);
        const double alpha = std::acos(cosine);
        const double phiV = direction(discVy, discVx);
        const double phiS = direction(dy, dx);
        const double outward = phiS + kPi;
        // Kept: no allowance for the wrap at 0: the side of the line of centres follows the raw
        // angles, so a disc whose velocity and line of centres lie either side of the 0 direction
        // leaves on the far side, as in the old game.
        theta = phiV > phiS ? outward - alpha : outward + alpha;
    }
    *outVx = static_cast<int>(std::cos(theta) * discSpeed);
    *outVy = static_cast<int>(std::sin(theta) * discSpeed);
    return 1;
}

int Sprite::spareA() {
    return 0;
}
int Sprite::spareB() {
    return 0;
}
