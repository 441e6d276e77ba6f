// SPDX-License-Identifier: MIT
#pragma once

// Side or corner of a Sprite's box that another box touches, laid out as on a keypad with y upwards.
enum ContactCode {
    ContactNone = 0,
    ContactLowerLeft = 1,
    ContactBottom = 2,
    ContactLowerRight = 3,
    ContactLeft = 4,
    ContactRight = 5,
    ContactUpperLeft = 6,
    ContactTop = 7,
    ContactUpperRight = 8,
};

// The one record of the playfield: paddle, ball and every block. Positions are centres, in
// fixed point with 8 fraction bits, y upwards.
class Sprite {
public:
    int x;
    int y;
    int vx;
    int vy;
    int prevX;
    int prevY;
    int prevVx;
    int prevVy;
    int width;
    int height;
    int speed;
    // Kept: tag (always 1) and extraA..extraD (always 0) are the old record's. Nothing sets them;
    // blockAttribute's selectors 1 and 2 read extraA and extraB through their getters, and nothing
    // reads the others. The record keeps its fields and its 30 operations as they were.
    int tag;
    int life;
    int extraA;
    int extraB;
    int extraC;
    int extraD;

    Sprite();
    virtual ~Sprite();

    virtual int getX();
    virtual int getY();
    virtual int getVx();
    virtual int getVy();
    virtual int getPrevX();
    virtual int getPrevY();
    virtual int getPrevVx();
    virtual int getPrevVy();
    virtual int getWidth();
    virtual int getHeight();
    // (width + height) / 4, truncated.
    virtual int getRadius();
    virtual int getSpeed();
    virtual int getTag();
    virtual int getLife();
    virtual int getExtraA();
    virtual int getExtraB();
    virtual int getExtraC();
    virtual int getExtraD();
    // Keeps the old position in prevX, prevY.
    virtual void setPosition(int x, int y);
    // Keeps the old velocity in prevVx, prevVy.
    virtual void setVelocity(int vx, int vy);
    virtual void setSize(int width, int height);
    virtual void setSpeed(int speed);
    virtual void setLife(int life);
    // Keeps the old position in prevX, prevY and adds the velocity.
    virtual void move();
    // Undoes the last move or placement; 1 if the position changed, else 0.
    virtual int restorePosition();
    // One life less, never below 0.
    virtual void loseLife();
    // ContactCode of a w x h box centred at (cx, cy) against this box; ContactNone when this is dead.
    virtual int hitTestBox(int cx, int cy, int w, int h);
    // hitTestBox's quick answer: true when it would report no contact because this is dead or the
    // boxes lie apart. The steps ask it first, so that most blocks cost no call.
    bool missesBox(int cx, int cy, int w, int h) const {
        if (life == 0) return true;
        const int left = x - width / 2;
        const int bottom = y - height / 2;
        const int oLeft = cx - w / 2;
        const int oBottom = cy - h / 2;
        return left > oLeft + w || oLeft > left + width || bottom > oBottom + h || oBottom > bottom + height;
    }
    // 1 when a disc at (cx, cy) with radius r touches this round body; then the disc's velocity
    // (discVx, discVy) mirrored at the line of centres, scaled to discSpeed, goes to the outputs.
    // 0 (outputs untouched) when there is no contact or this is dead.
    virtual int bounceOffRound(int cx, int cy, int r, int discVx, int discVy, int discSpeed, int* outVx,
                               int* outVy);
    // bounceOffRound's contact answer alone, without the angles: whether a disc at (cx, cy) with
    // radius r touches this round body.
    bool touchesRound(int cx, int cy, int r) const {
        if (life == 0) return false;
        const double dx = static_cast<double>(x) - cx;
        const double dy = static_cast<double>(y) - cy;
        const double reach = (width + height) * 0.25 + r;
        return !(dx * dx + dy * dy > reach * reach);
    }
    // Kept: the old record's two spare operations; 0, never called.
    virtual int spareA();
    virtual int spareB();
};
