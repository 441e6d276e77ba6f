// SPDX-License-Identifier: MIT
// A writer killed at random moments leaves the profile as one whole version, old or new, and
// the next write removes the temporary file it may have left.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>
#include <set>
#include <string>

#include "platform/prf.h"
#include "prfini.h"
#include "tests/platform/profile_numbered_value.h"

extern char** environ;

namespace {

// Starts the writer and waits for its first write; its pid, or -1.
pid_t startWriter(const std::string& path, long start) {
    int output[2];
    if (pipe(output) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string number = std::to_string(start);
    char* const arguments[] = {const_cast<char*>(PROFILE_WRITER), const_cast<char*>(path.c_str()),
                               const_cast<char*>(number.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, PROFILE_WRITER, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        return -1;
    }
    pollfd ready{output[0], POLLIN, 0};
    char word[6] = {};
    const bool started =
        poll(&ready, 1, 20000) == 1 && read(output[0], word, 5) == 5 && std::string(word) == "ready";
    close(output[0]);
    if (!started) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

struct Version {
    std::set<std::string> keys;
    long newest = -1;
};

// Checks that the file is one whole version written by the writer; what it holds.
testing::AssertionResult readWholeVersion(const std::string& path, Version* version) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return testing::AssertionFailure() << "profile gone";
    const QByteArray bytes = file.readAll();
    const std::string text(bytes.constData(), bytes.size());
    PrfIni ini;
    std::string problem;
    if (!PrfIni::parse(text, &ini, &problem)) return testing::AssertionFailure() << "unreadable: " << problem;
    // Our writer's text exactly: a file cut at a line's end would still parse.
    if (ini.text() != text) return testing::AssertionFailure() << "not a text the writer makes";
    const std::string* start = ini.value("writer", "start");
    if (start == nullptr) return testing::AssertionFailure() << "start missing";
    version->keys = {"start"};
    version->newest = std::atol(start->c_str());
    for (int k = 0; k < 8; ++k) {
        const std::string key = "k" + std::to_string(k);
        const std::string* value = ini.value("writer", key);
        if (value == nullptr) continue;
        const long number = std::atol(value->c_str());
        if (*value != numberedValue(number) || number % 8 != k) {
            return testing::AssertionFailure() << key << " torn: " << value->substr(0, 40);
        }
        version->keys.insert(key);
        version->newest = std::max(version->newest, number);
    }
    return testing::AssertionSuccess();
}

// Everything in the folder but the profile.
QStringList leftOver(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll("torvan.ini");
    return names;
}

TEST(ProfileKillTest, KilledWriterLeavesOldOrNewVersion) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("torvan.ini").toStdString();
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> pauseUs(0, 4000);

    Version previous;
    for (int round = 0; round < 200; ++round) {
        const pid_t writer = startWriter(path, previous.newest + 1);
        ASSERT_GT(writer, 0) << "round " << round;
        usleep(pauseUs(random));
        kill(writer, SIGKILL);
        int status = 0;
        waitpid(writer, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself in round " << round;

        Version now;
        ASSERT_TRUE(readWholeVersion(path, &now)) << "round " << round;
        // Keys are only ever added and numbers only grow: an older file coming back would show.
        EXPECT_TRUE(
            std::includes(now.keys.begin(), now.keys.end(), previous.keys.begin(), previous.keys.end()))
            << "round " << round;
        EXPECT_GE(now.newest, previous.newest) << "round " << round;
        previous = now;
        // Each writer removes what a killed one left: at most the last writer's file stays.
        EXPECT_LE(leftOver(dir.path()).size(), 1)
            << "round " << round << ": " << leftOver(dir.path()).join(' ').toStdString();
    }
    EXPECT_EQ(previous.keys.size(), 9u) << "the writer never got round to all its keys";
    const HINI profile = PrfOpenProfile(0, path.c_str());
    ASSERT_NE(profile, NULLHANDLE);
    EXPECT_TRUE(PrfWriteProfileString(profile, "writer", "done", "1"));
    PrfCloseProfile(profile);
    EXPECT_EQ(leftOver(dir.path()).join(' ').toStdString(), "");
}

}  // namespace
