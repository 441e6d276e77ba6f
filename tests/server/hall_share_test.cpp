// SPDX-License-Identifier: MIT
// S on the hall of fame through the real window, against a real torvan-hall on 127.0.0.1: the
// picked game goes to the profile's hall_server in the background, the window goes on taking
// keys meanwhile, and the hall's last line says how it went.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "game/hall.h"
#include "tests/game/game_fixture.h"
#include "win_state.h"

extern char** environ;

namespace game_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HallShareTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        writeSettings();
    }
    void TearDown() override {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        GameTest::TearDown();
    }

    // Starts the server on a free port of 127.0.0.1 and returns its address.
    std::string startServer() {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string program = TORVAN_HALL_PROGRAM;
        std::string state = folder + "/hall-state";
        std::vector<char*> args = {program.data(),
                                   const_cast<char*>("--listen"),
                                   const_cast<char*>("127.0.0.1:0"),
                                   const_cast<char*>("--state"),
                                   state.data(),
                                   nullptr};
        EXPECT_EQ(posix_spawn(&server, program.c_str(), &actions, nullptr, args.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string said;
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        char c = 0;
        while (said.find('\n') == std::string::npos && Clock::now() < deadline && read(out[0], &c, 1) == 1)
            said += c;
        close(out[0]);
        std::smatch address;
        EXPECT_TRUE(std::regex_search(said, address, std::regex(R"(http://127\.0\.0\.1:\d+/)"))) << said;
        return address.empty() ? std::string() : address.str();
    }

    // The hall's text as the window shows it over the title.
    std::string hallText() const {
        return platform_internal::windowRecord(game->clientWindow)->overlayText.toStdString();
    }

    // Pumps the window until its hall's text holds `text`, for at most a minute.
    bool waitForHallText(const std::string& text) {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < deadline) {
            pump();
            if (hallText().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string hallFolder() const { return folder + "/data/torvan/hall"; }
    void enterGiven(int score, const std::string& name) {
        std::string file;
        std::string error;
        ASSERT_TRUE(hall::enter(hallFolder(), score, 1, 1767268800, name,
                                fileBytes(TORVAN_SOURCE_DIR "/tests/fixtures/replays/given-up.tvr"), &file,
                                &error))
            << error;
    }

    pid_t server = 0;
};

TEST_F(HallShareTest, SOnTheHallSharesThePickedGameInTheBackgroundAndSaysHowItWent) {
    const std::string address = startServer();
    ASSERT_FALSE(address.empty());
    writeProfileValue("hall_server", address.c_str());
    enterGiven(136, "ANNA");
    openGame();
    tapKey(Qt::Key_H, "h");
    ASSERT_NE(hallText().find("ANNA"), std::string::npos) << hallText();

    tapKey(Qt::Key_S, "s");
    // At once, before any answer: the hall says it is on its way, and keys still act.
    EXPECT_NE(hallText().find("Sharing game 1..."), std::string::npos) << hallText();
    tapKey(Qt::Key_Down);
    EXPECT_EQ(view().phase(), PhaseTitle);
    ASSERT_TRUE(waitForHallText("Shared: rank 1 of the server's hall")) << hallText();

    // The server replayed it and entered it with its own score, under the hall's name.
    const std::string program = TORVAN_HALL_PROGRAM;
    const std::string list = folder + "/list.txt";
    const std::string command = "'" + program + "' list --state '" + folder + "/hall-state' > '" + list + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream listed(list);
    const std::string line((std::istreambuf_iterator<char>(listed)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(std::regex_search(line, std::regex(R"(^1\t136\t1\t4356\t.*\tANNA\n$)"))) << line;

    // Again: the server has it, and the hall says so.
    tapKey(Qt::Key_S, "s");
    ASSERT_TRUE(waitForHallText("Already in the server's hall, rank 1")) << hallText();
}

TEST_F(HallShareTest, WithoutAServerTheHallSaysHowToSetOneAndSendsNothing) {
    enterGiven(136, "BEN");
    openGame();
    tapKey(Qt::Key_H, "h");
    tapKey(Qt::Key_S, "s");
    EXPECT_NE(hallText().find("No hall server: set hall_server in the profile"), std::string::npos)
        << hallText();
    EXPECT_EQ(view().phase(), PhaseTitle);
}

TEST_F(HallShareTest, AServerThatIsNotThereIsToldWithoutTheGameWaiting) {
    // A port of 127.0.0.1 that nothing listens on: one the server had, stopped.
    std::string address = startServer();
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    server = 0;
    writeProfileValue("hall_server", address.c_str());
    enterGiven(136, "CLEO");
    openGame();
    tapKey(Qt::Key_H, "h");
    tapKey(Qt::Key_S, "s");
    ASSERT_TRUE(waitForHallText("Not sent: no answer from the server")) << hallText();
}

}  // namespace
}  // namespace game_test
