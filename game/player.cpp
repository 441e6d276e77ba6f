// SPDX-License-Identifier: MIT
#include "game/player.h"

#include <cstdio>
#include <string>
#include <vector>

#include "game/game_window.h"
#include "game/hall.h"
#include "game/keys.h"
#include "game/shown_text.h"
#include "platform/datafile.h"
#include "platform/trace.h"
#include "platform/win.h"
#include "resources/menu_ids.h"

namespace {

// Upper bound on the steps of one fast forward, which all run inside the handling of a single key
// press.
constexpr int kFastForwardTicks = 250;
// With the ball already low, a fast forward still plays this much (four steps a tick: the 100
// steps of the fast-forward key in play).
constexpr int kFastForwardLowTicks = 25;

// Of the recorded commands only New is replayed, judged by the id as it is sent: the others open
// a box or help, or write the profile.
bool replayedCommand(USHORT id) {
    return id == MenuNew;
}

// The watcher's own About, help, zoom and Quit; the Sound items and the Options menu's switches
// and sets would write the profile or leave the replay.
bool viewerCommand(USHORT id) {
    // New is missing on purpose: a live one would start a second game, which checkEnd takes for a
    // divergence.
    return id == MenuAbout || id == MenuHelpGeneral || id == MenuHelpIndex || id == MenuHelpForHelp ||
           id == MenuQuit || id == MenuLarger || id == MenuSmaller || id == MenuFullScreen;
}

}  // namespace

// Only the two kept recordings are mapped into the replays folder: "best" becomes "best.tvr"
// there. A place such as "3" comes back unchanged, and load has to resolve it.
std::string ReplayPlayer::pathFor(const std::string& name) {
    const hall::RankKind kind = hall::rankOf(name).kind;
    if (kind == hall::RankKind::Best || kind == hall::RankKind::Last)
        return userDataFolder("replays") + "/" + name + ".tvr";
    return name;
}

// Turns the name into a path, reads the file and hands the bytes to the other overload. Every
// failure writes *error, so it must not be null. With 10 places, "10" is a place, "11" is refused
// as a rank, and "./11" passes the digit check because of its other characters.
bool ReplayPlayer::load(const std::string& name, std::string* error) {
    std::string path = pathFor(name);
    const hall::Rank rank = hall::rankOf(name);
    // A bare number is a rank, as ./11 is the file.
    if (rank.kind == hall::RankKind::None && !name.empty() &&
        name.find_first_not_of("0123456789") == std::string::npos) {
        *error = "the hall of fame has the ranks 1 to " + std::to_string(hall::places) + ", and " + name +
                 " is none of them (./" + name + " names a file of that name)";
        return false;
    }
    // For a place, pathFor gave back just the number, so the path is replaced here before the file
    // is read.
    if (rank.kind == hall::RankKind::Place && !hall::recordingOfRank(rank.place, {}, &path, error))
        return false;
    std::vector<unsigned char> bytes;
    std::string problem;
    // Too large a file is recognised by the wording of the problem text. If readWholeFile's
    // message changes, this test has to change with it, or the user gets the raw text.
    if (!readWholeFile(path, replay::maxFileSize, &bytes, &problem)) {
        *error = problem.find(" is larger than ") != std::string::npos
                     ? replay::describe(replay::ReadResult::TooLarge, path, 0)
                     : problem + ".";
        return false;
    }
    // The path is passed as the name, so the title and the messages show the file that was really
    // opened.
    return load(bytes, path, error);
}

// The bytes are checked before a member changes, so a refused recording leaves the player as it
// was. The ticks, counters and state_ are not reset here, and begin wants Idle: one player plays
// one recording through.
bool ReplayPlayer::load(const std::vector<unsigned char>& bytes, const std::string& name,
                        std::string* error) {
    int version = 0;
    const replay::ReadResult result = replay::checkPlayable(bytes, &version);
    if (result != replay::ReadResult::Ok) {
        *error = replay::describe(result, name, version);
        return false;
    }
    // The reader is opened on the member, not on the argument, because records are still read from
    // it long after this call.
    bytes_ = bytes;
    reader_.open(bytes_, &version);
    havePending_ = false;
    name_ = name;
    loaded_ = true;
    return true;
}

// Does nothing without a recording or when called again. The game itself is not started here: the
// first clock message does that through step.
void ReplayPlayer::begin() {
    if (!loaded_ || state_ != State::Idle) return;
    state_ = State::Playing;
    showBanner();
    // A verification waits only for the window to be made.
    WinStartTimer(game_.anchorBlock, game_.clientWindow, clockTimerId,
                  verifying_ ? 0 : layout::tickMilliseconds);
}

// While feed is sending, everything passes. Otherwise the message is live: it steers the replay,
// is dropped with a null result, or, like painting, goes on to the window as usual.
bool ReplayPlayer::admit(ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT* result) {
    if (feeding_) return true;
    *result = nullptr;
    switch (msg) {
        case WM_TIMER:
            // startNewGame also starts the game's own timer, and its live messages end here. The
            // game therefore moves only by the timer messages that step feeds it.
            if (SHORT1FROMMP(mp1) != clockTimerId) return false;
            if (verifying_) {
                // The whole recording runs within this one message. A further clock message finds
                // the state no longer Playing and does nothing.
                playToTheEnd();
            } else {
                step();
            }
            return false;
        case WM_CHAR: {
            // Releases are ignored, so a key acts once, on its press.
            if ((SHORT1FROMMP(mp1) & KC_KEYUP) != 0) return false;
            // The watcher's own zoom and full screen act; a replay stores nothing.
            const ZoomStep zoom =
                GameWindow::zoomStepOf(SHORT1FROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
            if (zoom != ZoomStep::None) {
                game_.zoom(zoom, false);
                return false;
            }
            const KeyRow* row = matchKey(replayKeys(), SHORT2FROMMP(mp2), SHORT1FROMMP(mp2), false);
            if (row == nullptr) return false;
            if (row->action == KeyAction::StopReplay) {
                // Posted, not sent: the window closes only after this key has been dealt with.
                WinPostMsg(game_.clientWindow, WM_CLOSE, nullptr, nullptr);
            } else if (row->action == KeyAction::PauseReplay) {
                togglePause();
            } else if (row->action == KeyAction::FastForwardReplay) {
                fastForward();
            } else if (row->action == KeyAction::CloseEndedReplay &&
                       (state_ == State::Finished || state_ == State::Stopped)) {
                WinPostMsg(game_.clientWindow, WM_CLOSE, nullptr, nullptr);
            }
            return false;
        }
        case WM_COMMAND:
            return viewerCommand(SHORT1FROMMP(mp1));
        // Live focus changes are held back with the mouse, since a pause for lost focus must come
        // from the recording, through pauseHandler.
        case WM_SETFOCUS:
        case WM_MOUSEMOVE:
        case WM_BUTTON1DOWN:
        case WM_BUTTON1UP:
        case WM_BUTTON1DBLCLK:
        case WM_BUTTON2DOWN:
        case WM_BUTTON2UP:
        case WM_BUTTON2DBLCLK:
        case WM_BUTTON3DOWN:
        case WM_BUTTON3UP:
        case WM_BUTTON3DBLCLK:
            return false;
        default:
            return true;
    }
}

// WinSendMsg returns after the window has handled the message, so the flags cover just that
// dispatch. Anything the game posts meanwhile arrives later and counts as live. Calls must not
// nest: the inner one would clear both flags for the outer.
void ReplayPlayer::feed(ULONG msg, MPARAM mp1, MPARAM mp2, bool keyDown) {
    feeding_ = true;
    feedingKeyDown_ = keyDown;
    WinSendMsg(game_.clientWindow, msg, mp1, mp2);
    feeding_ = false;
    feedingKeyDown_ = false;
}

// The first step starts the game and stays at tick 0, so records of tick 0 play right after the
// start. Each later step counts one tick, feeds the timer message and then plays that tick's
// records: after 251 steps ticks_ is 250.
void ReplayPlayer::step() {
    if (state_ != State::Playing) return;
    if (!started_) {
        started_ = true;
        // The recording starts with its game.
        game_.startNewGame();
    } else {
        ++ticks_;
        feed(WM_TIMER, MPFROMSHORT(1), nullptr, false);
    }
    playRecordsOfThisTick();
    // Last, so that an ending brought about by the timer message or by a record is judged in the
    // same step.
    checkEnd();
}

// Gives the same record again until playRecordsOfThisTick clears havePending_, so checkEnd can
// look ahead without losing one.
bool ReplayPlayer::peek() {
    // The file was read whole when it was loaded: no record fails now.
    if (!havePending_) havePending_ = reader_.next(&pending_);
    return havePending_;
}

void ReplayPlayer::playToTheEnd() {
    // The file's checkpoints bound its ticks.
    while (state_ == State::Playing) step();
}

void ReplayPlayer::playRecordsOfThisTick() {
    // Records are taken in file order up to the first one of another tick. A failed checkpoint
    // ends the loop through state_, and an ending leaves the remaining records unread for checkEnd
    // to report.
    while (state_ == State::Playing && !endingSeen_ && peek() && pending_.tick == ticks_) {
        const replay::Record record = pending_;
        // Marked as taken before it is played; the copy stays valid when the next peek fills
        // pending_ again.
        havePending_ = false;
        switch (record.kind) {
            case replay::RecordKind::Key:
                feed(WM_CHAR, MPFROMLONG(record.mp1), MPFROMLONG(record.mp2), record.keyDown);
                break;
            case replay::RecordKind::Button:
                feed(WM_BUTTON1DOWN, MPFROMLONG(record.mp1), nullptr, false);
                break;
            case replay::RecordKind::DoubleClick:
                feed(WM_BUTTON1DBLCLK, MPFROMLONG(record.mp1), nullptr, false);
                break;
            case replay::RecordKind::Command:
                // A command that is not replayed is still used up, so it does not hold back the
                // records behind it.
                if (replayedCommand(static_cast<USHORT>(record.mp1)))
                    feed(WM_COMMAND, MPFROMSHORT(static_cast<USHORT>(record.mp1)),
                         MPFROM2SHORT(CMDSRC_MENU, FALSE), false);
                break;
            case replay::RecordKind::Pause:
                if (pauseHandler) pauseHandler(record.mp1 != 0);
                break;
            case replay::RecordKind::Checkpoint: {
                // Counted before the comparison, so the first checkpoint is 1 and a
                // failedCheckpoint_ of 0 can mean none.
                ++checkpointsPassed_;
                if (!matches(record.state)) {
                    failedCheckpoint_ = checkpointsPassed_;
                    failedTick_ = record.tick;
                    stop(name_ + " diverged from this game at checkpoint " +
                         std::to_string(checkpointsPassed_) + " (tick " + std::to_string(record.tick) +
                         "): it was recorded by a build that plays differently. The replay stopped there.");
                }
                break;
            }
        }
    }
}

bool ReplayPlayer::matches(const replay::GameState& recorded) const {
    replay::GameState now = game_.replayState();
    // Before a level starts, the ball and the paddle stand where the game before this one left
    // them, in the window it was played in: only the level and the score belong to this game.
    if (game_.inspect().phase() != PhasePlaying) {
        // Taking over the recorded values makes these four fields equal whatever they were, and
        // the comparison decides on the rest.
        now.ballX = recorded.ballX;
        now.ballY = recorded.ballY;
        now.paddleX = recorded.paddleX;
        now.paddleY = recorded.paddleY;
    }
    return now == recorded;
}

// Gives the verdict after each step. An ended game finishes the replay if it agrees with the
// recording in everything; a second game, or a recording that runs out first, stops it. The ending
// is looked at first, so a new game begun after it is not taken for the fault.
void ReplayPlayer::checkEnd() {
    if (state_ != State::Playing) return;
    const replay::Ending& e = reader_.ending();
    const bool recordsLeft = peek();
    if (endingSeen_) {
        // Each way the game's end differs from the recording's, named.
        std::vector<std::string> differences;
        if (ticks_ != e.ticks)
            differences.push_back("where the recording ended at tick " + std::to_string(e.ticks));
        if (game_.inspect().score() != e.score)
            differences.push_back("with " + std::to_string(game_.inspect().score()) +
                                  " points where the recording has " + std::to_string(e.score));
        if (game_.inspect().levelIndex() != e.level)
            differences.push_back("in level " + std::to_string(game_.inspect().levelIndex()) +
                                  " where the recording's game ended in " + std::to_string(e.level));
        if (endingChecked_ != e.checkedHighScore)
            differences.push_back(
                endingChecked_ ? "with the high score checked where the recording's game was given up"
                               : "given up where the recording's game ended with the high score checked");
        if (recordsLeft) differences.push_back("with records of the recording left after its end");
        if (!differences.empty()) {
            std::string why =
                name_ + " diverged from this game at tick " + std::to_string(ticks_) + ": the game ended";
            // Joins the parts as a sentence: three differences give "A, B and C", two give "A and
            // B".
            for (std::size_t i = 0; i < differences.size(); ++i)
                why += (i == 0 ? " " : i + 1 == differences.size() ? " and " : ", ") + differences[i];
            stop(why + ". The replay stopped there.");
        } else {
            finish();
        }
    } else if (gamesStarted_ > 1) {
        stop(name_ + " diverged from this game at tick " + std::to_string(ticks_) +
             ": a new game started. The replay stopped there.");
    } else if (!recordsLeft && ticks_ >= e.ticks) {
        // Reached only when no ending was reported, so at the recording's last tick the game
        // should have been over.
        stop(name_ + " diverged from this game at its end (tick " + std::to_string(e.ticks) +
             "): the game goes on where the recording ended. The replay stopped there.");
    }
}

void ReplayPlayer::gameStarted() {
    ++gamesStarted_;
}

// Only notes the ending, and the first report counts. The verdict waits for checkEnd, when the
// message being played is done with.
void ReplayPlayer::endingReached(bool checkedHighScore) {
    if (endingSeen_) return;
    endingSeen_ = true;
    endingChecked_ = checkedHighScore;
}

// Stops the replay's clock and leaves the game's own pause alone, since that belongs to the
// recording. In the other states only the title and label are written again.
void ReplayPlayer::togglePause() {
    if (state_ == State::Playing) {
        state_ = State::Paused;
        WinStopTimer(game_.anchorBlock, game_.clientWindow, clockTimerId);
    } else if (state_ == State::Paused) {
        state_ = State::Playing;
        WinStartTimer(game_.anchorBlock, game_.clientWindow, clockTimerId, layout::tickMilliseconds);
    }
    showBanner();
}

// The limit is an integer division: a fieldHeight of 1003 gives 250. A ball with no vertical speed
// counts as low too.
bool ReplayPlayer::ballLow() const {
    const Playfield& field = game_.inspect().playfield();
    return game_.inspect().phase() == PhasePlaying && field.ball.y <= field.fieldHeight / 4 &&
           field.ball.vy <= 0;
}

void ReplayPlayer::fastForward() {
    if (state_ != State::Playing) return;
    const int phase = game_.inspect().phase();
    const int atLeast = ballLow() ? kFastForwardLowTicks : 1;
    // A change of phase ends the run, so the watcher sees the new screen.
    for (int i = 1; i <= kFastForwardTicks && state_ == State::Playing && game_.inspect().phase() == phase;
         ++i) {
        step();
        // With the ball low at the start, steps 1 to 24 ignore it and step 25 is the first that
        // may end the run; otherwise step 1 may.
        if (i >= atLeast && ballLow()) break;
    }
}

// The state is set and the clock stopped before the box opens, because a message box keeps
// dispatching messages while it is up. A verification shows no box and leaves the reason to
// summary.
void ReplayPlayer::stop(const std::string& why) {
    state_ = State::Stopped;
    stopMessage_ = why;
    WinStopTimer(game_.anchorBlock, game_.clientWindow, clockTimerId);
    showBanner();
    if (verifying_) {
        WinPostMsg(game_.clientWindow, WM_CLOSE, nullptr, nullptr);
        return;
    }
    std::fprintf(stderr, "torvan: %s\n", shownText(why).c_str());
    WinMessageBox(HWND_DESKTOP, game_.clientWindow, why.c_str(), "TORVAN", 0, MB_OK | MB_ERROR);
}

void ReplayPlayer::finish() {
    state_ = State::Finished;
    WinStopTimer(game_.anchorBlock, game_.clientWindow, clockTimerId);
    showBanner();
    trace("replay finished\n");
    // In a watched replay the window stays open on the last picture until the watcher closes it.
    if (verifying_) WinPostMsg(game_.clientWindow, WM_CLOSE, nullptr, nullptr);
}

std::string ReplayPlayer::summary() const {
    std::string line = name_ + ": level " + std::to_string(game_.inspect().levelIndex()) + ", score " +
                       std::to_string(game_.inspect().score()) + ", " + std::to_string(ticks_) + " ticks";
    switch (state_) {
        case State::Finished:
            // The count can stand for all of them, as the first mismatch would have led to
            // Stopped.
            return line + "; all " + std::to_string(checkpointsPassed_) + " checkpoints matched";
        case State::Stopped:
            return line + "; " + stopMessage_;
        default:
            return line + "; the replay did not run to its end";
    }
}

std::string ReplayPlayer::banner() const {
    std::string text = std::string(appWindowTitle) + " \xE2\x80\x94 REPLAY of " + name_;
    switch (state_) {
        case State::Paused:
            return text + " (paused: P goes on, Esc stops)";
        case State::Finished:
            return text + " (finished: Esc closes)";
        case State::Stopped:
            return text + " (stopped: it diverged)";
        default:
            return text + " (Esc stops, P pauses, S fast-forwards)";
    }
}

// Title and label are both derived from state_, so this has to follow each change of it.
void ReplayPlayer::showBanner() {
    WinSetWindowText(game_.frameWindow, banner().c_str());
    // A window manager may cut the title short: the picture says it too, above the panel, clear
    // of the play area.
    const RECTL corner = {layout::playAreaLeft + layout::playAreaWidth + 8, layout::screenHeight - 16,
                          layout::screenWidth - 4, layout::screenHeight - 2};
    // The rectangle is measured from the bottom left, so it lies at the top: from 16 to 2 pels
    // below the edge, 14 high.
    WinSetClientBadge(game_.clientWindow, &corner, badge().c_str());
}

std::string ReplayPlayer::badge() const {
    switch (state_) {
        case State::Paused:
            return "REPLAY: Paused";
        case State::Finished:
            return "REPLAY: the end";
        case State::Stopped:
            return "REPLAY: stopped";
        default:
            return "REPLAY";
    }
}
