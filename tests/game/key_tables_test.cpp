// SPDX-License-Identifier: MIT
// The key tables themselves: which rows act on a release, how a key finds its row, and the
// conditions a row sets (data.doc_keys holds the documents to the same tables).
#include <gtest/gtest.h>

#include <span>

#include "game/keys.h"
#include "platform/win.h"

namespace {

TEST(KeyTables, OnlyThePlaySteeringRowsActOnTheRelease) {
    for (GamePhase phase : {PhaseTitle, PhaseLevelIntro, PhasePlaying, PhaseEnding}) {
        for (const KeyRow& row : phaseKeys(phase)) {
            EXPECT_EQ(row.onRelease, phase == PhasePlaying && row.action == KeyAction::Steer)
                << "phase " << phase << " action " << static_cast<int>(row.action);
        }
    }
    for (const KeyRow& row : hallKeys()) EXPECT_FALSE(row.onRelease);
    for (const KeyRow& row : windowKeys()) EXPECT_FALSE(row.onRelease);
    for (const KeyRow& row : replayKeys()) EXPECT_FALSE(row.onRelease);
}

TEST(KeyTables, TheVirtualKeyDecidesBeforeTheCharacter) {
    const std::span<const KeyRow> play = phaseKeys(PhasePlaying);
    // Space (the launch row's character) with the Esc key: give up.
    const KeyRow* row = matchKey(play, VK_ESC, ' ', false);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->action, KeyAction::GiveUp);
    // A release of q matches nothing: give up acts on the press only.
    EXPECT_EQ(matchKey(play, 0, 'q', true), nullptr);
    row = matchKey(play, 0, 'h', true);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->direction, SteerDirection::Left);
    EXPECT_EQ(matchKey(play, 0, 0, false), nullptr);
    EXPECT_EQ(matchKey(phaseKeys(static_cast<GamePhase>(2)), VK_NEWLINE, 0, false), nullptr);
}

// The rows' own conditions: H opens the hall only as a plain letter, zoom wants Ctrl, F11 not.
TEST(KeyTables, RowsActOnlyWithTheModifiersTheyAsk) {
    const KeyRow* hall = matchKey(phaseKeys(PhaseTitle), 0, 'h', false);
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->action, KeyAction::OpenHall);
    EXPECT_TRUE(hall->admits(0, 0));
    EXPECT_FALSE(hall->admits(KC_CTRL, 0));
    EXPECT_FALSE(hall->admits(KC_ALT, 0));
    const KeyRow* larger = matchKey(windowKeys(), 0, '+', false);
    ASSERT_NE(larger, nullptr);
    EXPECT_FALSE(larger->admits(0, 0));
    EXPECT_TRUE(larger->admits(KC_CTRL, 0));
    const KeyRow* fullScreen = matchKey(windowKeys(), VK_F11, 0, false);
    ASSERT_NE(fullScreen, nullptr);
    EXPECT_TRUE(fullScreen->admits(0, VK_F11));
}

}  // namespace
