// SPDX-License-Identifier: MIT
// torvan-hall: a shared hall of fame that enters only the games it has replayed itself.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "server/hall_server.h"
#include "server/store.h"
#include "server/verifier.h"

namespace {

constexpr char usage[] =
    "Usage: torvan-hall --listen HOST:PORT --state DIR [--web DIR] [--database URL] [--rate-limit N]\n"
    "       torvan-hall list --state DIR [--database URL]\n"
    "       torvan-hall remove ID --state DIR [--database URL]\n"
    "       torvan-hall check --state DIR [--database URL]\n"
    "Serves a hall of fame of TORVAN games: a recording sent to it is replayed by the game's own\n"
    "code, and enters only when it plays to its end with every checkpoint matching.\n"
    "\n"
    "  --listen HOST:PORT   the address to serve (127.0.0.1:8080; port 0 takes a free one)\n"
    "  --state DIR          the server's folder: the SQLite hall (hall.sqlite) and scratch space\n"
    "  --web DIR            the browser build, served under /play/ with watch links to the games\n"
    "  --database URL       a PostgreSQL database (postgresql://…) instead of the SQLite file\n"
    "  --rate-limit N       recordings a minute taken from one address (30; 0 for no limit)\n"
    "  --verifiers N        replays at once (the number of processors)\n"
    "  --queue N            replays waiting beyond those, before uploads are answered 503 (64)\n"
    "  --verify-seconds N   wall-clock and CPU time of one replay (20; fractions too)\n"
    "  --verify-memory MIB  address space of one replay (1024)\n"
    "  --request-seconds N  time to send one whole request (20)\n"
    "  --data DIR           the installation the replays play in (the installed game's)\n"
    "  list                 print the hall: rank, score, level, ticks, date, id and name\n"
    "  remove ID            take a game out of the hall, with its recording\n"
    "  check                the database's check of itself\n"
    "  --help, --version\n";

// The folder of this program, for the verifier and the installation beside it.
std::string programFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

bool intValue(const char* text, int low, int high, int* value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || v < low || v > high) return false;
    *value = static_cast<int>(v);
    return true;
}

// The verifier and the installation: beside this program in a build tree, else where the
// installation put them.
void locate(std::string* verifier, std::string* data) {
    const std::string here = programFolder();
    if (verifier->empty()) {
        *verifier = here + "/torvan-hall-verify";
        if (access(verifier->c_str(), X_OK) != 0)
            *verifier = here + "/" TORVAN_HALL_TO_VERIFIER "/torvan-hall-verify";
    }
    if (data->empty()) {
        *data = here + "/../share/torvan";
        if (access((*data + "/initial.txt").c_str(), R_OK) != 0) *data = here + "/" TORVAN_HALL_TO_DATA;
    }
}

int fail(const std::string& what) {
    std::fprintf(stderr, "torvan-hall: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    hallserver::ServeOptions serve;
    std::string state;
    std::string database;
    std::string command;
    std::string id;
    std::string verifierProgram;
    std::string data;
    hallserver::VerifyLimits limits;
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    serve.verifiers = processors > 0 ? static_cast<int>(processors) : 2;
    bool listening = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        auto value = [&]() -> const char* { return argv[++i]; };
        int number = 0;
        if (arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::puts("torvan-hall " TORVAN_VERSION);
            return 0;
        } else if (arg == "--listen" && hasValue) {
            const std::string address = value();
            const std::size_t colon = address.rfind(':');
            if (colon == std::string::npos || !intValue(address.c_str() + colon + 1, 0, 65535, &number))
                return fail("--listen takes HOST:PORT, as 127.0.0.1:8080");
            serve.host = address.substr(0, colon);
            if (serve.host.size() > 2 && serve.host.front() == '[' && serve.host.back() == ']')
                serve.host = serve.host.substr(1, serve.host.size() - 2);
            serve.port = number;
            listening = true;
        } else if (arg == "--state" && hasValue) {
            state = value();
        } else if (arg == "--web" && hasValue) {
            serve.web = value();
        } else if (arg == "--database" && hasValue) {
            database = value();
        } else if (arg == "--data" && hasValue) {
            data = value();
        } else if (arg == "--verifier" && hasValue) {
            verifierProgram = value();
        } else if (arg == "--verify-seconds" && hasValue) {
            char* end = nullptr;
            const char* text = value();
            limits.seconds = std::strtod(text, &end);
            if (*text == '\0' || *end != '\0' || !(limits.seconds >= 0.001 && limits.seconds <= 3600))
                return fail("--verify-seconds takes a number of seconds, 0.001 to 3600");
        } else if ((arg == "--rate-limit" || arg == "--verifiers" || arg == "--queue" ||
                    arg == "--verify-memory" || arg == "--request-seconds") &&
                   hasValue) {
            const int low = arg == "--rate-limit" ? 0 : 1;
            if (!intValue(value(), low, 1 << 20, &number))
                return fail(std::string(arg) + " takes a number of " + std::to_string(low) + " or more");
            if (arg == "--rate-limit") serve.rateLimit = number;
            if (arg == "--verifiers") serve.verifiers = number;
            if (arg == "--queue") serve.queue = number;
            if (arg == "--verify-memory") limits.memoryMiB = static_cast<std::uint64_t>(number);
            if (arg == "--request-seconds") serve.requestSeconds = number;
        } else if (command.empty() && (arg == "list" || arg == "check")) {
            command = arg;
        } else if (command.empty() && arg == "remove" && hasValue) {
            command = arg;
            id = value();
        } else {
            std::fprintf(stderr, "torvan-hall: %s is not an option here\n%s", argv[i], usage);
            return 2;
        }
    }
    if (state.empty()) return fail("--state DIR is needed: the server's own folder");
    if (command.empty() && !listening) return fail("--listen HOST:PORT is needed, as 127.0.0.1:8080");
    std::error_code error;
    std::filesystem::create_directories(state, error);
    if (error) return fail(state + ": " + error.message());

    std::string problem;
    std::unique_ptr<hallserver::Store> store = hallserver::openStore(state, database, &problem);
    if (!store) return fail(problem);

    if (command == "list") {
        std::vector<hallserver::Entry> entries;
        for (int offset = 0;; offset += 100) {
            if (!store->page(100, offset, &entries, &problem)) return fail(problem);
            for (const hallserver::Entry& e : entries)
                std::printf("%lld\t%d\t%d\t%u\t%s\t%s\t%s\n", static_cast<long long>(e.rank), e.score,
                            e.level, e.ticks, e.date.c_str(), e.id.c_str(), e.name.c_str());
            if (entries.size() < 100) return 0;
        }
    }
    if (command == "remove") {
        bool found = false;
        if (!store->remove(id, &found, &problem)) return fail(problem);
        if (!found) return fail("no game " + id + " in the hall");
        std::printf("torvan-hall: %s removed\n", id.c_str());
        return 0;
    }
    if (command == "check") {
        const bool ok = store->check(&problem);
        std::printf("%s\n", problem.c_str());
        return ok ? 0 : 1;
    }

    locate(&verifierProgram, &data);
    if (access(verifierProgram.c_str(), X_OK) != 0) return fail(verifierProgram + " cannot be run");
    if (access((data + "/initial.txt").c_str(), R_OK) != 0)
        return fail(data + " holds no initial.txt: --data names the installation to replay in");
    const std::string scratch = std::filesystem::absolute(state).string() + "/replays";
    std::filesystem::remove_all(scratch, error);
    std::filesystem::create_directories(scratch, error);
    if (error) return fail(scratch + ": " + error.message());
    const hallserver::Verifier verifier(verifierProgram, std::filesystem::absolute(data).string(), scratch,
                                        limits);
    return hallserver::serve(serve, *store, verifier);
}
