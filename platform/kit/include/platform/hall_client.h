// SPDX-License-Identifier: MIT
// Sending a recording to a torvan-hall server over HTTP: once, waiting for its answer, or on a
// thread of its own so that the caller never waits on the network.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hallclient {

struct Outcome {
    // 0 the game entered the hall; 1 the server answered and did not enter it; 2 it never got
    // there (no address, a bad one, no server, no answer).
    int status = 2;
    // One line for the player: the rank, or the server's reason, or why it was not sent.
    std::string line;
    // The same in a few words, for the hall's last line.
    std::string brief;
};

// A name as the server takes it: the printable ASCII of it, at most 15 characters ("Player" for
// none).
std::string shareName(const std::string& name);

// The line for a player who has set no server.
std::string noServerLine();

// POSTs the recording to SERVER/api/games with the name, and waits for the answer (at most
// timeoutSeconds in all). server is "http://HOST[:PORT][/PATH]".
Outcome share(const std::string& server, const std::vector<unsigned char>& recording, const std::string& name,
              int timeoutSeconds = 60);

// share on a thread of its own.
class Background {
public:
    Background();
    ~Background();
    // False when one is already on its way.
    bool start(const std::string& server, std::vector<unsigned char> recording, const std::string& name);
    bool busy() const;
    // The outcome, once, when it has come.
    std::optional<Outcome> take();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace hallclient
