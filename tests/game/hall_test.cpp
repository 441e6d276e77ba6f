// SPDX-License-Identifier: MIT
// The hall of fame: its table and recordings on real files, the games that enter it through the
// real window, and its overlay on the title screen.
#include "game/hall.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "game/hall_screen.h"
#include "game/replay_file.h"
#include "test_observer.h"
#include "tests/game/game_fixture.h"
#include "tests/support/special_files.h"

namespace game_test {
namespace {

namespace fs = std::filesystem;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> fileBytes(const std::string& path) {
    const std::string text = fileText(path);
    return {text.begin(), text.end()};
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A recording that decodes: one with a given score at its end.
std::vector<unsigned char> recordingOf(int score) {
    replay::Recording recording;
    recording.ending.score = score;
    return replay::encode(recording);
}

// 2026-12-25 12:00 UTC and the seconds after it.
constexpr std::time_t kNoon = 1798200000;

class HallTest : public GameTest {
protected:
    std::string hallFolder() const { return folder + "/data/torvan/hall"; }
    std::string tablePath() const { return hallFolder() + "/hall.txt"; }

    std::string enter(int score, const std::string& name = "P", std::time_t when = kNoon) {
        std::string file;
        std::string error;
        EXPECT_TRUE(hall::enter(hallFolder(), score, 1, when, name, recordingOf(score), &file, &error))
            << error;
        return file;
    }

    std::vector<int> scores() const {
        std::vector<int> out;
        for (const hall::Entry& e : hall::read(hallFolder()).entries) out.push_back(e.score);
        return out;
    }

    // The .tvr files in the hall's folder.
    std::set<std::string> recordings() const {
        std::set<std::string> names;
        std::error_code ignored;
        for (const auto& item : fs::directory_iterator(hallFolder(), ignored))
            if (item.path().extension() == ".tvr") names.insert(item.path().filename().string());
        return names;
    }
};

TEST_F(HallTest, KeepsTheTenBestAndTheEleventhLosesItsFile) {
    EXPECT_TRUE(hall::read(hallFolder()).entries.empty());
    EXPECT_FALSE(hall::read(hallFolder()).damaged);
    std::map<int, std::string> files;
    const int entered[] = {50, 300, 120, 300, 10, 90, 700, 40, 60, 80};
    for (int i = 0; i < 10; ++i) files[i] = enter(entered[i], "P" + std::to_string(i), kNoon + i);
    EXPECT_EQ(scores(), (std::vector<int>{700, 300, 300, 120, 90, 80, 60, 50, 40, 10}));
    EXPECT_EQ(recordings().size(), 10u);
    // Equal scores keep the order they came in.
    const hall::Table table = hall::read(hallFolder());
    EXPECT_EQ(table.entries[1].name, "P1");
    EXPECT_EQ(table.entries[2].name, "P3");
    EXPECT_EQ(fileBytes(hallFolder() + "/" + table.entries[0].file), recordingOf(700));

    // As low as the tenth: it does not enter, and nothing is written.
    const std::string before = fileText(tablePath());
    EXPECT_EQ(enter(10), "");
    EXPECT_EQ(fileText(tablePath()), before);
    EXPECT_EQ(recordings().size(), 10u);

    // One better: the 10 goes, and its file with it.
    const std::string file = enter(11, "NEW", kNoon + 60);
    EXPECT_FALSE(file.empty());
    EXPECT_EQ(scores(), (std::vector<int>{700, 300, 300, 120, 90, 80, 60, 50, 40, 11}));
    EXPECT_FALSE(fs::exists(hallFolder() + "/" + files[4]));
    EXPECT_TRUE(fs::exists(hallFolder() + "/" + file));
    EXPECT_EQ(recordings().size(), 10u);
}

TEST_F(HallTest, TheTableReadsBackWhatWasEnteredAndRenamed) {
    const std::string file = enter(420, "Zo\xC3\xAB\tvan\nDam", kNoon);
    hall::Table table = hall::read(hallFolder());
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(table.entries[0].name, "Zo\xC3\xAB van Dam");
    EXPECT_EQ(table.entries[0].level, 1);
    EXPECT_EQ(table.entries[0].file, file);
    EXPECT_EQ(table.entries[0].date.size(), 16u) << table.entries[0].date;

    std::string error;
    ASSERT_TRUE(hall::rename(hallFolder(), file, "ALICE", &error)) << error;
    EXPECT_EQ(hall::read(hallFolder()).entries[0].name, "ALICE");
    EXPECT_FALSE(hall::rename(hallFolder(), "other.tvr", "BOB", &error));

    // Two games in the same second get files of their own.
    const std::string second = enter(420, "B", kNoon);
    EXPECT_NE(second, file);
    EXPECT_EQ(recordings().size(), 2u);
}

TEST_F(HallTest, RanksNameTheGamesOfTheTable) {
    using hall::RankKind;
    struct Case {
        const char* name;
        hall::Rank rank;
    };
    const hall::Rank file{};
    for (const Case& c :
         {Case{"1", {RankKind::Place, 1}}, Case{"10", {RankKind::Place, 10}}, Case{"7", {RankKind::Place, 7}},
          Case{"best", {RankKind::Best, 0}}, Case{"last", {RankKind::Last, 0}}, Case{"0", file},
          Case{"11", file}, Case{"01", file}, Case{"+1", file}, Case{" 1", file}, Case{"1.tvr", file},
          Case{"Best", file}, Case{"best.tvr", file}, Case{"./last", file}, Case{"", file}})
        EXPECT_EQ(hall::rankOf(c.name), c.rank) << c.name;

    std::string path;
    std::string error;
    EXPECT_FALSE(hall::recordingOfRank(1, hallFolder(), &path, &error));
    EXPECT_NE(error.find("none at rank 1"), std::string::npos) << error;
    enter(100);
    const std::string best = enter(200);
    ASSERT_TRUE(hall::recordingOfRank(1, hallFolder(), &path, &error)) << error;
    EXPECT_EQ(path, hallFolder() + "/" + best);
    EXPECT_FALSE(hall::recordingOfRank(3, hallFolder(), &path, &error));
    EXPECT_NE(error.find("holds 2 games"), std::string::npos) << error;
}

// Each table is read as far as it goes, and a game that would enter leaves it byte for byte.
TEST_F(HallTest, ADamagedTableIsShownAsFarAsItReadsAndNeverRewritten) {
    const std::string head = "# TORVAN hall of fame 1\n";
    const std::string good = "500\t2\t2026-12-24 10:00\ta.tvr\tANNA\n300\t1\t2026-12-24 11:00\tb.tvr\tBEN\n";
    std::string eleven = head;
    for (int i = 0; i < 11; ++i)
        eleven += std::to_string(900 - i) + "\t0\t2026-12-24 10:00\tg" + std::to_string(i) + ".tvr\tX\n";
    struct Case {
        const char* what;
        std::string text;
        std::size_t readable;
    };
    const Case cases[] = {
        {"not the hall's heading", "score,level\n" + good, 2},
        {"a line of four fields", head + good + "200\t0\t2026-12-24 12:00\tc.tvr\n", 2},
        {"a score that is no number", head + "5x0\t2\t2026-12-24 10:00\tc.tvr\tC\n" + good, 2},
        {"a negative level", head + "400\t-1\t2026-12-24 10:00\tc.tvr\tC\n" + good, 2},
        {"a recording outside the folder", head + good + "100\t0\t2026-12-24 10:00\t../../x.tvr\tC\n", 2},
        {"a recording that is no .tvr", head + good + "100\t0\t2026-12-24 10:00\thall.txt\tC\n", 2},
        {"one recording named twice", head + good + "100\t0\t2026-12-24 10:00\ta.tvr\tC\n", 2},
        {"a name that is not UTF-8", head + good + "100\t0\t2026-12-24 10:00\tc.tvr\tC\xFF\n", 2},
        {"a line cut short", head + good + "100\t0\t2026-1", 2},
        {"binary bytes", std::string("\0\1\2TORVAN\n", 10) + good, 2},
        {"eleven games", eleven, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(hallFolder());
        fs::create_directories(hallFolder());
        writeText(tablePath(), c.text);
        const hall::Table table = hall::read(hallFolder());
        EXPECT_TRUE(table.damaged);
        EXPECT_FALSE(table.problem.empty());
        EXPECT_EQ(table.entries.size(), c.readable);
        if (c.readable == 2 && table.entries.size() == 2) {
            EXPECT_EQ(table.entries[0].name, "ANNA");
            EXPECT_EQ(table.entries[1].file, "b.tvr");
        }
        std::string file;
        std::string error;
        EXPECT_FALSE(hall::enter(hallFolder(), 5000, 4, kNoon, "P", recordingOf(5000), &file, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(hall::rename(hallFolder(), "a.tvr", "Q", &error));
        EXPECT_EQ(fileText(tablePath()), c.text);
        EXPECT_TRUE(recordings().empty());
    }

    // A table that is no regular file, or far too large, is not read and stays.
    for (const char* what : {"folder", "large"}) {
        SCOPED_TRACE(what);
        fs::remove_all(hallFolder());
        fs::create_directories(hallFolder());
        if (std::string(what) == "folder") {
            fs::create_directories(tablePath());
        } else {
            writeText(tablePath(), head + std::string(hall::tableCap, '#'));
        }
        const hall::Table table = hall::read(hallFolder());
        EXPECT_TRUE(table.damaged);
        std::string file;
        std::string error;
        EXPECT_FALSE(hall::enter(hallFolder(), 5000, 4, kNoon, "P", recordingOf(5000), &file, &error));
        EXPECT_TRUE(recordings().empty());
        EXPECT_EQ(fs::is_directory(tablePath()), std::string(what) == "folder");
    }

    // An empty file holds no games and loses nothing by being written.
    fs::remove_all(hallFolder());
    fs::create_directories(hallFolder());
    writeText(tablePath(), "");
    EXPECT_FALSE(hall::read(hallFolder()).damaged);
    EXPECT_FALSE(enter(70).empty());
    EXPECT_EQ(scores(), std::vector<int>{70});
}

// A table saved by an editor that marks UTF-8 or ends lines with CR LF is read as the table, and
// the next entry writes it back plain.
TEST_F(HallTest, ATableWithCrLfOrAByteOrderMarkIsReadAsATable) {
    const std::string lines[] = {"# TORVAN hall of fame 1", "# score\tlevel\tdate\trecording\tname",
                                 "500\t2\t2026-12-24 10:00\ta.tvr\tANNA",
                                 "300\t1\t2026-12-24 11:00\tb.tvr\tBEN"};
    for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
        for (const std::string& end : {std::string("\n"), std::string("\r\n")}) {
            SCOPED_TRACE((mark.empty() ? "no mark, " : "a mark, ") +
                         std::string(end == "\n" ? "LF" : "CR LF"));
            fs::remove_all(hallFolder());
            fs::create_directories(hallFolder());
            std::string text = mark;
            for (const std::string& line : lines) text += line + end;
            writeText(tablePath(), text);
            const hall::Table table = hall::read(hallFolder());
            EXPECT_FALSE(table.damaged) << table.problem;
            ASSERT_EQ(table.entries.size(), 2u);
            EXPECT_EQ(table.entries[1].name, "BEN");
            enter(400, "CY");
            EXPECT_EQ(scores(), (std::vector<int>{500, 400, 300}));
            EXPECT_EQ(fileText(tablePath()).find_first_of("\r\xEF"), std::string::npos);
        }
    }
    // A CR inside a line is still no part of a name.
    writeText(tablePath(), "# TORVAN hall of fame 1\n500\t2\t2026-12-24 10:00\ta.tvr\tAN\rNA\n");
    EXPECT_TRUE(hall::read(hallFolder()).damaged);
}

// A recording's name is taken only where nothing is: a folder or a link of that name stays, and the
// game gets the next name.
TEST_F(HallTest, ARecordingNameThatIsTakenGivesTheNextOne) {
    std::tm local{};
    const std::time_t when = kNoon;
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = hallFolder() + "/" + stamp + "-500";
    fs::create_directories(base + ".tvr");
    fs::create_symlink(folder + "/elsewhere.tvr", base + "-2.tvr");
    EXPECT_EQ(enter(500, "P", kNoon), std::string(stamp) + "-500-3.tvr");
    EXPECT_TRUE(fs::is_directory(base + ".tvr"));
    EXPECT_TRUE(fs::is_symlink(base + "-2.tvr"));
    EXPECT_FALSE(fs::exists(folder + "/elsewhere.tvr"));
    EXPECT_EQ(fileBytes(base + "-3.tvr"), recordingOf(500));
}

// The damaged table's problem says at which line reading failed.
TEST_F(HallTest, ADamagedTableSaysWhereItStoppedReading) {
    fs::create_directories(hallFolder());
    writeText(tablePath(), "# TORVAN hall of fame 1\n500\t2\t2026-12-24 10:00\ta.tvr\tANNA\n500 2 x\n");
    EXPECT_NE(hall::read(hallFolder()).problem.find("line 3"), std::string::npos)
        << hall::read(hallFolder()).problem;
    writeText(tablePath(), "score\n");
    EXPECT_NE(hall::read(hallFolder()).problem.find("line 1"), std::string::npos)
        << hall::read(hallFolder()).problem;
}

// Nothing outside the hall's folder is written or removed through a link, and a table that is no
// plain file of the folder is shown as far as it reads and left as it is.
TEST_F(HallTest, ATableThatIsALinkOrAPipeIsNeverWrittenAndNothingOutsideTheFolderIs) {
    const std::string outside = folder + "/outside";
    const std::string good = "# TORVAN hall of fame 1\n500\t2\t2026-12-24 10:00\ta.tvr\tANNA\n";
    enum class Kind { LinkToAFile, LinkToAFolder, Fifo };
    struct Case {
        const char* what;
        Kind kind;
        std::size_t shown;
    };
    for (const Case& c :
         {Case{"a link to a file outside", Kind::LinkToAFile, 1},
          Case{"a link to a folder", Kind::LinkToAFolder, 0}, Case{"a pipe", Kind::Fifo, 0}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(hallFolder());
        fs::remove_all(outside);
        fs::create_directories(hallFolder());
        fs::create_directories(outside);
        writeText(outside + "/hall.txt", good);
        switch (c.kind) {
            case Kind::LinkToAFile:
                fs::create_symlink(outside + "/hall.txt", tablePath());
                break;
            case Kind::LinkToAFolder:
                fs::create_directory_symlink(outside, tablePath());
                break;
            case Kind::Fifo:
                ASSERT_TRUE(special_files::make(tablePath(), special_files::Kind::Pipe));
                break;
        }
        const std::string outsideBefore = special_files::record(outside);
        const hall::Table table = hall::read(hallFolder());
        EXPECT_TRUE(table.damaged);
        EXPECT_EQ(table.entries.size(), c.shown);
        std::string file;
        std::string error;
        EXPECT_FALSE(hall::enter(hallFolder(), 5000, 4, kNoon, "P", recordingOf(5000), &file, &error));
        EXPECT_NE(error.find("hall.txt"), std::string::npos) << error;
        EXPECT_FALSE(hall::rename(hallFolder(), "a.tvr", "Q", &error));
        EXPECT_EQ(special_files::record(outside), outsideBefore);
        EXPECT_TRUE(recordings().empty());
        EXPECT_EQ(fs::symlink_status(tablePath()).type(),
                  c.kind == Kind::Fifo ? fs::file_type::fifo : fs::file_type::symlink);
    }

    // A hall folder that is a link to one elsewhere is shown but never written in.
    fs::remove_all(hallFolder());
    fs::create_directories(fs::path(hallFolder()).parent_path());
    fs::create_directory_symlink(outside, hallFolder());
    fs::remove(outside + "/hall.txt");
    writeText(outside + "/hall.txt", good);
    const std::string outsideBefore = special_files::record(outside);
    EXPECT_TRUE(hall::read(hallFolder()).damaged);
    EXPECT_EQ(hall::read(hallFolder()).entries.size(), 1u);
    std::string file;
    std::string error;
    EXPECT_FALSE(hall::enter(hallFolder(), 5000, 4, kNoon, "P", recordingOf(5000), &file, &error));
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
    EXPECT_EQ(special_files::record(outside), outsideBefore);

    // A recording the table names that is a link plays nothing, and pushed out it takes only the link.
    fs::remove(hallFolder());
    fs::create_directories(hallFolder());
    const std::vector<unsigned char> seven = recordingOf(7);
    writeText(outside + "/kept.tvr", std::string(seven.begin(), seven.end()));
    fs::create_symlink(outside + "/kept.tvr", hallFolder() + "/20261225-120000-7.tvr");
    writeText(tablePath(), "# TORVAN hall of fame 1\n7\t0\t2026-12-25 12:00\t20261225-120000-7.tvr\tL\n");
    std::string path;
    EXPECT_FALSE(hall::recordingOfRank(1, hallFolder(), &path, &error));
    std::vector<unsigned char> bytes;
    EXPECT_FALSE(hall::readRecording(hallFolder(), "20261225-120000-7.tvr", 1 << 20, &bytes, &error));
    for (int i = 0; i < 10; ++i) enter(100 + i, "P", kNoon + i);
    EXPECT_FALSE(fs::exists(fs::symlink_status(hallFolder() + "/20261225-120000-7.tvr")));
    EXPECT_TRUE(fs::exists(outside + "/kept.tvr"));
}

TEST_F(HallTest, TheAccountNameIsTheFullNameOrTheLogin) {
    struct Case {
        Account account;
        std::vector<const char*> variables;
        std::string name;
    };
    const Account zoe{true, "Zo\xC3\xAB van Dam", "zoe"};
    for (const Case& c : {
             Case{zoe, {"logname", "user"}, "Zo\xC3\xAB van Dam"},
             Case{{true, "", "zoe"}, {"logname"}, "zoe"},
             // The full name is blank, or only control characters: the login stands in.
             Case{{true, "  \x01 ", "zoe"}, {"logname"}, "zoe"},
             Case{{true, "A\tB", "zoe"}, {}, "A B"},
             Case{{true, "", ""}, {"logname", "user"}, "logname"},
             // No account: the first login variable that is set and not blank.
             Case{{}, {"logname", "user"}, "logname"},
             Case{{}, {nullptr, "user"}, "user"},
             Case{{}, {"", " ", "user"}, "user"},
             Case{{}, {nullptr, nullptr}, ""},
         }) {
        SCOPED_TRACE(c.account.fullName + "/" + c.account.login);
        const std::string name = hall::accountName(c.account, c.variables);
        EXPECT_EQ(name, c.name);
    }
    // The one the game enters: this account's, read through the kit.
    EXPECT_EQ(hall::accountName(),
              hall::accountName(currentAccount(), {std::getenv("LOGNAME"), std::getenv("USER")}));
    EXPECT_FALSE(hall::accountName().empty());

    EXPECT_EQ(hall::cleanName("  \x01"
                              "A\x7F"
                              "B  "),
              "A B");
    EXPECT_EQ(hall::cleanName(std::string(50, 'x')).size(), 40u);
    // A character is never cut in two.
    EXPECT_EQ(hall::cleanName(std::string(39, 'x') + "\xC3\xAB"), std::string(39, 'x'));
}

TEST_F(HallTest, TheListingHasRankScoreLevelNameAndDate) {
    hall::Table table;
    table.entries = {{1234, 4, "2026-12-25 17:20", "a.tvr", "Zo\xC3\xAB"},
                     {80, 0, "2026-12-25 17:21", "b.tvr", "AL"}};
    EXPECT_EQ(hall::listing(table),
              "Rank  Score  Level  Name  Date\n"
              "   1   1234      4  Zo\xC3\xAB   2026-12-25 17:20\n"
              "   2     80      0  AL    2026-12-25 17:21\n");
}

// Games through the real window.
class HallWindowTest : public HallTest {
protected:
    void SetUp() override {
        HallTest::SetUp();
        writeSettings();
        ASSERT_TRUE(writeBmp(folder + "/title.bmp", solidPicture(420, 416, qRgb(128, 128, 128))));
    }

    // A game of level 0 given up with this score.
    void giveUpWith(int score) {
        enterLevel(0);
        setScore(score);
        tapKey(Qt::Key_Escape);
        ASSERT_EQ(view().phase(), PhaseEnding);
    }

    // A pel of what the window shows (client coordinates, origin lower left).
    QRgb shownPel(int x, int y) const {
        const QImage shown = window.grab().convertToFormat(QImage::Format_RGB32);
        return shown.pixel(x, shown.height() - 1 - y);
    }
    // The rows of the client the hall's box covers, counted down a column outside its text.
    int boxHeight() const {
        const QImage shown = window.grab().convertToFormat(QImage::Format_RGB32);
        int rows = 0;
        for (int y = 0; y < shown.height(); ++y) rows += shown.pixel(402, y) == qRgb(0, 0, 0) ? 1 : 0;
        return rows;
    }
    // The middle of game line `row` of a hall of `games` games (26 pels a line, three around).
    static int rowY(int games, int row) {
        const int height = (3 + games) * 26;
        const int top = (416 - height) / 2 + height;
        return top - (2 + row) * 26 - 13;
    }
    // White pels in the text of a game's line, beside its highlight's edges.
    int whitePels(int games, int row) const {
        const QImage shown = window.grab().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = rowY(games, row) - 11; y < rowY(games, row) + 11; ++y)
            for (int x = 24; x < 396; ++x)
                count += shown.pixel(x, shown.height() - 1 - y) == qRgb(255, 255, 255) ? 1 : 0;
        return count;
    }
    bool highlighted(int games, int row) const {
        return shownPel(21, rowY(games, row)) == qRgb(255, 255, 255);
    }

    // A stand-in for the replay program that notes its arguments.
    std::string replayArguments() {
        const std::string args = folder + "/replay.args";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(args + ".done") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::string text = fileText(args);
        fs::remove(args);
        fs::remove(args + ".done");
        return text;
    }
    // A stand-in replay that stays until it is ended (or, with exitCode, ends at once so): it
    // notes its pid in replay.pid-N, N counting the replays started.
    void useLingeringReplayProgram(int exitCode = -1) {
        const std::string script = folder + "/linger.sh";
        const std::string tail =
            exitCode < 0 ? "exec sleep 120\n" : "exit " + std::to_string(exitCode) + "\n";
        writeText(script, "#!/bin/sh\nn=$(ls '" + folder + "' | grep -c '^replay.pid-')\necho $$ > '" +
                              folder + "/replay.pid-'$n.tmp\nmv '" + folder + "/replay.pid-'$n.tmp '" +
                              folder + "/replay.pid-'$n\n" + tail);
        fs::permissions(script, fs::perms::owner_all);
        GameWindowSetup::hallScreen(*game).setReplayProgram(script);
    }
    // The pid the n-th replay noted, once it has (0 when none came within the deadline).
    int replayPid(int n) {
        const std::string path = folder + "/replay.pid-" + std::to_string(n);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(path) && std::chrono::steady_clock::now() < deadline) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::atoi(fileText(path).c_str());
    }
    // Whether a process is there at all: running, or ended and not waited for (a zombie).
    static bool processThere(int pid) { return pid > 0 && fs::exists("/proc/" + std::to_string(pid)); }
    // Pumps the window until the process is gone, or the deadline; whether it went.
    bool goneWhilePumping(int pid) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (processThere(pid) && std::chrono::steady_clock::now() < deadline) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !processThere(pid);
    }
    // The hall's last line, under its games, as shown.
    QImage lastLine(int games) const {
        const QImage shown = window.grab().convertToFormat(QImage::Format_RGB32);
        return shown.copy(24, shown.height() - 1 - (rowY(games, games) + 11), 372, 22);
    }

    void useNotingReplayProgram() {
        const std::string script = folder + "/replay.sh";
        writeText(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + folder + "/replay.args'\ntouch '" +
                              folder + "/replay.args.done'\n");
        fs::permissions(script, fs::perms::owner_all);
        GameWindowSetup::hallScreen(*game).setReplayProgram(script);
    }
};

TEST_F(HallWindowTest, AFinishedGameEntersWithItsRecordingAndAReplayEntersNothing) {
    openGame();
    giveUpWith(345);
    const hall::Table table = hall::read(hallFolder());
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(table.entries[0].score, 345);
    EXPECT_EQ(table.entries[0].level, 0);
    EXPECT_EQ(table.entries[0].name, hall::accountName());
    EXPECT_EQ(fileBytes(hallFolder() + "/" + table.entries[0].file), fileBytes(replayFolder() + "/last.tvr"));
    // A game as played, which its replay can follow to the end.
    tapKey(Qt::Key_Return);
    enterLevel(0);
    tapKey(Qt::Key_Escape);
    closeGame();
    ASSERT_EQ(scores(), (std::vector<int>{345, 0}));

    // Watching it, by its rank, writes neither the table nor a recording.
    const std::string before = fileText(tablePath());
    openGame("2");
    holdReplayClock();
    stepReplayToEnd();
    EXPECT_EQ(player().state(), ReplayPlayer::State::Finished) << player().stopMessage();
    EXPECT_EQ(view().phase(), PhaseEnding);
    closeGame();
    EXPECT_EQ(fileText(tablePath()), before);
    EXPECT_EQ(recordings().size(), 2u);
}

TEST_F(HallWindowTest, TheNameEnteredForTheHighScoreIsTheHallsName) {
    openGame();
    enterLevel(0);
    setScore(640);
    game->showEnding(true);
    ASSERT_TRUE(view().nameEntryActive());
    EXPECT_EQ(hall::read(hallFolder()).entries.at(0).name, hall::accountName());
    // The first arrow puts the cursor on A; Enter picks it; END (row 2, column 9) stores it.
    tapKey(Qt::Key_Right);
    tapKey(Qt::Key_Return);
    window.moveMouse(16 + 9 * 32 + 4, 320);
    window.click(16 + 9 * 32 + 4, 320);
    pump();
    ASSERT_FALSE(view().nameEntryActive());
    EXPECT_EQ(profileValue("hsperson"), "A");
    const hall::Table table = hall::read(hallFolder());
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(table.entries[0].name, "A");
    EXPECT_EQ(table.entries[0].score, 640);
}

TEST_F(HallWindowTest, HOnTheTitleShowsTheHallAndItsKeysPickAndPlay) {
    enter(300, "ANNA");
    enter(200, "BEN");
    enter(100, "CLEO");
    openGame();
    useNotingReplayProgram();
    const QImage title = windowPicture();
    EXPECT_EQ(boxHeight(), 0);

    tapKey(Qt::Key_H, "h");
    EXPECT_EQ(view().phase(), PhaseTitle);
    EXPECT_EQ(boxHeight(), 6 * 26);
    EXPECT_TRUE(highlighted(3, 0));
    EXPECT_FALSE(highlighted(3, 1));
    // Over the picture, not in it.
    EXPECT_TRUE(windowPicture() == title);

    tapKey(Qt::Key_Down);
    tapKey(Qt::Key_Down);
    tapKey(Qt::Key_Down);
    EXPECT_TRUE(highlighted(3, 2));
    tapKey(Qt::Key_Up);
    EXPECT_TRUE(highlighted(3, 1));
    EXPECT_FALSE(highlighted(3, 2));
    // Keys of the title and of play do nothing here.
    tapKey(Qt::Key_Space, " ");
    EXPECT_EQ(view().phase(), PhaseTitle);

    std::string path;
    std::string error;
    tapKey(Qt::Key_Return);
    ASSERT_TRUE(hall::recordingOfRank(2, hallFolder(), &path, &error));
    EXPECT_EQ(replayArguments(), "--replay\n" + path + "\n");
    EXPECT_EQ(view().phase(), PhaseTitle);
    EXPECT_EQ(boxHeight(), 6 * 26);

    // The mouse picks the line under it, a click plays it.
    window.moveMouse(100, rowY(3, 2));
    pump();
    EXPECT_TRUE(highlighted(3, 2));
    window.click(100, rowY(3, 0));
    pump();
    ASSERT_TRUE(hall::recordingOfRank(1, hallFolder(), &path, &error));
    EXPECT_EQ(replayArguments(), "--replay\n" + path + "\n");
    // A click beside the games starts nothing.
    window.click(100, 5);
    pump();
    EXPECT_EQ(view().phase(), PhaseTitle);

    // Esc and H go back to the title, which then starts a game as before.
    tapKey(Qt::Key_Escape);
    EXPECT_EQ(boxHeight(), 0);
    tapKey(Qt::Key_H, "H");
    EXPECT_EQ(boxHeight(), 6 * 26);
    tapKey(Qt::Key_H, "h");
    EXPECT_EQ(boxHeight(), 0);
    EXPECT_TRUE(window.grab().convertToFormat(QImage::Format_RGB32) ==
                windowPicture().convertToFormat(QImage::Format_RGB32));
    tapKey(Qt::Key_Return);
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    // Outside the title, h is what it was: the hall does not open.
    tapKey(Qt::Key_H, "h");
    EXPECT_EQ(boxHeight(), 0);
}

TEST_F(HallWindowTest, TheHallShowsWhatReadsAndPlaysOnlyWhatCan) {
    const std::string first = enter(300, "ANNA");
    enter(200, "BEN");
    enter(100, "CLEO");
    // The best game's recording is gone; a line of the table is damaged.
    fs::remove(hallFolder() + "/" + first);
    const std::string text = fileText(tablePath()) + "not a game\n";
    writeText(tablePath(), text);
    openGame();
    useNotingReplayProgram();
    tapKey(Qt::Key_H, "h");
    EXPECT_EQ(boxHeight(), 6 * 26);
    tapKey(Qt::Key_Return);
    tapKey(Qt::Key_Down);
    // The game that cannot play is written in grey, the others in white.
    EXPECT_EQ(whitePels(3, 0), 0);
    EXPECT_GT(whitePels(3, 2), 20);
    tapKey(Qt::Key_Return);
    std::string path;
    std::string error;
    ASSERT_TRUE(hall::recordingOfRank(2, hallFolder(), &path, &error));
    // Only the second game played: the first had nothing to play.
    EXPECT_EQ(replayArguments(), "--replay\n" + path + "\n");
    tapKey(Qt::Key_Escape);

    // A game that would enter leaves the damaged table as it is.
    giveUpWith(5000);
    EXPECT_EQ(fileText(tablePath()), text);
    EXPECT_EQ(recordings().size(), 2u);
}

// A game that cannot enter the hall: the player is told why, once a run.
TEST_F(HallWindowTest, AGameThatCannotEnterTheHallIsToldOnceWithWhy) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* why;
    };
    const Case cases[] = {
        {"a file where the folder would be",
         [this] {
             fs::create_directories(fs::path(hallFolder()).parent_path());
             writeText(hallFolder(), "x");
         },
         "is a file, not a folder"},
        {"a damaged table",
         [this] {
             fs::create_directories(hallFolder());
             writeText(tablePath(), "# TORVAN hall of fame 1\n1\t0\t2026-12-24 10:00\ta.tvr\tA\nbroken\n");
         },
         "line 3 is not a game"},
        {"a linked table",
         [this] {
             fs::create_directories(hallFolder());
             writeText(folder + "/elsewhere.txt", "");
             fs::create_symlink(folder + "/elsewhere.txt", tablePath());
         },
         "symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(fs::path(hallFolder()).parent_path());
        c.make();
        openGame();
        auto told = [this] {
            std::vector<platform_test::ShownBox> boxes;
            for (const auto& box : window.boxes())
                if (box.text.find("hall of fame") != std::string::npos) boxes.push_back(box);
            return boxes;
        };
        giveUpWith(345);
        ASSERT_EQ(told().size(), 1u);
        EXPECT_EQ(told()[0].text.find("This game could not enter the hall of fame: "), 0u) << told()[0].text;
        EXPECT_NE(told()[0].text.find(c.why), std::string::npos) << told()[0].text;
        EXPECT_NE(told()[0].text.find("The game goes on without it."), std::string::npos);
        EXPECT_EQ(told()[0].style, MB_OK | MB_WARNING);
        // The next game of the run is not kept either, and says nothing more.
        tapKey(Qt::Key_Return);
        giveUpWith(400);
        EXPECT_EQ(told().size(), 1u);
        closeGame();
    }
}

TEST_F(HallWindowTest, OneReplayAtATimeItClosesWithTheWindowAndNoneStaysAZombie) {
    enter(300, "ANNA");
    enter(200, "BEN");
    openGame();
    useLingeringReplayProgram();
    tapKey(Qt::Key_H, "h");
    tapKey(Qt::Key_Return);
    const int first = replayPid(0);
    ASSERT_TRUE(processThere(first));
    // Another game: the first replay is ended and waited for, the new one shows.
    tapKey(Qt::Key_Down);
    tapKey(Qt::Key_Return);
    const int second = replayPid(1);
    ASSERT_TRUE(processThere(second));
    EXPECT_FALSE(processThere(first));
    // The same game again: one replay still.
    tapKey(Qt::Key_Return);
    const int third = replayPid(2);
    ASSERT_TRUE(processThere(third));
    EXPECT_FALSE(processThere(second));
    // Closing the game's window ends it.
    closeGame();
    EXPECT_FALSE(processThere(third));

    // A replay that ends by itself is waited for while the window stays on the hall.
    openGame();
    useLingeringReplayProgram(0);
    tapKey(Qt::Key_H, "h");
    tapKey(Qt::Key_Return);
    const int ended = replayPid(3);
    ASSERT_GT(ended, 0);
    EXPECT_TRUE(goneWhilePumping(ended));
    // It played: the row stays playable.
    EXPECT_GT(whitePels(2, 0), 20);
}

// A game whose replay cannot start: its recording went or changed after the hall was read, the
// program does not start, or it stops at once. The hall greys the row and says why.
TEST_F(HallWindowTest, AReplayThatCannotStartIsSaidOnTheHallAndItsRowGreyed) {
    struct Case {
        const char* what;
        std::function<void(const std::string& file)> breakIt;
        int exitCode;  // of the stand-in replay; -1 lingers
        bool spawnFails;
    };
    const Case cases[] = {
        {"the recording removed", [this](const std::string& file) { fs::remove(hallFolder() + "/" + file); },
         -1, false},
        {"the recording damaged",
         [this](const std::string& file) { writeText(hallFolder() + "/" + file, "TORVANRP"); }, -1, false},
        {"the program missing", [](const std::string&) {}, -1, true},
        {"the replay failing", [](const std::string&) {}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(hallFolder());
        const std::string best = enter(300, "ANNA");
        enter(200, "BEN");
        openGame();
        useLingeringReplayProgram(c.exitCode);
        if (c.spawnFails) GameWindowSetup::hallScreen(*game).setReplayProgram(folder + "/no-such-program");
        tapKey(Qt::Key_H, "h");
        const QImage keysLine = lastLine(2);
        ASSERT_GT(whitePels(2, 0), 20);
        c.breakIt(best);
        tapKey(Qt::Key_Return);
        if (c.exitCode > 0) {
            EXPECT_TRUE(goneWhilePumping(replayPid(0)));
        }
        pump();
        EXPECT_FALSE(lastLine(2) == keysLine) << "the hall says nothing";
        // Picked no more, the row shows grey.
        tapKey(Qt::Key_Down);
        EXPECT_EQ(whitePels(2, 0), 0) << "the row is not greyed";
        // The other game still plays, and the hall's line is its keys again.
        if (c.spawnFails) useLingeringReplayProgram();
        tapKey(Qt::Key_Return);
        pump();
        EXPECT_GT(whitePels(2, 1), 20);
        if (c.exitCode <= 0) {
            EXPECT_TRUE(lastLine(2) == keysLine);
        }
        closeGame();
        for (const auto& item : fs::directory_iterator(folder))
            if (item.path().filename().string().starts_with("replay.pid-")) fs::remove(item.path());
    }
}

TEST_F(HallWindowTest, AnEmptyHallSaysSo) {
    openGame();
    tapKey(Qt::Key_H, "h");
    EXPECT_EQ(platform_test::clientOverlayText(window.client()),
              "Hall of Fame\n\nNo game kept yet\nEnter plays, S shares, Esc returns");
    EXPECT_EQ(platform_test::clientOverlayHighlight(window.client()), -1);
    EXPECT_EQ(boxHeight(), 4 * 26);
    // The line stands where a first game would, written in white; nothing is highlighted.
    EXPECT_GT(whitePels(1, 0), 20);
    EXPECT_FALSE(highlighted(1, 0));
    tapKey(Qt::Key_Return);
    EXPECT_EQ(view().phase(), PhaseTitle);
    // File, New starts a game from the hall and takes it away.
    command(1);
    EXPECT_EQ(view().phase(), PhaseLevelIntro);
    EXPECT_EQ(boxHeight(), 0);
    EXPECT_EQ(platform_test::clientOverlayText(window.client()), "");
}

// The hall's own state, driven directly over the game's client: which line a position is, what
// a pick may reach, and the replay's command line, which names the data folder it was given.
TEST_F(HallWindowTest, TheHallScreenPicksOnlyItsGamesAndPlaysWithItsDataFolder) {
    enter(300, "ANNA");
    enter(200, "BEN");
    openGame();
    HallScreen screen(folder + "/a set");
    useNotingReplayProgram();
    screen.setReplayProgram(folder + "/replay.sh");
    EXPECT_FALSE(screen.shown());
    screen.close();
    screen.open(window.anchor(), window.client(), hallFolder());
    ASSERT_TRUE(screen.shown());
    EXPECT_EQ(platform_test::clientOverlayHighlight(window.client()), 2);
    EXPECT_NE(platform_test::clientOverlayText(window.client()).find("2.\t200\t1\tBEN\t"), std::string::npos);

    // Lines by position: each game's 26 pels, none above, below or beside them.
    struct Case {
        int x, y, row;
    };
    for (const Case& c : {Case{100, rowY(2, 0), 0}, Case{100, rowY(2, 1), 1}, Case{100, rowY(2, 0) + 12, 0},
                          Case{100, rowY(2, 0) + 13, -1}, Case{100, rowY(2, 1) - 13, 1},
                          Case{100, rowY(2, 1) - 14, -1}, Case{16, rowY(2, 1), 1}, Case{15, rowY(2, 1), -1},
                          Case{403, rowY(2, 1), 1}, Case{404, rowY(2, 1), -1}})
        EXPECT_EQ(screen.rowAt(c.x, c.y), c.row) << c.x << ", " << c.y;

    // Picks stay among the games; a key's release and keys of no row do nothing.
    for (int row : {1, 2, -1}) screen.pick(row);
    EXPECT_EQ(screen.picked(), 1);
    EXPECT_EQ(platform_test::clientOverlayHighlight(window.client()), 3);
    screen.key(true, 0, VK_UP);
    screen.key(false, 'x', 0);
    EXPECT_EQ(screen.picked(), 1);
    screen.key(false, 0, VK_UP);
    EXPECT_EQ(screen.picked(), 0);

    std::string path;
    std::string error;
    ASSERT_TRUE(hall::recordingOfRank(1, hallFolder(), &path, &error));
    screen.key(false, 0, VK_NEWLINE);
    EXPECT_EQ(replayArguments(), folder + "/a set\n--replay\n" + path + "\n");
    EXPECT_TRUE(screen.shown());
    screen.key(false, 'h', 0);
    EXPECT_FALSE(screen.shown());
    EXPECT_EQ(platform_test::clientOverlayText(window.client()), "");
}

}  // namespace
}  // namespace game_test
