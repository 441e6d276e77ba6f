// SPDX-License-Identifier: MIT
#include "game/hall_screen.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/keys.h"
#include "game/layout.h"
#include "game/replay_file.h"
#include "platform/datafile.h"
#include "platform/prf.h"
#include "platform/trace.h"
#include "platform/win.h"

namespace {

constexpr int kLineHeight = 26;
// The title, the column heading and the line of keys around the games.
constexpr int kLinesAroundGames = 3;

// The variable that tells a replay started here which process started it.
constexpr const char* kParentVariable = "TORVAN_HALL_PARENT";

// Why the recording cannot be played; empty when it can.
std::string unplayable(const std::string& folder, const std::string& file) {
    // Reads the whole recording each time and gives a short reason fit for the screen.
    std::vector<unsigned char> bytes;
    std::string problem;
    if (!hall::readRecording(folder, file, replay::maxFileSize, &bytes, &problem))
        return "its recording is gone";
    int version = 0;
    if (replay::checkPlayable(bytes, &version) != replay::ReadResult::Ok) return "its recording is damaged";
    return {};
}

bool playable(const std::string& folder, const std::string& file) {
    return unplayable(folder, file).empty();
}

}  // namespace

void HallScreen::open(HAB anchor, HWND client, const std::string& folder) {
    // Opening twice keeps the rows and the pick as they are.
    if (shown_) return;
    anchor_ = anchor;
    client_ = client;
    folder_ = folder;
    const hall::Table table = hall::read(folder_);
    rows_.clear();
    // This string hides the function of the same name, which is why the loop asks playable().
    std::string unplayable;
    for (const hall::Entry& game : table.entries) {
        Row row{game, playable(folder_, game.file)};
        if (!row.playable) unplayable += " " + game.file;
        rows_.push_back(std::move(row));
    }
    if (!unplayable.empty()) trace(("hall: recordings missing or unreadable:" + unplayable + "\n").c_str());
    // The pick and the note start afresh, but the share line is left alone: the outcome of a share
    // that ended while the hall was closed shows now.
    pick_ = 0;
    shown_ = true;
    note_.clear();
    draw();
}

// A replay or a share under way is not stopped. The window handles are kept, as watchReplay() and
// pollShare() still need them to stop their timers.
void HallScreen::close() {
    if (!shown_) return;
    shown_ = false;
    rows_.clear();
    WinSetClientOverlay(client_, nullptr, nullptr);
}

// Must match the lines draw() writes, since box() takes its height from here. An empty hall still
// uses one line for its message; ten games and a share line make 3 + 10 + 1 = 14 lines, 364 units
// high.
int HallScreen::lineCount() const {
    return kLinesAroundGames + std::max<int>(1, static_cast<int>(rows_.size())) +
           (shareLine_.empty() ? 0 : 1);
}

// Coordinates count upwards from the bottom, as in Presentation Manager, so the top is the bottom
// plus the height.
RECTL HallScreen::box() const {
    const int height = lineCount() * kLineHeight;
    const int bottom = (layout::screenHeight - height) / 2;
    return {layout::playAreaLeft, bottom, layout::screenWidth - layout::playAreaLeft, bottom + height};
}

void HallScreen::draw() const {
    std::string text = "Hall of Fame\n";
    ULONG unplayable = 0;
    if (rows_.empty()) {
        text += "\nNo game kept yet\n";
    } else {
        // Tabs part the columns. Names cannot break them, as parse() refuses a name with a tab in
        // it.
        text += "\tScore\tLevel\tName\tDate\n";
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const hall::Entry& e = rows_[i].game;
            // The day is enough here; --scores gives the time too.
            text += std::to_string(i + 1) + ".\t" + std::to_string(e.score) + "\t" + std::to_string(e.level) +
                    "\t" + e.name + "\t" + e.date.substr(0, 10) + "\n";
            // One bit for each line of the text: the title is 0 and the heading 1, so the first
            // game has bit 2 and the tenth bit 11.
            if (!rows_[i].playable) unplayable |= 1u << (2 + i);
        }
    }
    // A note takes the place of the line of keys, so the line count stays the same.
    text += note_.empty() ? "Enter plays, S shares, Esc returns" : note_;
    if (!shareLine_.empty()) text += "\n" + shareLine_;
    const RECTL area = box();
    const LONG highlighted = rows_.empty() ? -1 : 2 + pick_;
    WinSetClientOverlayTable(client_, &area, text.c_str(), highlighted, unplayable);
}

void HallScreen::key(bool release, USHORT character, USHORT virtualKey) {
    if (release) return;
    const KeyRow* row = matchKey(hallKeys(), virtualKey, character, false);
    if (row == nullptr) return;
    switch (row->action) {
        case KeyAction::CloseHall:
            close();
            break;
        case KeyAction::PickHallUp:
            pick(pick_ - 1);
            break;
        case KeyAction::PickHallDown:
            pick(pick_ + 1);
            break;
        case KeyAction::PlayHallRow:
            play(pick_);
            break;
        case KeyAction::ShareHallRow:
            share(pick_);
            break;
        default:
            break;
    }
}

int HallScreen::rowAt(int x, int y) const {
    const RECTL area = box();
    if (x < area.xLeft || x >= area.xRight || y < area.yBottom || y >= area.yTop) return -1;
    // Counted down from the top edge, which lies just outside the box. A point 60 below it gives
    // 59 / 26 = 2, less the title and the heading, so row 0; those two lines come out negative and
    // give -1.
    const int row = (area.yTop - 1 - y) / kLineHeight - 2;
    return row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
}

// Steps past either end are ignored, so the pick does not wrap round.
void HallScreen::pick(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || row == pick_) return;
    pick_ = row;
    draw();
}

// A replay takes its window over until Esc closes it, and writes nothing; a process of its own
// gives the player exactly that, and leaves this window on the hall to pick the next one. One at a
// time: Enter again ends the one shown and shows the game picked now, in front.
void HallScreen::play(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    const Row& chosen = rows_[static_cast<std::size_t>(row)];
    // The file may have gone or changed since the hall was read.
    const std::string why = chosen.playable ? unplayable(folder_, chosen.game.file) : "it cannot be played";
    if (!why.empty()) {
        refuse(row, why);
        return;
    }
    // Ended after the check, so picking a game that cannot be played leaves the replay now running
    // alone.
    replay_.end();
    // The replay plays with this window's pictures.
    std::vector<std::string> arguments{"torvan"};
    if (!dataFolder_.empty()) arguments.push_back(dataFolder_);
    arguments.insert(arguments.end(), {"--replay", folder_ + "/" + chosen.game.file});
    // The replay stands beside this window, so that the hall stays in sight.
    std::vector<std::string> variables;
    // When the window's place cannot be had, the variable is left out and the replay starts
    // without it.
    if (RECTL here{}; WinQueryWindowScreenRect(WinQueryWindow(client_, QW_PARENT), &here))
        variables.push_back(std::string(besideVariable) + "=" + std::to_string(here.xLeft) + " " +
                            std::to_string(here.yBottom) + " " + std::to_string(here.xRight) + " " +
                            std::to_string(here.yTop));
    std::string error;
    if (!replay_.start(replayProgram_, arguments, kParentVariable, platform_process::parentMark(), &error,
                       variables)) {
        trace(("hall: the replay of " + chosen.game.file + " did not start: " + error + "\n").c_str());
        refuse(row, "its replay did not start");
        return;
    }
    // Kept by file name, not by row: the hall may be closed and opened with other rows before the
    // replay ends.
    replayFile_ = chosen.game.file;
    if (!note_.empty()) {
        note_.clear();
        draw();
    }
    // Every quarter of a second, for watchReplay() to notice the end of the process.
    WinStartTimer(anchor_, client_, replayWatchTimerId, 250);
}

// The row must be in range; the callers see to that. The mark lasts until the hall is next opened.
void HallScreen::refuse(int row, const std::string& why) {
    Row& refused = rows_[static_cast<std::size_t>(row)];
    trace(("hall: " + refused.game.file + " cannot be played: " + why + "\n").c_str());
    refused.playable = false;
    note_ = "Game " + std::to_string(row + 1) + ": " + why;
    draw();
}

void HallScreen::watchReplay() {
    // While the replay runs the timer is left going; once it has ended, the timer stops before
    // anything else is decided.
    if (replay_.running()) return;
    WinStopTimer(anchor_, client_, replayWatchTimerId);
    // A replay that ended of itself with a failure could not play its game.
    if (replay_.exitCode() == 0 || !shown_) return;
    // The row is looked up again by its recording. If the game has left the table meanwhile,
    // nothing is marked.
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (rows_[row].game.file == replayFile_) refuse(static_cast<int>(row), "its replay did not start");
    }
}

void HallScreen::endReplay() {
    replay_.end();
    // With no client window there is no timer to stop.
    if (client_ != 0) WinStopTimer(anchor_, client_, replayWatchTimerId);
}

// The profile is read anew for each share, so a changed server counts from the next one.
std::string hallServerOf(HAB anchor, const char* profileName) {
    HINI profile = PrfOpenProfile(anchor, profileName);
    char server[512] = {};
    PrfQueryProfileString(profile, "torvan", "hall_server", "", server, sizeof server);
    PrfCloseProfile(profile);
    return server;
}

void HallScreen::share(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    // One share at a time: a second request while one is under way does nothing, not even change
    // the line shown.
    if (share_.busy()) return;
    const hall::Entry& game = rows_[static_cast<std::size_t>(row)].game;
    const std::string server = hallServerOf(anchor_, profileName_.c_str());
    std::vector<unsigned char> bytes;
    std::string problem;
    if (server.empty()) {
        shareLine_ = "No hall server: set hall_server in the profile";
        trace(("hall: " + hallclient::noServerLine() + "\n").c_str());
    } else if (!hall::readRecording(folder_, game.file, replay::maxFileSize, &bytes, &problem)) {
        shareLine_ = "Game " + std::to_string(row + 1) + " has no recording to share";
        trace(("hall: " + game.file + ": " + problem + "\n").c_str());
    } else {
        // The bytes are moved into the share, so they must not be used after this. The timer then
        // has pollShare() ask for the outcome ten times a second.
        share_.start(server, std::move(bytes), hallclient::shareName(game.name));
        shareLine_ = "Sharing game " + std::to_string(row + 1) + "...";
        WinStartTimer(anchor_, client_, shareTimerId, 100);
    }
    draw();
}

void HallScreen::pollShare() {
    // Holds nothing until the share is done, and the timer stays on for the next try.
    std::optional<hallclient::Outcome> outcome = share_.take();
    if (!outcome) return;
    WinStopTimer(anchor_, client_, shareTimerId);
    shareLine_ = outcome->brief;
    trace(("hall: " + outcome->line + "\n").c_str());
    // With the hall closed the line is kept but not drawn.
    if (shown_) draw();
}

// For the replay's process: it looks at the same variable play() sets when starting it, so that a
// replay ends along with the window it was started from.
void followHallParent() {
    platform_process::endWithParent(kParentVariable);
}
