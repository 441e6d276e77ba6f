// SPDX-License-Identifier: MIT
// DosBeep with no sound server to reach: it returns at once, says so once, and stays quiet.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <string>

#include "platform/dos.h"
#include "sound_test.h"

namespace {

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(SoundSilentTest, NoServerTracesOnceAndNeverStalls) {
    platform_test::clearRequestedTones();
    testing::internal::CaptureStderr();
    QElapsedTimer clock;
    qint64 slowestMs = 0;
    for (int i = 0; i < 10; ++i) {
        clock.start();
        EXPECT_EQ(DosBeep(1760, 20), NO_ERROR);
        slowestMs = std::max(slowestMs, clock.elapsed());
    }
    platform_test::settleTones();
    const std::string first = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(first, "DosBeep: no sound device"), 1) << first;

    // Once the device is known to be missing nothing looks for it again: no output at all.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 10; ++i) {
        clock.start();
        EXPECT_EQ(DosBeep(440, 99), NO_ERROR);
        slowestMs = std::max(slowestMs, clock.elapsed());
    }
    platform_test::settleTones();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Not a speed figure: a call that waited for a device would take far longer.
    EXPECT_LT(slowestMs, 50);
    EXPECT_EQ(platform_test::requestedTones().size(), 20u);
}

TEST(SoundSilentTest, PitchOutOfRangeIsRefusedButRecorded) {
    platform_test::clearRequestedTones();
    struct Case {
        ULONG frequency;
        APIRET result;
    };
    const Case cases[] = {{0, ERROR_INVALID_FREQUENCY},
                          {36, ERROR_INVALID_FREQUENCY},
                          {37, NO_ERROR},
                          {32767, NO_ERROR},
                          {32768, ERROR_INVALID_FREQUENCY},
                          {0xFFFFFFFF, ERROR_INVALID_FREQUENCY}};
    for (const Case& c : cases) EXPECT_EQ(DosBeep(c.frequency, 10), c.result) << c.frequency;
    platform_test::settleTones();
    ASSERT_EQ(platform_test::requestedTones().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(platform_test::requestedTones()[i].frequency, cases[i].frequency);
    }
}

// The record of tones keeps the last 256 only: a long game does not grow it.
TEST(SoundSilentTest, RecordKeepsTheLastTonesOnly) {
    platform_test::clearRequestedTones();
    for (ULONG i = 0; i < 1000; ++i) DosBeep(100 + i, 1);
    const auto& tones = platform_test::requestedTones();
    ASSERT_EQ(tones.size(), 256u);
    EXPECT_EQ(tones.front().frequency, 100u + 1000 - 256);
    EXPECT_EQ(tones.back().frequency, 100u + 999);
}

// A program that makes its application more than once (two rounds in the helper) is told once.
TEST(SoundSilentTest, MissingDeviceIsToldOnceForTheProcess) {
    QProcess helper;
    helper.start(SOUND_EXIT_HELPER, QStringList{});
    ASSERT_TRUE(helper.waitForStarted(5000));
    // A bound for a hang only: the helper needs well under a second.
    if (!helper.waitForFinished(60000)) {
        helper.kill();
        helper.waitForFinished();
        FAIL() << "the helper hung";
    }
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
    const std::string traced = helper.readAllStandardError().toStdString();
    EXPECT_EQ(countOf(traced, "DosBeep: no sound device"), 1) << traced;
}

}  // namespace

int main(int argc, char** argv) {
    // No server to reach, and none to start in its place.
    qputenv("TORVAN_TRACE", "1");
    qputenv("PULSE_SERVER", "unix:/nonexistent/torvan-sound-test/native");
    qputenv("PULSE_RUNTIME_PATH", "/nonexistent/torvan-sound-test");
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
