// SPDX-License-Identifier: MIT
// DosBeep with no sound server to reach, or one that never answers: it says so in one line of
// its own, stays quiet otherwise, and never holds up the program's end.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "sound_test.h"

namespace {

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// SDL falls back to ALSA, whose own complaints would follow on standard error: only the
// program's line is there.
TEST(SoundSilentTest, NoServerIsToldInOneLineAndNothingElse) {
    platform_test::clearRequestedTones();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(DosBeep(1760, 20), NO_ERROR);
    platform_test::settleTones();
    const std::string first = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(first, "\n"), 1) << first;
    EXPECT_EQ(first.rfind("DosBeep: no sound device, beeps are silent (", 0), 0u) << first;

    // Once the device is known to be missing nothing looks for it again: no output at all.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(DosBeep(440, 99), NO_ERROR);
    platform_test::settleTones();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(platform_test::requestedTones().size(), 20u);
}

// The service is a system call: several threads beep at once, and one reads the record.
TEST(SoundSilentTest, ThreadsBeepAtOnce) {
    platform_test::clearRequestedTones();
    constexpr int threads = 8;
    constexpr int beeps = 20000;
    std::atomic<int> refused = 0;
    std::atomic<bool> go = false;
    std::vector<std::thread> beepers;
    for (int t = 0; t < threads; ++t) {
        beepers.emplace_back([t, &go, &refused] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < beeps; ++i) {
                if (DosBeep(1000 + t, i % 3) != NO_ERROR) ++refused;
            }
        });
    }
    std::thread reader([&go] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < 200; ++i) {
            for (const platform_test::Tone& tone : platform_test::requestedTones()) {
                ASSERT_GE(tone.frequency, 1000u);
                ASSERT_LT(tone.frequency, 1000u + threads);
            }
        }
    });
    go = true;
    for (std::thread& beeper : beepers) beeper.join();
    reader.join();
    platform_test::settleTones();
    EXPECT_EQ(refused, 0);
    const std::vector<platform_test::Tone> kept = platform_test::requestedTones();
    ASSERT_EQ(kept.size(), 256u);
    std::set<ULONG> seen;
    for (const platform_test::Tone& tone : kept) {
        EXPECT_LT(tone.durationMs, 3u);
        seen.insert(tone.frequency);
    }
    EXPECT_FALSE(seen.empty());
}

// A Unix socket that takes connections and never answers, as a stopped sound server's does.
class SilentSocket {
public:
    bool listen() {
        if (!dir_.isValid()) return false;
        path_ = dir_.path().toStdString() + "/native";
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd_ < 0 || path_.size() >= sizeof address.sun_path) return false;
        std::copy(path_.begin(), path_.end(), address.sun_path);
        return bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               ::listen(fd_, 64) == 0;
    }
    ~SilentSocket() {
        if (fd_ >= 0) close(fd_);
    }
    const std::string& path() const { return path_; }

private:
    QTemporaryDir dir_;
    std::string path_;
    int fd_ = -1;
};

// The program ends while the device's opener waits for that server: it is given up on, so the
// end comes at once, whether the end comes soon after the beeps or later.
TEST(SoundSilentTest, AServerThatNeverAnswersDoesNotHoldUpTheEnd) {
    SilentSocket server;
    ASSERT_TRUE(server.listen());
    for (const char* delayMs : {"0", "300"}) {
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PULSE_SERVER", QString::fromStdString("unix:" + server.path()));
        helper.setProcessEnvironment(environment);
        helper.start(SOUND_EXIT_HELPER, QStringList{"close", delayMs});
        ASSERT_TRUE(helper.waitForStarted(5000));
        // A bound for a hang only: the helper needs well under a second; it used to wait for
        // the server forever.
        if (!helper.waitForFinished(30000)) {
            helper.kill();
            helper.waitForFinished();
            FAIL() << "the helper hung waiting for the server, closing after " << delayMs << " ms";
        }
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit) << delayMs;
        EXPECT_EQ(helper.exitCode(), 0) << delayMs;
    }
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
