// SPDX-License-Identifier: MIT
// The hall of fame and the high score written by several processes at one instant, and by one
// killed in the middle of its write: no game is lost that was not rightly outranked, no file is
// shared, no table is torn, and what a killed writer left goes with the next entry.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "game/hall.h"
#include "game/replay_file.h"
#include "platform/prf.h"
#include "tests/game/game_fixture.h"

extern char** environ;

namespace game_test {
namespace {

namespace fs = std::filesystem;

// A process of ours with its standard input and output on pipes; killed when this goes.
class Child {
public:
    explicit Child(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {}) {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> envText;
        for (char** e = environ; *e != nullptr; ++e) envText.emplace_back(*e);
        envText.insert(envText.end(), environment.begin(), environment.end());
        std::vector<char*> envp;
        for (const std::string& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0; }
    bool send(const std::string& line) const {
        const std::string text = line + "\n";
        return write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // The next line it prints; empty when none comes within the deadline a loaded machine meets.
    std::string readLine() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const std::size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1) return {};
            char bytes[512];
            const ssize_t got = read(out_, bytes, sizeof bytes);
            if (got <= 0) return {};
            buffer_.append(bytes, static_cast<std::size_t>(got));
        }
    }
    // The next line that is one of the answers, past what else it prints (gtest's lines).
    std::string readAnswer(const std::set<std::string>& answers) {
        for (;;) {
            std::string line = readLine();
            if (line.empty() || answers.count(line) != 0) return line;
        }
    }
    // Kills it now and waits for it; whether the kill ended it.
    bool killNow() {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFSIGNALED(status);
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& item : fs::directory_iterator(folder, ignored))
        names.insert(item.path().filename().string());
    return names;
}

// The hall's folder holds the table, its lock and exactly the recordings the table names.
testing::AssertionResult holdsJustItsGames(const std::string& folder, const hall::Table& table) {
    std::set<std::string> expected = {hall::tableName, "hall.lock"};
    for (const hall::Entry& e : table.entries) expected.insert(e.file);
    const std::set<std::string> found = filesIn(folder);
    if (found == expected) return testing::AssertionSuccess();
    auto failure = testing::AssertionFailure() << "the folder holds";
    for (const std::string& name : found) failure << " " << name;
    failure << "; the table names";
    for (const hall::Entry& e : table.entries) failure << " " << e.file;
    return failure;
}

class HallProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/torvan-hall-processes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        hallFolder = folder + "/hall";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::unique_ptr<Child> writer(bool untilKilled = false) const {
        std::vector<std::string> arguments = {HALL_WRITER, hallFolder, folder + "/profile.ini"};
        if (untilKilled) arguments.emplace_back("--until-killed");
        return std::make_unique<Child>(arguments);
    }

    std::string folder;
    std::string hallFolder;
};

struct Game {
    int score = 0;
    std::string file;  // empty: outranked when it ended
};

// Each game that is not in the table was rightly left out: ten games at least as good are.
testing::AssertionResult everyGameKeptOrOutranked(const hall::Table& table, const std::vector<Game>& games) {
    std::set<std::string> kept;
    for (const hall::Entry& e : table.entries) kept.insert(e.file);
    const bool full = table.entries.size() == static_cast<std::size_t>(hall::places);
    for (const Game& game : games) {
        if (!game.file.empty() && kept.count(game.file) != 0) continue;
        if (full && table.entries.back().score >= game.score) continue;
        return testing::AssertionFailure()
               << "a game of " << game.score << " (" << game.file << ") is lost; the tenth scores "
               << (full ? table.entries.back().score : -1);
    }
    return testing::AssertionSuccess();
}

TEST_F(HallProcessTest, ThreeGamesEndingAtOneInstantAreAllKeptOrRightlyOutranked) {
    std::vector<std::unique_ptr<Child>> writers;
    for (int i = 0; i < 3; ++i) writers.push_back(writer());
    for (const auto& w : writers) ASSERT_TRUE(w->running());
    // Few scores, so that games of one score end in one second and would share a recording's name.
    std::mt19937 random(2812);
    std::uniform_int_distribution<int> scores(1, 12);
    std::vector<Game> games;
    std::set<std::string> files;
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<int> played;
        for (const auto& w : writers) {
            played.push_back(scores(random) * 100);
            ASSERT_TRUE(w->send("hall " + std::to_string(played.back())));
        }
        for (std::size_t i = 0; i < writers.size(); ++i) {
            const std::string answer = writers[i]->readLine();
            Game game{played[i], {}};
            if (answer.starts_with("entered ")) {
                game.file = answer.substr(8);
                EXPECT_TRUE(files.insert(game.file).second) << game.file << " written twice";
            } else {
                ASSERT_EQ(answer, "outranked");
            }
            games.push_back(game);
        }
        const hall::Table table = hall::read(hallFolder);
        ASSERT_FALSE(table.damaged) << table.problem;
        ASSERT_TRUE(everyGameKeptOrOutranked(table, games));
        ASSERT_TRUE(holdsJustItsGames(hallFolder, table));
    }
}

TEST_F(HallProcessTest, AHigherHighScoreStoredMeanwhileIsNeverOverwrittenByALowerOne) {
    std::vector<std::unique_ptr<Child>> writers;
    for (int i = 0; i < 3; ++i) writers.push_back(writer());
    std::mt19937 random(2813);
    std::uniform_int_distribution<int> step(0, 40);
    int best = 0;
    std::string holder;
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<int> played;
        for (std::size_t i = 0; i < writers.size(); ++i) {
            // About the best so far, above and below it.
            played.push_back(std::max(1, best + step(random) - 20));
            ASSERT_TRUE(writers[i]->send("best " + std::to_string(played.back()) + " W" + std::to_string(i)));
        }
        for (std::size_t i = 0; i < writers.size(); ++i) {
            const std::string answer = writers[i]->readLine();
            ASSERT_TRUE(answer == "stored" || answer == "kept") << answer;
            if (played[i] > best) {
                best = played[i];
                holder = "W" + std::to_string(i);
            }
        }
        HINI profile = PrfOpenProfile(0, (folder + "/profile.ini").c_str());
        ASSERT_NE(profile, NULLHANDLE);
        char name[32] = {};
        PrfQueryProfileString(profile, "torvan", "hsperson", "", name, sizeof name);
        const LONG stored = PrfQueryProfileInt(profile, "torvan", "hscore", 0);
        PrfCloseProfile(profile);
        ASSERT_EQ(stored, best);
        // The holder is the one of the best score (of equal ones, whichever came first).
        const bool holderPlayedBest = [&] {
            for (std::size_t i = 0; i < writers.size(); ++i)
                if (name == "W" + std::to_string(i) && played[i] == best) return true;
            return std::string(name) == holder;
        }();
        EXPECT_TRUE(holderPlayedBest) << name << " holds " << stored;
        if (holderPlayedBest) holder = name;
    }
}

TEST_F(HallProcessTest, AWriterKilledAtItsWriteLeavesAWholeTableAndTheNextEntryClearsWhatItLeft) {
    std::mt19937 random(2814);
    std::uniform_int_distribution<int> pauseUs(0, 6000);
    int next = 100000;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::unique_ptr<Child> killed = writer(true);
        ASSERT_EQ(killed->readLine(), "ready");
        usleep(static_cast<useconds_t>(pauseUs(random)));
        ASSERT_TRUE(killed->killNow()) << "the writer stopped by itself";

        const hall::Table cut = hall::read(hallFolder);
        ASSERT_FALSE(cut.damaged) << cut.problem;
        for (const hall::Entry& e : cut.entries) EXPECT_TRUE(fs::exists(hallFolder + "/" + e.file)) << e.file;

        // The next game: it enters above all, and the folder is left with just the table's games.
        std::string file;
        std::string error;
        replay::Recording recording;
        recording.ending.score = ++next;
        ASSERT_TRUE(hall::enter(hallFolder, next, 2, std::time(nullptr), "NEXT", replay::encode(recording),
                                &file, &error))
            << error;
        ASSERT_FALSE(file.empty());
        const hall::Table table = hall::read(hallFolder);
        ASSERT_FALSE(table.damaged) << table.problem;
        ASSERT_TRUE(holdsJustItsGames(hallFolder, table));
    }
}

// Real game windows in processes of their own: each plays to its ending when told, and the
// hall enters what the window's recorder hands it.
constexpr const char* kWindowHelper = "TORVAN_HALL_WINDOW_HELPER";

class HallWindowProcess : public GameTest {};

TEST_F(HallWindowProcess, Helper) {
    const char* shared = std::getenv(kWindowHelper);
    if (shared == nullptr) GTEST_SKIP() << "run by ThreeGameWindowsEndingAtOnce";
    setenv("XDG_DATA_HOME", shared, 1);
    writeSettings();
    // A high score out of reach: no name entry stands between the ending and the title.
    writeProfileValue("hscore", "99999999");
    openGame();
    std::cout << "ready" << std::endl;
    std::string command;
    // "SCORE": a game of level 0 given up with that score, then back to the title.
    while (std::cin >> command) {
        enterLevel(0);
        setScore(std::atoi(command.c_str()));
        tapKey(Qt::Key_Escape);
        ASSERT_EQ(view().phase(), PhaseEnding);
        std::cout << "ended" << std::endl;
        tapKey(Qt::Key_Return);
    }
}

TEST_F(HallProcessTest, ThreeGameWindowsEndingAtOnceAreAllKeptOrRightlyOutranked) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::unique_ptr<Child>> games;
    for (int i = 0; i < 3; ++i)
        games.push_back(std::make_unique<Child>(
            std::vector<std::string>{self, "--gtest_filter=HallWindowProcess.Helper"},
            std::vector<std::string>{std::string(kWindowHelper) + "=" + folder + "/data"}));
    const std::string shared = folder + "/data/torvan/hall";
    for (const auto& g : games) ASSERT_EQ(g->readAnswer({"ready"}), "ready");
    std::mt19937 random(2815);
    std::uniform_int_distribution<int> scores(1, 8);
    std::vector<Game> ended;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<int> played;
        const std::set<std::string> before = filesIn(shared);
        for (const auto& g : games) {
            played.push_back(scores(random) * 50);
            ASSERT_TRUE(g->send(std::to_string(played.back())));
        }
        for (const auto& g : games) ASSERT_EQ(g->readAnswer({"ended"}), "ended");
        const hall::Table table = hall::read(shared);
        ASSERT_FALSE(table.damaged) << table.problem;
        // Each file the round added is the recording of one of its games, of that game's score.
        std::multiset<int> unmatched(played.begin(), played.end());
        for (const hall::Entry& e : table.entries) {
            if (before.count(e.file) != 0) continue;
            const auto game = unmatched.find(e.score);
            ASSERT_NE(game, unmatched.end()) << e.file << " is no game of this round";
            ended.push_back({e.score, e.file});
            unmatched.erase(game);
        }
        for (int score : unmatched) ended.push_back({score, {}});
        ASSERT_TRUE(everyGameKeptOrOutranked(table, ended));
        ASSERT_TRUE(holdsJustItsGames(shared, table));
    }
}

}  // namespace
}  // namespace game_test
