// SPDX-License-Identifier: MIT
// The hall of fame shown over the title screen, and its replays.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_window.h"
#include "game/keys.h"
#include "game/replay_file.h"
#include "platform/datafile.h"
#include "platform/trace.h"
#include "platform/win.h"

extern char** environ;

namespace {

constexpr int kLineHeight = 26;
// The title, the column heading and the line of keys around the games.
constexpr int kLinesAroundGames = 3;

bool playable(const std::string& folder, const std::string& file) {
    std::vector<unsigned char> bytes;
    std::string problem;
    if (!hall::readRecording(folder, file, replay::maxFileSize, &bytes, &problem)) return false;
    replay::Recording recording;
    int version = 0;
    return replay::decode(bytes, &recording, &version) == replay::ReadResult::Ok;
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
    text += "Enter plays \xE2\x80\x94 Esc returns";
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
// gives the player exactly that, and leaves this window on the hall to pick the next one.
void GameWindow::playHallRow(int row) {
    if (row < 0 || row >= static_cast<int>(hallRows_.size())) return;
    const hall::Entry& entry = hallRows_[static_cast<std::size_t>(row)].entry;
    if (!hallRows_[static_cast<std::size_t>(row)].playable) {
        trace(("hall: " + entry.file + " cannot be played\n").c_str());
        return;
    }
    // Replays that have ended are waited for here, so none lingers.
    std::erase_if(replayChildren_, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
    std::string path = hallFolder_ + "/" + entry.file;
    std::string option = "--replay";
    std::string program = "torvan";
    // The replay plays with this window's pictures.
    std::string folder = dataFolder;
    std::vector<char*> arguments{program.data()};
    if (!folder.empty()) arguments.push_back(folder.data());
    arguments.insert(arguments.end(), {option.data(), path.data(), nullptr});
    // The replay stands beside this window, so that the hall stays in sight.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (!std::string_view(*variable).starts_with(std::string(besideVariable) + "="))
            variables.emplace_back(*variable);
    if (RECTL here{}; WinQueryWindowScreenRect(frameWindow, &here))
        variables.push_back(std::string(besideVariable) + "=" + std::to_string(here.xLeft) + " " +
                            std::to_string(here.yBottom) + " " + std::to_string(here.xRight) + " " +
                            std::to_string(here.yTop));
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    pid_t child = 0;
    const int failed =
        posix_spawn(&child, replayProgram.c_str(), nullptr, nullptr, arguments.data(), environment.data());
    if (failed != 0) {
        trace(("hall: the replay of " + entry.file + " did not start: " + std::strerror(failed) + "\n")
                  .c_str());
        return;
    }
    replayChildren_.push_back(child);
}
