// SPDX-License-Identifier: MIT
// The kit's account and child processes against the real system: the account is the password
// database's entry for this user; a started program gets its arguments and environment, is
// waited for once it has ended and not before, and one that cannot start says why.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/account.h"
#include "platform/child_process.h"

namespace fs = std::filesystem;

namespace {

TEST(KitAccount, IsThePasswordDatabasesEntryForThisUser) {
    const passwd* entry = getpwuid(getuid());
    const Account account = currentAccount();
    ASSERT_EQ(account.found, entry != nullptr);
    if (entry == nullptr) {
        EXPECT_EQ(account.login, "");
        return;
    }
    EXPECT_EQ(account.login, entry->pw_name);
    const std::string comment = entry->pw_gecos != nullptr ? entry->pw_gecos : "";
    EXPECT_EQ(account.fullName, comment.substr(0, comment.find(',')));
    EXPECT_EQ(account.fullName.find(','), std::string::npos);
}

class KitChildProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/torvan-child-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::ofstream(folder + "/stop").put('\n');
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // Polls for what the test waits on, for up to 30 s.
    template <typename Condition>
    static bool waitFor(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    static std::string text(const std::string& path) {
        std::ifstream file(path);
        std::stringstream all;
        all << file.rdbuf();
        return all.str();
    }
    std::string folder;
};

TEST_F(KitChildProcesses, AStartedProgramGetsItsArgumentsAndIsWaitedForOnceEnded) {
    setenv("TORVAN_CHILD_PROBE", "inherited", 1);
    setenv("TORVAN_CHILD_MARK", "stale", 1);
    platform_process::Child child;
    std::string error;
    // Writes its name, arguments and the two variables, then waits until the test lets it end.
    const std::string script =
        "printf '%s|' \"$0\" \"$@\" \"$TORVAN_CHILD_PROBE\" \"$TORVAN_CHILD_MARK\" > '" + folder +
        "/args.tmp' && mv '" + folder + "/args.tmp' '" + folder + "/args'; while [ ! -e '" + folder +
        "/stop' ]; do sleep 0.02; done; exit 3";
    ASSERT_TRUE(child.start("/bin/sh", {"sh", "-c", script, "torvan", "--replay", "a b.tvr"},
                            "TORVAN_CHILD_MARK", "fresh", &error))
        << error;
    const int pid = child.pid();
    ASSERT_TRUE(waitFor([&] { return fs::exists(folder + "/args"); }));
    EXPECT_EQ(text(folder + "/args"), "torvan|--replay|a b.tvr|inherited|fresh|");

    // Still running: kept.
    EXPECT_TRUE(child.running());
    EXPECT_EQ(kill(pid, 0), 0);

    // Ended: waited for, so no zombie is left under its id, and its exit code is told.
    std::ofstream(folder + "/stop").put('\n');
    ASSERT_TRUE(waitFor([&] { return !child.running(); }));
    EXPECT_EQ(child.exitCode(), 3);
    errno = 0;
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(KitChildProcesses, EndingOrStartingAnotherEndsTheOneRunning) {
    platform_process::Child child;
    std::string error;
    ASSERT_TRUE(child.start("/bin/sh", {"sh", "-c", "while :; do sleep 0.02; done"}, "TORVAN_CHILD_MARK", "1",
                            &error))
        << error;
    const int first = child.pid();
    ASSERT_TRUE(child.start("/bin/sh", {"sh", "-c", "while :; do sleep 0.02; done"}, "TORVAN_CHILD_MARK", "2",
                            &error))
        << error;
    errno = 0;
    EXPECT_EQ(kill(first, 0), -1) << "the first child still runs";
    EXPECT_EQ(errno, ESRCH);
    const int second = child.pid();
    child.end();
    EXPECT_FALSE(child.running());
    errno = 0;
    EXPECT_EQ(kill(second, 0), -1) << "the second child still runs";
    EXPECT_EQ(errno, ESRCH);
}

// More variables are set beside the one given, each in place of an inherited one of its name,
// the others kept; this process's own stay as they were.
TEST_F(KitChildProcesses, MoreVariablesAreSetOverTheInheritedOnes) {
    setenv("TORVAN_CHILD_PROBE", "inherited", 1);
    setenv("TORVAN_CHILD_KEPT", "kept", 1);
    platform_process::Child child;
    std::string error;
    const std::string script =
        "printf '%s|' \"$TORVAN_CHILD_MARK\" \"$TORVAN_CHILD_PROBE\" \"$TORVAN_CHILD_KEPT\" "
        "\"$TORVAN_CHILD_NEW\" > '" +
        folder + "/vars.tmp' && mv '" + folder + "/vars.tmp' '" + folder + "/vars'";
    ASSERT_TRUE(child.start("/bin/sh", {"sh", "-c", script}, "TORVAN_CHILD_MARK", "mark", &error,
                            {"TORVAN_CHILD_PROBE=given", "TORVAN_CHILD_NEW=0 100 436 560"}))
        << error;
    ASSERT_TRUE(waitFor([&] { return fs::exists(folder + "/vars"); }));
    EXPECT_EQ(text(folder + "/vars"), "mark|given|kept|0 100 436 560|");
    EXPECT_STREQ(std::getenv("TORVAN_CHILD_PROBE"), "inherited");
    EXPECT_EQ(std::getenv("TORVAN_CHILD_NEW"), nullptr);
    ASSERT_TRUE(waitFor([&] { return !child.running(); }));
}

TEST_F(KitChildProcesses, AProgramThatCannotStartSaysWhy) {
    platform_process::Child child;
    std::string error;
    for (const auto& [program, reason] : {std::pair{folder + "/no such program", std::strerror(ENOENT)},
                                          std::pair{folder, std::strerror(EACCES)}}) {
        error.clear();
        EXPECT_FALSE(child.start(program, {"torvan", "--replay", "x.tvr"}, "TORVAN_CHILD_MARK", "1", &error))
            << program;
        EXPECT_EQ(error, reason) << program;
        EXPECT_FALSE(child.running());
    }
}

}  // namespace
