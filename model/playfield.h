// SPDX-License-Identifier: MIT
#pragma once

#include "model/sprite.h"

// Selectors of Playfield::query.
enum PlayfieldQuery {
    QueryBallsLeft = 0,
    QueryBlockCount = 1,
    QueryBlocksLeft = 2,
    QueryLevelFlag = 3,
    QueryBallMoving = 4,
    QueryBallLife = 5,
};

// Selectors of Playfield::blockAttribute; the two height selectors give the same value.
enum class BlockAttribute {
    Life = 0,
    ExtraA = 1,
    ExtraB = 2,
    Width = 3,
    Height = 4,
    HeightAgain = 5,
};

// Steering commands of Playfield::controlPaddle; the values are the keys' character codes.
enum PaddleCommand {
    CommandDown = 'd',
    CommandLeft = 'l',
    CommandRight = 'r',
    CommandLaunch = 's',
    CommandUp = 'u',
};

// Key transitions of Playfield::controlPaddle.
enum PaddleAction {
    ActionPress = 1,
    ActionRelease = 2,
};

// The five kinds of level, each the level numbers with that remainder by 5 (as C++ takes it, so a
// negative number that is no multiple of 5 has None: no kind plays it). A kind is a layout, a
// step rule and a paddle control:
enum class LevelKind {
    None = -1,
    LowWall = 0,        // a low wall; the plain step; steering held
    RoamingPaddle = 1,  // a striped wall; the paddle roams the field; steering latched
    JumpingPaddle = 2,  // a striped wall; the paddle hops; its sideways drift latched
    FallingBall = 3,    // a low wall; the ball falls under gravity; steering held
    FastBall = 4,       // a ball twice as fast; the plain step; steering held
};
LevelKind levelKindOf(int levelNumber);

// How a level kind's paddle takes the steering keys.
enum class Steering {
    // No level kind: every command is dropped.
    None,
    // Each direction acts while its key is down.
    Held,
    // A direction stays in force until the opposite one on its axis; press and release act alike.
    Latched,
    // Sideways latched, up and down held.
    LatchedSideways,
};

// The running level: playing area, paddle, ball, blocks, steering input and the ball-loss counters.
// Fixed point with subpixelShift fraction bits, origin at the lower-left corner, y upwards.
// The level's kind (levelKindOf(levelNumber)) selects the layout, the step rule and the paddle
// control.
class Playfield {
public:
    int fieldWidth;
    int fieldHeight;
    int subpixelShift;
    int blockCount;
    int stepCounter;
    int stepPeriod;
    int ballsLeft;
    int levelNumber;
    int levelFlag;
    int pushUp;
    int pushDown;
    int pushLeft;
    int pushRight;
    Sprite paddle;
    Sprite ball;
    Sprite* blocks;

    Playfield();
    ~Playfield();
    // Owns the block array: copies would free it twice.
    Playfield(const Playfield&) = delete;
    Playfield& operator=(const Playfield&) = delete;

    // One PlayfieldQuery value; 0 for any other selector.
    int query(int selector);
    // The running level's kind, and how its paddle takes the steering.
    LevelKind levelKind() const { return levelKindOf(levelNumber); }
    Steering steering() const;

    // Lower-left corners in pels, for drawing.
    int ballLeftPx();
    int ballBottomPx();
    int paddleLeftPx();
    int paddleBottomPx();
    int blockLeftPx(int i);
    int blockBottomPx(int i);
    // One value of block i, through its getters; 0 for a value outside BlockAttribute.
    int blockAttribute(int i, BlockAttribute which);

    // One simulation step with the ball-loss accounting; the index of the last block hit, or -1.
    int step();

    // Lays out the level's blocks, paddle and ball sizes and clears the steering; returns 0. A
    // negative level number that is not a multiple of 5 changes nothing.
    int setupLevel(int levelNumber);
    // Takes the ball out of play until the launch.
    void parkBall();

    // Applies a PaddleAction of a PaddleCommand the way of the level type; anything else is dropped.
    // Returns 0.
    int controlPaddle(int action, int command);
    // Steps until the ball is low and not rising (at most 10000 steps), or 100 steps when it already
    // is; the step results are dropped.
    void fastForward();

private:
    // What a kind plays: its layout, its step rule, its paddle control.
    struct KindRules {
        int (Playfield::*setup)(int levelNumber);
        int (Playfield::*step)();
        Steering steering;
    };
    // The rules of the kind of a level number; null for None.
    static const KindRules* rulesOf(int levelNumber);

    int stepClassic();
    int stepRoamingPaddle();
    int stepJumpingPaddle();
    int stepFallingBall();

    // What the ball does apart from the paddle: falls under gravity (type 3); is pushed back out of a
    // block that survives its hit (all types but 1).
    struct StepKind {
        bool fallingBall;
        bool survivorPushesBack;
    };
    template <typename PaddlePart, typename ContactPart>
    int runStep(PaddlePart paddlePart, ContactPart contactPart, StepKind kind);

    // Shared parts of the step rules.
    void slidePaddle();
    void containPaddle(bool turnSteering);
    void bounceBallOffEdges(bool fallingBall);
    bool paddleContact(int& newVx, int& newVy);
    bool ballTouchesPaddle();
    void holdPaddleInField();
    void moveApart(bool paddleFollows);
    void separateFromPaddle(bool paddleFollows);
    void bounceOffMovingPaddle(int newVx, int newVy);
    int hitBlocks(int hitX, int hitY, int hitW, int hitH, bool restoreOnSurvivor);

    int setupLowWall(int levelNumber);
    int setupStripedWall(int levelNumber);
    int setupFastBall(int levelNumber);
    int layOut(int levelNumber, int ballSpeed, int paddleSpeed, int rowsAboveWall, bool striped);

    int steerHeld(int action, int command);
    int steerLatched(int action, int command);
    int steerLatchedSideways(int action, int command);
    // 1 when the parked ball was put on the paddle and given its launch velocity, else 0.
    int launchBall();
};
