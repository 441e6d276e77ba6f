// SPDX-License-Identifier: MIT
#include "server/hall_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "game/replay_file.h"
#include "server/upload.h"

namespace hallserver {

namespace {

using Clock = std::chrono::steady_clock;

// The library listens with a backlog of five: a burst of clients would wait for their
// connections to be retried. Its socket is listened on again with room for them.
class HttpServer : public httplib::Server {
public:
    // A second listen on a listening socket just changes its backlog. It needs the socket that
    // binding creates, so it must come after the bind; the system may cap the number.
    void makeRoom() { ::listen(svr_sock_, 1024); }
};

// Connections at once; more wait for one of these.
constexpr int kHttpThreads = 64;
// The front page's link to the rest has offset=100 written out in page(), so the two must change
// together.
constexpr int kPageEntries = 100;

// gmtime_r fills the caller's own struct, as handlers run on several threads at once. The text is
// 20 characters and a terminator, well within the buffer.
std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// The same object serves the answer to an accepted game, the refusal of a duplicate and the items
// of the hall's list.
std::string entryJson(const Entry& e) {
    return "{\"rank\":" + std::to_string(e.rank) + ",\"score\":" + std::to_string(e.score) +
           ",\"level\":" + std::to_string(e.level) + ",\"ticks\":" + std::to_string(e.ticks) +
           ",\"name\":" + jsonString(e.name) + ",\"date\":" + jsonString(e.date) +
           ",\"id\":" + jsonString(e.id) + "}";
}

void answer(httplib::Response& res, int status, const std::string& json) {
    res.status = status;
    res.set_content(json + "\n", "application/json");
}

// more goes into the object as it is, so it must be finished JSON that starts with a comma, such
// as ,"limit":true.
void refuse(httplib::Response& res, int status, const std::string& why, const std::string& more = {}) {
    answer(res, status, "{\"error\":" + jsonString(why) + more + "}");
}

// Recordings a minute from one address: the times of the last minute's, per address.
class RateLimit {
public:
    explicit RateLimit(int perMinute) : perMinute_(perMinute) {}
    // A sliding window: with 3 a minute and admissions at 0, 10 and 20 seconds, a call at 30 is
    // refused and one at 61 admitted, since the first has dropped out. Refused calls are not
    // recorded, so they do not lengthen the wait.
    bool admit(const std::string& address) {
        // Zero or less turns the limit off.
        if (perMinute_ <= 0) return true;
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(mutex_);
        // Every 1024th call drops the addresses whose latest admission is over a minute old;
        // without this the map would keep an entry for each address ever met.
        if (++calls_ % 1024 == 0) {
            for (auto it = seen_.begin(); it != seen_.end();)
                it = !it->second.empty() && now - it->second.back() > std::chrono::minutes(1)
                         ? seen_.erase(it)
                         : ++it;
        }
        std::deque<Clock::time_point>& times = seen_[address];
        while (!times.empty() && now - times.front() > std::chrono::minutes(1)) times.pop_front();
        if (static_cast<int>(times.size()) >= perMinute_) return false;
        times.push_back(now);
        return true;
    }

private:
    const int perMinute_;
    std::mutex mutex_;
    std::map<std::string, std::deque<Clock::time_point>> seen_;
    unsigned long calls_ = 0;
};

// A whole request, headers and body, must arrive within its time: the library's read timeout is
// per read, so a client that trickles a byte at a time would hold a thread for ever. This watch
// finds the server's connections among the process's sockets by their local port and shuts
// down those that have been sending one request for too long. A request being answered, or a
// connection between requests (closed by the keep-alive timeout) is not cut.
class RequestDeadline {
public:
    RequestDeadline(int port, int seconds) : port_(port), limit_(std::chrono::seconds(seconds)) {}
    // Destroying a thread that is still joinable ends the program, so the destructor stops it too;
    // a second stop does nothing.
    ~RequestDeadline() { stop(); }

    void start() {
        // Scans run about five times a second, so a connection is cut a little after its limit,
        // and stop() waits for at most one sleep and one scan.
        thread_ = std::thread([this] {
            while (!stopping_) {
                scan();
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    }
    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Handlers call this first and the logger calls answered(); the two bracket the time in which
    // a connection is not cut.
    void handling(const httplib::Request& req) { mark(req, true); }
    void answered(const httplib::Request& req) { mark(req, false); }

private:
    // since is when the present phase began: first sight of the connection, start of handling, or
    // the last answer. cut keeps a connection from being shut down twice; seen is scan's mark for
    // dropping closed ones.
    struct Connection {
        Clock::time_point since;
        bool handling = false;
        bool cut = false;
        bool seen = false;
    };

    // mark builds the key from the library's address text and peer from inet_ntop's; the two must
    // agree or a request being handled would not be recognised in the scan.
    static std::string key(const std::string& address, int port) {
        return address + "|" + std::to_string(port);
    }

    // Makes the entry if no scan has met the connection yet. The clock restarts with the answer,
    // so the next request on a kept connection gets its time counted from there.
    void mark(const httplib::Request& req, bool handling) {
        std::lock_guard<std::mutex> lock(mutex_);
        Connection& c = connections_[key(req.remote_addr, req.remote_port)];
        c.handling = handling;
        c.since = Clock::now();
    }

    // Gives the local port and the other end's key. A listening socket has no peer, so getpeername
    // fails and the scan passes over it.
    static bool peer(int fd, int* localPort, std::string* remote) {
        sockaddr_storage local{};
        sockaddr_storage other{};
        socklen_t size = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return false;
        // getsockname has overwritten size with the length it used, so it is set again for the
        // second call.
        size = sizeof other;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&other), &size) != 0) return false;
        char text[INET6_ADDRSTRLEN] = {};
        int port = 0;
        if (local.ss_family == AF_INET) {
            *localPort = ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
            const auto* o = reinterpret_cast<sockaddr_in*>(&other);
            inet_ntop(AF_INET, &o->sin_addr, text, sizeof text);
            port = ntohs(o->sin_port);
        } else if (local.ss_family == AF_INET6) {
            *localPort = ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
            const auto* o = reinterpret_cast<sockaddr_in6*>(&other);
            inet_ntop(AF_INET6, &o->sin6_addr, text, sizeof text);
            port = ntohs(o->sin6_port);
        } else {
            // Sockets of other families, such as Unix ones, are not the server's connections.
            return false;
        }
        *remote = key(text, port);
        return true;
    }

    void scan() {
        // Linux lists the process's open descriptors here; if the folder cannot be opened this
        // scan does nothing and the next one tries again.
        DIR* dir = opendir("/proc/self/fd");
        if (dir == nullptr) return;
        const auto now = Clock::now();
        // Collected before the mutex is taken, so that handlers calling mark do not wait for the
        // system calls on each descriptor.
        std::vector<std::pair<int, std::string>> sockets;
        while (dirent* item = readdir(dir)) {
            const int fd = std::atoi(item->d_name);
            struct stat info {};
            // Skips the dot entries, whose names atoi would read as 0, the descriptor of this
            // listing itself, and whatever is not a socket.
            if (item->d_name[0] == '.' || fd == dirfd(dir) || fstat(fd, &info) != 0 ||
                !S_ISSOCK(info.st_mode))
                continue;
            int localPort = 0;
            std::string remote;
            // The local port tells the server's connections from other sockets of the process.
            if (peer(fd, &localPort, &remote) && localPort == port_) sockets.emplace_back(fd, remote);
        }
        closedir(dir);
        std::lock_guard<std::mutex> lock(mutex_);
        // Marks are cleared, set again for the sockets found, and entries still unmarked are
        // dropped below.
        for (auto& [name, c] : connections_) c.seen = false;
        for (const auto& [fd, remote] : sockets) {
            // A connection met for the first time has its clock started now, not when it was
            // accepted, which can be one scan interval earlier.
            auto [it, isNew] = connections_.try_emplace(remote);
            Connection& c = it->second;
            if (isNew) c.since = now;
            c.seen = true;
            if (!c.handling && !c.cut && now - c.since > limit_) {
                // Checked again just before: the number may have been closed and reused.
                int localPort = 0;
                std::string again;
                // shutdown and not close: the descriptor stays the library's, whose waiting read
                // then ends and which closes it itself. Closing it here could hit a number already
                // given to something else.
                if (peer(fd, &localPort, &again) && again == remote && localPort == port_)
                    shutdown(fd, SHUT_RDWR);
                c.cut = true;
            }
        }
        // Keeps the map to the connections that are open; a later one from the same address and
        // port starts with a new clock.
        for (auto it = connections_.begin(); it != connections_.end();)
            it = it->second.seen ? ++it : connections_.erase(it);
    }

    const int port_;
    const Clock::duration limit_;
    std::mutex mutex_;
    std::map<std::string, Connection> connections_;
    // Written by the thread that calls stop and read by the watch's loop, hence atomic.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// A missing parameter gives the fallback without a range check. On false the request should be
// refused and value not used.
bool readNumber(const httplib::Request& req, const char* name, int fallback, int low, int high, int* value) {
    if (!req.has_param(name)) {
        *value = fallback;
        return true;
    }
    const std::string text = req.get_param_value(name);
    // Nine digits at most, so stoi cannot overflow an int or throw. Digits alone are taken: "007"
    // reads as 7, while "+5", "-1" and " 5" are refused.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::stoi(text);
    return *value >= low && *value <= high;
}

// Builds the whole front page in memory. Texts from an entry pass through htmlEscape; the numbers
// need no escaping.
std::string page(const std::vector<Entry>& entries, std::int64_t total, bool watch) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>TORVAN hall of fame</title>\n<style>\n"
        "body { font-family: sans-serif; margin: 2em auto; max-width: 48em; padding: 0 1em; }\n"
        "table { border-collapse: collapse; width: 100%; }\n"
        "th, td { text-align: left; padding: 0.25em 0.75em; border-bottom: 1px solid #ccc; }\n"
        "td.n { text-align: right; font-variant-numeric: tabular-nums; }\n"
        "</style>\n</head>\n<body>\n<h1>TORVAN hall of fame</h1>\n"
        "<p>Every game here was replayed by this server from its recording, to its end, with every "
        "checkpoint matching: an entry proves that its inputs reach its score in this game, not who "
        "pressed the keys.</p>\n";
    if (entries.empty()) {
        html +=
            "<p>No games yet. Share one from the game: <code>torvan --share best --to ADDRESS</code>.</p>\n";
    } else {
        html +=
            "<table>\n<thead><tr><th>Rank</th><th>Score</th><th>Level</th><th>Name</th><th>Date</th>"
            "<th>Recording</th></tr></thead>\n<tbody>\n";
        for (const Entry& e : entries) {
            // The path must match the pattern of the /games/ route in serve.
            const std::string file = "/games/" + htmlEscape(e.id) + ".tvr";
            html += "<tr><td class=\"n\">" + std::to_string(e.rank) + "</td><td class=\"n\">" +
                    std::to_string(e.score) + "</td><td class=\"n\">" + std::to_string(e.level) +
                    "</td><td>" + htmlEscape(e.name) + "</td><td>" + htmlEscape(e.date) +
                    "</td><td><a href=\"" + file + "\" download>download</a>";
            // The player's page exists only when a web folder was mounted at /play, so without one
            // the link is left out.
            if (watch) html += " <a href=\"/play/?replay=" + file + "\">watch</a>";
            html += "</td></tr>\n";
        }
        html += "</tbody>\n</table>\n";
        // With 250 games and 100 shown this reads "The best 100 of 250 games"; when all are shown
        // there is no such line.
        if (total > static_cast<std::int64_t>(entries.size()))
            html += "<p>The best " + std::to_string(entries.size()) + " of " + std::to_string(total) +
                    " games; <a href=\"/api/hall?limit=100&amp;offset=100\">the rest</a> as JSON.</p>\n";
    }
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace

// Works character by character, so the ampersands it writes are not escaped again. Both quotes are
// covered, which lets the result stand inside attribute values as well as in text.
std::string htmlEscape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The result includes the surrounding quotes. Bytes from 0x80 up pass unchanged, so UTF-8 text
// stays UTF-8.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Blocks until the server stops. Returns 0 after a normal stop, 1 when it cannot bind or listen, 2
// when the web folder is unusable. The handlers hold references to this function's locals, which
// therefore outlive the listening loop.
int serve(const ServeOptions& options, Store& store, const Verifier& verifier) {
    // Signals come to one thread, which stops the server; a child's closed pipe is an error, not
    // the end.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Threads inherit the mask, so this must come before any is started; a thread with the signals
    // unblocked could take one and end the process by default.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    HttpServer server;
    VerifierPool pool(verifier, options.verifiers, options.queue);
    RateLimit rateLimit(options.rateLimit);
    // The library takes ownership of the pool. A connection keeps its thread between requests too,
    // until the keep-alive timeout.
    server.new_task_queue = [] { return new httplib::ThreadPool(kHttpThreads); };
    // Larger bodies are refused by the library with 413, which the error handler below puts into
    // words.
    server.set_payload_max_length(replay::maxFileSize);
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    server.set_keep_alive_timeout(5);
    server.set_keep_alive_max_count(100);
    // The headers and the body go in two writes: without this the body waits for an ACK.
    server.set_tcp_nodelay(true);
    // Nothing is taken from another origin, and nothing here is framed by one.
    server.set_default_headers({{"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'"},
                                {"X-Content-Type-Options", "nosniff"},
                                {"Referrer-Policy", "no-referrer"}});
    const bool watch = !options.web.empty();
    if (watch && !server.set_mount_point("/play", options.web)) {
        std::fprintf(stderr, "torvan-hall: --web %s is not a folder\n", options.web.c_str());
        return 2;
    }
    // Port 0 lets the system choose a free one; the number it gives is what the watch compares and
    // the start message prints. Either way of failing ends as -1.
    const int port = options.port == 0
                         ? server.bind_to_any_port(options.host)
                         : (server.bind_to_port(options.host, options.port) ? options.port : -1);
    if (port <= 0) {
        std::fprintf(stderr, "torvan-hall: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    server.makeRoom();
    // Needs the real port, so it is made after the bind; with 0 it would match no connection.
    RequestDeadline deadline(port, options.requestSeconds);

    // The library calls this when a response has been written, which ends the time marked by
    // handling(). Without it the connection would count as being handled from then on and no later
    // request on it could be cut.
    server.set_logger([&](const httplib::Request& req, const httplib::Response& res) {
        deadline.answered(req);
        if (req.method == "POST")
            std::fprintf(stderr, "torvan-hall: %s %s from %s: %d\n", req.method.c_str(), req.path.c_str(),
                         req.remote_addr.c_str(), res.status);
    });
    // The library's own refusals (413, 400 of a malformed request, 404) get a body in the same form.
    server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // The handlers' own refusals also come through here, with their JSON already in place; it
        // must not be replaced.
        if (!res.body.empty()) return;
        // The library reads a form's body as its fields, and only a small one.
        if (res.status == 413 &&
            req.get_header_value("Content-Type") == "application/x-www-form-urlencoded") {
            refuse(res, 413, "Send the recording's bytes as application/octet-stream.");
        } else if (res.status == 413) {
            refuse(res, 413, replay::describe(replay::ReadResult::TooLarge, "The upload", 0));
        } else {
            refuse(res, res.status,
                   res.status == 404 ? "Nothing is here." : "The request is not one this server takes.");
        }
    });
    // The client gets a fixed text; what the exception said is not passed on.
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        refuse(res, 500, "the server failed to answer");
    });

    // The checks run from cheap to costly: rate, name, form of the file, lookup in the hall, and
    // only then the replay. An upload counts against the rate even when a later check refuses it.
    server.Post("/api/games", [&](const httplib::Request& req, httplib::Response& res) {
        // The library has read the whole body by now, so from here the deadline no longer applies,
        // however long the replay takes.
        deadline.handling(req);
        if (!rateLimit.admit(req.remote_addr)) {
            res.set_header("Retry-After", "60");
            return refuse(res, 429,
                          "Too many recordings from this address: " + std::to_string(options.rateLimit) +
                              " a minute are taken.");
        }
        const std::string name = req.get_param_value("name");
        if (!validName(name)) return refuse(res, 400, "A name is 1 to 15 printable characters (name=…).");
        const std::vector<unsigned char> bytes(req.body.begin(), req.body.end());
        const Upload upload = examine(bytes);
        if (!upload.problem.empty()) return refuse(res, 400, upload.problem);
        Entry entry;
        std::string error;
        // The return value of find tells whether the hall could be read; known tells whether the
        // game is in it.
        bool known = false;
        // A game the hall has is not replayed again, whatever else in its file differs.
        if (!store.find(upload.gameHash, &entry, &known, &error)) {
            // The store's own message goes to the log alone and the client gets a general
            // sentence; the other failures of the store are handled alike.
            std::fprintf(stderr, "torvan-hall: reading the hall: %s\n", error.c_str());
            return refuse(res, 500, "The server could not read the hall.");
        }
        if (known)
            return refuse(res, 409, "This game is already in the hall.", ",\"entry\":" + entryJson(entry));
        NewGame game;
        game.gameHash = upload.gameHash;
        game.contentHash = upload.contentHash;
        // An empty result means the pool did not take the job; the client is told to come back
        // instead of being kept waiting.
        std::optional<std::future<Verdict>> job = pool.submit(bytes);
        if (!job) {
            res.set_header("Retry-After", "10");
            return refuse(res, 503, "The server is replaying as many games as it can; try again shortly.");
        }
        // Holds this handler's thread until the replay is done.
        const Verdict verdict = job->get();
        // Matched is the one kind that goes on to the store; the others return here. Diverged and
        // OverLimit share status 422 and are told apart by their extra fields, checkpoint and tick
        // against limit.
        switch (verdict.kind) {
            case Verdict::Kind::Matched:
                break;
            case Verdict::Kind::Diverged:
                return refuse(res, 422, verdict.message,
                              ",\"checkpoint\":" + std::to_string(verdict.failedCheckpoint) +
                                  ",\"tick\":" + std::to_string(verdict.failedTick));
            case Verdict::Kind::Refused:
                return refuse(res, 400, verdict.message);
            case Verdict::Kind::OverLimit:
                return refuse(res, 422, verdict.message, ",\"limit\":true");
            case Verdict::Kind::Failed:
                std::fprintf(stderr, "torvan-hall: %s\n", verdict.message.c_str());
                return refuse(res, 500, "The server could not replay the recording.");
        }
        // The name is the uploader's word, while score, level and ticks come from the server's
        // replay and the date from its clock.
        game.name = name;
        game.score = verdict.score;
        game.level = verdict.level;
        game.ticks = verdict.ticks;
        game.date = utcNow();
        // Duplicate is still possible after the lookup above: two uploads of one game can both
        // find it absent and replay side by side.
        switch (store.add(game, bytes, &entry, &error)) {
            case Store::Added::New:
                res.set_header("Location", "/games/" + entry.id + ".tvr");
                return answer(res, 201, entryJson(entry));
            case Store::Added::Duplicate:
                return refuse(res, 409, "This game is already in the hall.",
                              ",\"entry\":" + entryJson(entry));
            case Store::Added::Failed:
                std::fprintf(stderr, "torvan-hall: storing a game: %s\n", error.c_str());
                return refuse(res, 500, "The server could not store the game.");
        }
    });

    server.Get("/api/hall", [&](const httplib::Request& req, httplib::Response& res) {
        deadline.handling(req);
        int limit = 0;
        int offset = 0;
        // Without parameters this asks for the best ten from the top.
        if (!readNumber(req, "limit", 10, 1, 100, &limit) ||
            !readNumber(req, "offset", 0, 0, 1000000000, &offset))
            return refuse(res, 400, "limit is 1 to 100, offset 0 or more.");
        std::vector<Entry> entries;
        std::int64_t total = 0;
        std::string error;
        if (!store.total(&total, &error) || !store.page(limit, offset, &entries, &error)) {
            std::fprintf(stderr, "torvan-hall: reading the hall: %s\n", error.c_str());
            return refuse(res, 500, "The server could not read the hall.");
        }
        std::string json = "{\"total\":" + std::to_string(total) + ",\"offset\":" + std::to_string(offset) +
                           ",\"entries\":[";
        // The comma goes before each entry but the first, so an empty list gives "entries":[].
        for (std::size_t i = 0; i < entries.size(); ++i) json += (i == 0 ? "" : ",") + entryJson(entries[i]);
        answer(res, 200, json + "]}");
    });

    // Just 16 lower-case hex digits match, so the id needs no escaping in the header's file name.
    // Other paths under /games/ end as 404.
    server.Get(R"(/games/([0-9a-f]{16})\.tvr)", [&](const httplib::Request& req, httplib::Response& res) {
        deadline.handling(req);
        const std::string id = req.matches[1];
        std::vector<unsigned char> bytes;
        std::string error;
        // False has two meanings: with an empty error there is no such game (404), with a text the
        // reading failed (500).
        if (!store.recording(id, &bytes, &error)) {
            if (!error.empty()) std::fprintf(stderr, "torvan-hall: reading a recording: %s\n", error.c_str());
            return refuse(res, error.empty() ? 404 : 500,
                          error.empty() ? "No such game." : "The server could not read it.");
        }
        res.set_header("Content-Disposition", "attachment; filename=\"" + id + ".tvr\"");
        // Built from the range and not as a C string, so zero bytes in the recording are kept.
        res.set_content(std::string(bytes.begin(), bytes.end()), "application/octet-stream");
    });

    server.Get("/", [&](const httplib::Request& req, httplib::Response& res) {
        deadline.handling(req);
        std::vector<Entry> entries;
        std::int64_t total = 0;
        std::string error;
        if (!store.total(&total, &error) || !store.page(kPageEntries, 0, &entries, &error)) {
            std::fprintf(stderr, "torvan-hall: reading the hall: %s\n", error.c_str());
            return refuse(res, 500, "The server could not read the hall.");
        }
        res.set_content(page(entries, total, watch), "text/html; charset=utf-8");
    });

    // Lets the stopper end when listening fails outright: is_running() would then stay false and
    // its loop would not finish.
    std::atomic<bool> listenEnded = false;
    std::thread stopper([&] {
        int got = 0;
        // Takes a signal that is pending or yet to come; this works because the mask set at the
        // start blocks both signals in this thread too.
        sigwait(&signals, &got);
        // A stop before the listening loop has begun would be lost: it would then run on forever.
        while (!server.is_running() && !listenEnded)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server.stop();
    });
    deadline.start();
    std::printf("torvan-hall: serving http://%s:%d/\n",
                options.host.find(':') != std::string::npos ? ("[" + options.host + "]").c_str()
                                                            : options.host.c_str(),
                port);
    // Output to a pipe or file is buffered in blocks; without the flush a program waiting for this
    // line to learn the port would not see it while the server runs.
    std::fflush(stdout);
    const bool listened = server.listen_after_bind();
    // Set before the stopper is woken, so that it finds the flag and leaves its waiting loop.
    listenEnded = true;
    // Stopped by a signal: the stopper has returned. Otherwise it is woken to return.
    if (stopper.joinable()) {
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    deadline.stop();
    return listened ? 0 : 1;
}

}  // namespace hallserver
