// SPDX-License-Identifier: MIT
#include "shell/share_command.h"

#include <cstdio>
#include <vector>

#include "game/game_window.h"
#include "game/hall.h"
#include "game/player.h"
#include "game/replay_file.h"
#include "platform/datafile.h"
#include "platform/hall_client.h"

// Turns name into a recording's path, reads and checks the file, and only then sends its bytes to
// the server with the holder's name. Each failure before the sending prints one line to stderr and
// returns 2, so nothing has gone out by then.
int shareCommand(const GameWindow& game, const std::string& name, const std::string& to) {
    std::string path = ReplayPlayer::pathFor(name);
    std::string error;
    // A hall game goes with the name it has there; any other with the player's.
    std::string holder = hall::accountName();
    if (const hall::Rank rank = hall::rankOf(name); rank.kind == hall::RankKind::Place) {
        if (!hall::recordingOfRank(rank.place, {}, &path, &error)) {
            std::fprintf(stderr, "torvan: %s\n", error.c_str());
            return 2;
        }
        const hall::Table table = hall::read(hall::defaultFolder());
        // Places count from 1, so place 3 reads entries[2]; when the table is shorter than the
        // place, holder stays the account name.
        if (rank.place <= static_cast<int>(table.entries.size())) holder = table.entries[rank.place - 1].name;
    }
    std::vector<unsigned char> bytes;
    std::string problem;
    // A file over the size limit is told from other read failures by the wording of problem, so
    // that text and this search must change together.
    if (!readWholeFile(path, replay::maxFileSize, &bytes, &problem)) {
        std::fprintf(stderr, "torvan: %s\n",
                     problem.find(" is larger than ") != std::string::npos
                         ? replay::describe(replay::ReadResult::TooLarge, path, 0).c_str()
                         : (problem + ".").c_str());
        return 2;
    }
    int version = 0;
    // What the server would refuse as no recording is not sent.
    if (const replay::ReadResult result = replay::checkPlayable(bytes, &version);
        result != replay::ReadResult::Ok) {
        std::fprintf(stderr, "torvan: %s\n", replay::describe(result, path, version).c_str());
        return 2;
    }
    const std::string server = to.empty() ? game.hallServer() : to;
    const hallclient::Outcome outcome = hallclient::share(server, bytes, hallclient::shareName(holder));
    std::fprintf(outcome.status == 2 ? stderr : stdout, "%s%s\n", outcome.status == 2 ? "torvan: " : "",
                 outcome.line.c_str());
    return outcome.status;
}
