// SPDX-License-Identifier: MIT
// torvan --share: a recording sent to a hall server, and one line of how it went.
#pragma once

#include <string>

class GameWindow;

// Sends best, last, a rank of the hall (1 to 10) or a file to the server at `to`, or at the
// profile's hall_server when `to` is empty. Prints one line; the exit status is 0 when the game
// entered the server's hall, 1 when the server did not enter it, 2 when it was not sent (not a
// recording, no server set, none reached).
int shareCommand(const GameWindow& game, const std::string& name, const std::string& to);
