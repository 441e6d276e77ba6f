// SPDX-License-Identifier: MIT
// The hall of fame shown over the title screen, and its replays.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/game_window.h"
#include "game/keys.h"
#include "game/replay_file.h"
#include "platform/datafile.h"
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

void GameWindow::openHall() {
    if (phase != PhaseTitle || hallShown_) return;
    hallFolder_ = recorder.hallFolder.empty() ? hall::defaultFolder() : recorder.hallFolder;
    const hall::Table table = hall::read(hallFolder_);
    hallRows_.clear();
    std::string unplayable;
    for (const hall::Entry& entry : table.entries) {
        HallRow row{entry, playable(hallFolder_, entry.file)};
        if (!row.playable) unplayable += " " + entry.file;
        hallRows_.push_back(std::move(row));
    }
    if (!unplayable.empty()) trace(("hall: recordings missing or unreadable:" + unplayable + "\n").c_str());
    hallPick_ = 0;
    hallShown_ = true;
    hallNote_.clear();
    drawHall();
}

void GameWindow::closeHall() {
    if (!hallShown_) return;
    hallShown_ = false;
    hallRows_.clear();
    WinSetClientOverlay(clientWindow, nullptr, nullptr);
}

int GameWindow::hallLineCount() const {
    return kLinesAroundGames + std::max<int>(1, static_cast<int>(hallRows_.size()));
}

RECTL GameWindow::hallBox() const {
    const int height = hallLineCount() * kLineHeight;
    const int bottom = (layout::screenHeight - height) / 2;
    return {layout::playAreaLeft, bottom, layout::screenWidth - layout::playAreaLeft, bottom + height};
}

void GameWindow::drawHall() {
    std::string text = "Hall of Fame\n";
    ULONG unplayable = 0;
    if (hallRows_.empty()) {
        text += "\nNo game kept yet\n";
    } else {
        text += "\tScore\tLevel\tName\tDate\n";
        for (std::size_t i = 0; i < hallRows_.size(); ++i) {
            const hall::Entry& e = hallRows_[i].entry;
            // The day is enough here; --scores gives the time too.
            text += std::to_string(i + 1) + ".\t" + std::to_string(e.score) + "\t" + std::to_string(e.level) +
                    "\t" + e.name + "\t" + e.date.substr(0, 10) + "\n";
            if (!hallRows_[i].playable) unplayable |= 1u << (2 + i);
        }
    }
    text += hallNote_.empty() ? "Enter plays \xE2\x80\x94 Esc returns" : hallNote_;
    const RECTL box = hallBox();
    const LONG highlighted = hallRows_.empty() ? -1 : 2 + hallPick_;
    WinSetClientOverlayTable(clientWindow, &box, text.c_str(), highlighted, unplayable);
}

int32_t GameWindow::hallKey(bool release, USHORT character, USHORT virtualKey) {
    if (release) return KeyTaken;
    const KeyRow* row = matchKey(hallKeys(), virtualKey, character, false);
    if (row != nullptr) actOnKey(*row, true);
    return KeyTaken;
}

int GameWindow::hallRowAt(int x, int y) const {
    const RECTL box = hallBox();
    if (x < box.xLeft || x >= box.xRight || y < box.yBottom || y >= box.yTop) return -1;
    const int row = (box.yTop - 1 - y) / kLineHeight - 2;
    return row >= 0 && row < static_cast<int>(hallRows_.size()) ? row : -1;
}

void GameWindow::pickHallRow(int row) {
    if (row < 0 || row >= static_cast<int>(hallRows_.size()) || row == hallPick_) return;
    hallPick_ = row;
    drawHall();
}

// A replay takes its window over until Esc closes it, and writes nothing; a process of its own
// gives the player exactly that, and leaves this window on the hall to pick the next one. One at a
// time: Enter again ends the one shown and shows the game picked now, in front.
void GameWindow::playHallRow(int row) {
    if (row < 0 || row >= static_cast<int>(hallRows_.size())) return;
    HallRow& picked = hallRows_[static_cast<std::size_t>(row)];
    // The file may have gone or changed since the hall was read.
    const std::string why =
        picked.playable ? unplayable(hallFolder_, picked.entry.file) : "it cannot be played";
    if (!why.empty()) {
        refuseHallRow(row, why);
        return;
    }
    replay_.end();
    std::vector<std::string> arguments{"torvan"};
    // The replay plays with this window's pictures.
    if (!dataFolder.empty()) arguments.push_back(dataFolder);
    arguments.insert(arguments.end(), {"--replay", hallFolder_ + "/" + picked.entry.file});
    std::string error;
    if (!replay_.start(replayProgram, arguments, kParentVariable, platform_process::parentMark(), &error)) {
        trace(("hall: the replay of " + picked.entry.file + " did not start: " + error + "\n").c_str());
        refuseHallRow(row, "its replay did not start");
        return;
    }
    replayFile_ = picked.entry.file;
    if (!hallNote_.empty()) {
        hallNote_.clear();
        drawHall();
    }
    WinStartTimer(anchorBlock, clientWindow, replayWatchTimerId, 250);
}

void GameWindow::refuseHallRow(int row, const std::string& why) {
    HallRow& refused = hallRows_[static_cast<std::size_t>(row)];
    trace(("hall: " + refused.entry.file + " cannot be played: " + why + "\n").c_str());
    refused.playable = false;
    hallNote_ = "Game " + std::to_string(row + 1) + ": " + why;
    drawHall();
}

void GameWindow::watchReplay() {
    if (replay_.running()) return;
    WinStopTimer(anchorBlock, clientWindow, replayWatchTimerId);
    // A replay that ended of itself with a failure could not play its game.
    if (replay_.exitCode() == 0 || !hallShown_) return;
    for (std::size_t row = 0; row < hallRows_.size(); ++row) {
        if (hallRows_[row].entry.file == replayFile_)
            refuseHallRow(static_cast<int>(row), "its replay did not start");
    }
}

void GameWindow::endReplay() {
    replay_.end();
    WinStopTimer(anchorBlock, clientWindow, replayWatchTimerId);
}

void followHallParent() {
    platform_process::endWithParent(kParentVariable);
}
