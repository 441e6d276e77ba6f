// SPDX-License-Identifier: MIT
// The hall's HTTP side: the API, the recordings, the page, and the browser build beside them.
#pragma once

#include <string>

#include "server/store.h"
#include "server/verifier.h"

namespace hallserver {

struct ServeOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string web;          // the browser build's folder, served under /play/; empty: none
    int rateLimit = 30;       // recordings a minute from one address; 0: no limit
    int verifiers = 2;        // replays at once
    int queue = 64;           // replays waiting, beyond which uploads are answered 503
    int requestSeconds = 20;  // to send a whole request, headers and body
};

// Serves until SIGTERM or SIGINT; the exit status.
int serve(const ServeOptions& options, Store& store, const Verifier& verifier);

// For the page and the API: text made safe for HTML, and for JSON strings.
std::string htmlEscape(const std::string& text);
std::string jsonString(const std::string& text);

}  // namespace hallserver
