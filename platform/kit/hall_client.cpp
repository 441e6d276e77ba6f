// SPDX-License-Identifier: MIT
#include "platform/hall_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace hallclient {

namespace {

using Clock = std::chrono::steady_clock;
// An answer is a line of JSON; anything far longer is not the hall talking.
constexpr std::size_t kMaxAnswer = 64 * 1024;

// The parts of a server address as parse fills them. The host is kept without the brackets of an
// IPv6 address, as getaddrinfo wants it; share puts them back for the Host header.
struct Address {
    std::string host;
    std::string port = "80";
    std::string path = "/";
    std::string shown;  // as the player wrote it, for the lines
};

bool parse(const std::string& server, Address* address, std::string* why) {
    address->shown = server;
    const std::string scheme = "http://";
    if (server.rfind(scheme, 0) != 0) {
        *why = server.rfind("https://", 0) == 0
                   ? "https is not spoken here; give the server's http:// address"
                   : "a hall server's address starts with http://";
        return false;
    }
    std::string rest = server.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        address->path = rest.substr(slash);
        rest = rest.substr(0, slash);
    }
    // share appends "api/games" directly, so the path must end in a slash.
    if (address->path.back() != '/') address->path += '/';
    // An IPv6 address has colons of its own, so the port is looked for only behind the closing
    // bracket.
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos) {
            *why = "the address's host is not closed by ]";
            return false;
        }
        address->host = rest.substr(1, close - 1);
        rest = rest.substr(close + 1);
        if (!rest.empty() && rest.front() == ':') address->port = rest.substr(1);
    } else {
        const std::size_t colon = rest.rfind(':');
        address->host = rest.substr(0, colon);
        if (colon != std::string::npos) address->port = rest.substr(colon + 1);
    }
    if (address->host.empty() || address->port.empty() ||
        address->port.find_first_not_of("0123456789") != std::string::npos ||
        address->path.find_first_of(" \r\n") != std::string::npos) {
        *why = "the address is not http://HOST[:PORT]";
        return false;
    }
    return true;
}

// Never negative, because poll takes a negative timeout as waiting without end; 0 makes it look
// once and return.
int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Connects to one of the host's addresses before the deadline; -1 with *why.
int connectTo(const Address& address, Clock::time_point deadline, std::string* why) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int looked = getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found);
    if (looked != 0) {
        *why = std::string("cannot find ") + address.host + ": " + gai_strerror(looked);
        return -1;
    }
    int connected = -1;
    *why = "cannot connect";
    // The addresses are tried in order and share one deadline; the first that connects ends the
    // loop, and *why keeps the reason of the last failure.
    for (addrinfo* a = found; a != nullptr && connected < 0; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        // The socket does not block, so EINPROGRESS is the usual answer and means the connection
        // is still being made.
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            *why = std::strerror(errno);
            close(fd);
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded. If
        // poll ran out of time, error is still 0 and the text says so.
        if (poll(&p, 1, msLeft(deadline)) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 ||
            error != 0) {
            *why = error != 0 ? std::strerror(error) : "no answer in time";
            close(fd);
            continue;
        }
        connected = fd;
    }
    freeaddrinfo(found);
    return connected;
}

bool sendAll(int fd, const std::string& data, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, msLeft(deadline)) != 1) return false;
        // MSG_NOSIGNAL turns a connection closed by the other side into an error return; otherwise
        // SIGPIPE would end the process by default. A send may take only part of the data, hence
        // the running count.
        const ssize_t wrote = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (wrote < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (wrote > 0) sent += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Reads until the server closes the connection, which the request asks for with "Connection:
// close"; Content-Length is not looked at. A connection that breaks after some data counts as
// answered. On false, data keeps what had arrived.
bool receiveAll(int fd, std::string* data, Clock::time_point deadline) {
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, msLeft(deadline)) != 1) return false;
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got == 0) return true;
        if (got < 0 && errno != EAGAIN && errno != EINTR) return !data->empty();
        if (got > 0) data->append(buffer, static_cast<std::size_t>(got));
        if (data->size() > kMaxAnswer) return false;
    }
}

// The value of "key" in a flat JSON object: a number's digits or a string's text.
std::string field(const std::string& json, const std::string& key) {
    // Matches the first "key": with no space before the colon, at any depth. In
    // {"rank":3,"score":1200} the key score gives "1200"; a missing key gives empty text.
    const std::string quoted = "\"" + key + "\":";
    const std::size_t at = json.find(quoted);
    if (at == std::string::npos) return {};
    std::size_t i = at + quoted.size();
    if (i < json.size() && json[i] != '"') {
        // A value that is neither a number nor a string, such as null, stops at once and gives
        // empty text.
        const std::size_t end = json.find_first_not_of("-0123456789", i);
        return json.substr(i, end - i);
    }
    std::string text;
    for (++i; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] != '\\' || i + 1 >= json.size()) {
            text += json[i];
            continue;
        }
        const char c = json[++i];
        if (c == 'u' && i + 4 < json.size()) {
            const long code = std::strtol(json.substr(i + 1, 4).c_str(), nullptr, 16);
            text += code >= 0x20 && code < 0x7F ? static_cast<char>(code) : '?';
            i += 4;
        } else {
            // A line break becomes a space, so the text stays on one line; an escaped quote or
            // backslash stands for itself.
            text += c == 'n' ? ' ' : c;
        }
    }
    return text;
}

std::string urlEncoded(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, since a negative char would be outside what isalnum accepts and would index digits
    // wrongly. A space, 0x20, becomes "%20".
    for (const unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

}  // namespace

// Keeps printable ASCII up to 15 characters. Trailing spaces go after the cut, because the cut
// itself can leave one at the end; a name with nothing left becomes "Player".
std::string shareName(const std::string& name) {
    std::string clean;
    for (const char c : name)
        if (c >= ' ' && c <= '~' && clean.size() < 15) clean += c;
    while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    return clean.empty() ? "Player" : clean;
}

std::string noServerLine() {
    return "No hall server is set: name one with --to http://HOST:PORT, or put hall_server=http://HOST:PORT "
           "in "
           "the [torvan] section of the profile.";
}

// Sends the recording as one HTTP POST and turns the answer into an Outcome: status 0 when
// entered, 1 when the server refused with a reason. On the other paths status keeps its initial
// value. line is the full message and brief the short one, preset for the cases where no answer
// comes.
Outcome share(const std::string& server, const std::vector<unsigned char>& recording, const std::string& name,
              int timeoutSeconds) {
    Outcome outcome;
    outcome.brief = "Not sent: no answer from the server";
    if (server.empty()) {
        outcome.line = noServerLine();
        outcome.brief = "No hall server: set hall_server in the profile";
        return outcome;
    }
    Address address;
    std::string why;
    if (!parse(server, &address, &why)) {
        outcome.line = "Not sent to " + server + ": " + why + ".";
        outcome.brief = "Not sent: hall_server is no http:// address";
        return outcome;
    }
    // One deadline for connecting, sending and receiving together, not one for each step.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    const int fd = connectTo(address, deadline, &why);
    if (fd < 0) {
        outcome.line = "Not sent: " + server + " does not answer (" + why + ").";
        return outcome;
    }
    const std::string host =
        address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
    std::string request =
        "POST " + address.path + "api/games?name=" + urlEncoded(name) + " HTTP/1.1\r\nHost: " + host + ":" +
        address.port + "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\nContent-Length: " +
        std::to_string(recording.size()) + "\r\n\r\n";
    request.append(recording.begin(), recording.end());
    std::string answer;
    const bool talked = sendAll(fd, request, deadline) && receiveAll(fd, &answer, deadline);
    close(fd);
    int code = 0;
    // "HTTP/1.1 " is nine characters long, so the number starts at offset 9: "HTTP/1.1 201
    // Created" gives 201. Anything else leaves code at 0.
    if (answer.rfind("HTTP/1.", 0) == 0 && answer.size() > 12) code = std::atoi(answer.c_str() + 9);
    // If the status line arrived before receiving failed, the answer is still judged by its code.
    if (!talked && code == 0) {
        outcome.line = "Not sent: " + server + " gave no answer in time.";
        return outcome;
    }
    const std::size_t body = answer.find("\r\n\r\n");
    const std::string json = body == std::string::npos ? std::string() : answer.substr(body + 4);
    if (code == 201) {
        outcome.status = 0;
        outcome.line = "Entered the hall of " + server + " at rank " + field(json, "rank") + ": score " +
                       field(json, "score") + ", level " + field(json, "level") + ".";
        outcome.brief = "Shared: rank " + field(json, "rank") + " of the server's hall";
        return outcome;
    }
    const std::string error = field(json, "error");
    // A refusal counts as the hall's only with an "error" text in its body; without one, some
    // other web server is assumed to have answered.
    if (code == 0 || error.empty()) {
        outcome.line = "Not sent: " + server + " is not a hall server (it answered " +
                       (code == 0 ? std::string("nothing sensible") : "HTTP " + std::to_string(code)) + ").";
        outcome.brief = "Not sent: that is no hall server";
        return outcome;
    }
    outcome.status = 1;
    outcome.line = server + " did not enter it: " + error;
    // field takes the first match in its text, so the search for the rank begins at "entry" to
    // pass over an earlier one.
    const std::size_t entry = json.find("\"entry\"");
    const std::string rank = entry == std::string::npos ? std::string() : field(json.substr(entry), "rank");
    if (code == 409 && !rank.empty()) outcome.line += " It stands at rank " + rank + ".";
    switch (code) {
        case 409:
            outcome.brief =
                "Already in the server's hall" + (rank.empty() ? std::string() : ", rank " + rank);
            break;
        case 422:
            outcome.brief = "Not entered: it does not replay there";
            break;
        case 429:
        case 503:
            outcome.brief = "Not entered: the server is busy; try later";
            break;
        default:
            outcome.brief = "Not entered: refused (HTTP " + std::to_string(code) + ")";
    }
    return outcome;
}

// Shared by the Background object and its thread; mutex guards both other fields. busy is true
// from start until the outcome is stored.
struct Background::State {
    std::mutex mutex;
    bool busy = false;
    std::optional<Outcome> outcome;
};

Background::Background() : state_(std::make_shared<State>()) {}

// The thread holds the state too: it may finish after the window has gone.
Background::~Background() = default;

// One sending at a time: false while one runs, and nothing is changed then. A new start discards
// an outcome that was not taken.
bool Background::start(const std::string& server, std::vector<unsigned char> recording,
                       const std::string& name) {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->busy) return false;
        state_->busy = true;
        state_->outcome.reset();
    }
    // Everything is captured by value, as the detached thread may outlive the caller and the
    // Background object.
    std::thread([state = state_, server, recording = std::move(recording), name] {
        // Runs without the mutex, so busy and take do not wait for the network.
        Outcome outcome = share(server, recording, name);
        // The outcome and the end of busy are set under one lock: whoever sees busy false after a
        // start finds the outcome ready.
        std::lock_guard<std::mutex> lock(state->mutex);
        state->outcome = std::move(outcome);
        state->busy = false;
    }).detach();
    return true;
}

bool Background::busy() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->busy;
}

// Hands each outcome out once; empty while sending, before any start, or when it was already
// taken.
std::optional<Outcome> Background::take() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::optional<Outcome> outcome = std::move(state_->outcome);
    // Moving from an optional leaves it holding a moved-from value, so without the reset a second
    // take would return a hollow outcome.
    state_->outcome.reset();
    return outcome;
}

}  // namespace hallclient
