// SPDX-License-Identifier: MIT
#include "server/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace hallserver {

namespace {

// What the child says is one short line; anything longer is not the verifier talking.
constexpr std::size_t kMaxAnswer = 4096;

// An empty line gives no fields, and a tab at the very end adds no empty one; parse relies on the
// exact count.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

// Takes the whole text or nothing: "12x" fails because strtoll stops at the x. Twelve characters,
// sign included, always fit a long long.
bool number(const std::string& text, long long* value) {
    if (text.empty() || text.size() > 12) return false;
    char* end = nullptr;
    errno = 0;
    *value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

// The exit status, the first word and the number of fields must all agree, or the verdict is
// Failed. Exit 0 with "matched", 3, 1200, 5000 and 7 between tabs gives level 3, score 1200, 5000
// ticks and 7 checkpoints.
Verdict parse(const std::string& answer, int status) {
    Verdict verdict;
    std::string line = answer.substr(0, answer.find('\n'));
    const std::vector<std::string> f = splitTabs(line);
    long long v[5] = {};
    // -1 stands for a child that did not exit by itself, and so fits none of the answers below.
    const int exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (exit == 0 && f.size() == 5 && f[0] == "matched" && number(f[1], &v[0]) && number(f[2], &v[1]) &&
        number(f[3], &v[2]) && number(f[4], &v[3])) {
        verdict.kind = Verdict::Kind::Matched;
        verdict.level = static_cast<int>(v[0]);
        verdict.score = static_cast<int>(v[1]);
        verdict.ticks = static_cast<std::uint32_t>(v[2]);
        verdict.checkpoints = static_cast<int>(v[3]);
    } else if (exit == 1 && f.size() == 7 && f[0] == "diverged" && number(f[1], &v[0]) &&
               number(f[2], &v[1]) && number(f[3], &v[2]) && number(f[4], &v[3]) && number(f[5], &v[4])) {
        verdict.kind = Verdict::Kind::Diverged;
        verdict.level = static_cast<int>(v[0]);
        verdict.score = static_cast<int>(v[1]);
        verdict.ticks = static_cast<std::uint32_t>(v[2]);
        verdict.failedCheckpoint = static_cast<int>(v[3]);
        verdict.failedTick = static_cast<std::uint32_t>(v[4]);
        verdict.message = f[6];
    } else if (exit == 2 && f.size() == 2 && f[0] == "refused") {
        verdict.kind = Verdict::Kind::Refused;
        verdict.message = f[1];
    } else {
        verdict.kind = Verdict::Kind::Failed;
        verdict.message = WIFSIGNALED(status)
                              ? "the verifier ended by signal " + std::to_string(WTERMSIG(status))
                              : "the verifier ended with " + std::to_string(exit);
    }
    return verdict;
}

// Shared by every Verifier in the process: with the process id it gives each child's folder a name
// no concurrent call uses.
std::atomic<unsigned> children{0};

}  // namespace

Verifier::Verifier(std::string program, std::string dataFolder, std::string scratch, VerifyLimits limits)
    : program_(std::move(program)),
      dataFolder_(std::move(dataFolder)),
      scratch_(std::move(scratch)),
      limits_(limits) {}

// Runs one child from start to end: a fresh folder, two pipes, fork and limits, then a poll loop
// that feeds the recording and collects the answer, and last the wait and the verdict. It changes
// no member, so the pool's threads can share one Verifier.
Verdict Verifier::verify(const std::vector<unsigned char>& bytes) const {
    Verdict failed;
    failed.message = "the verifier could not be started";
    // Each child gets empty profile and data folders of its own: nothing one replay leaves can
    // reach the next.
    const std::string home =
        scratch_ + "/child-" + std::to_string(getpid()) + "-" + std::to_string(children++);
    std::error_code ignored;
    // An earlier process with the same id may have left this folder behind. create_directories
    // returns false for a folder that exists, so going on means it is new and empty.
    std::filesystem::remove_all(home, ignored);
    if (!std::filesystem::create_directories(home, ignored)) return failed;
    struct Cleanup {
        std::string path;
        ~Cleanup() {
            std::error_code e;
            std::filesystem::remove_all(path, e);
        }
    } cleanup{home};

    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    const std::string envHome = "HOME=" + home;
    const std::string envConfig = "XDG_CONFIG_HOME=" + home + "/config";
    const std::string envData = "XDG_DATA_HOME=" + home + "/data";
    const std::string envCache = "XDG_CACHE_HOME=" + home + "/cache";
    const std::string envRuntime = "XDG_RUNTIME_DIR=" + home;
    std::vector<const char*> env = {envHome.c_str(),      envConfig.c_str(),  envData.c_str(),
                                    envCache.c_str(),     envRuntime.c_str(), "QT_QPA_PLATFORM=offscreen",
                                    "PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8",   "QT_LOGGING_RULES=*=false"};
    // A sanitizer build's children keep its options.
    std::vector<std::string> kept;
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) kept.push_back(std::string(name) + "=" + value);
    // The pointers are taken only when kept is complete: a later push_back could move its strings
    // and leave them dangling.
    for (const std::string& entry : kept) env.push_back(entry.c_str());
    env.push_back(nullptr);
    const char* argv[] = {program_.c_str(), dataFolder_.c_str(), nullptr};

    int in[2];
    int out[2];
    // Close-on-exec matters because other threads fork too: a child of theirs that kept in[1]
    // would hold this child's input open, and its end would never come.
    if (pipe2(in, O_CLOEXEC) != 0) return failed;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return failed;
    }
    // The kernel counts CPU time in whole seconds, so 0.5 becomes 1. The shift turns MiB into
    // bytes: 1024 becomes 1073741824.
    const rlim_t cpu = static_cast<rlim_t>(std::ceil(limits_.seconds));
    const rlim_t memory = static_cast<rlim_t>(limits_.memoryMiB) << 20;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child dies with the server.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the server died before prctl took effect, no signal will come; a changed parent id
        // shows it.
        if (getppid() != parent) _exit(127);
        // The server's blocked and ignored signals are not the replay's.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        // The copies made by dup2 do not carry close-on-exec, so they stay open across execve.
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        // Nothing else of the server's: its connections, its database, the other replays' pipes.
        close_range(3, ~0U, 0);
        struct rlimit limit;
        // Soft and hard limits are set alike, here and below, so the replay has no room to raise
        // its own.
        limit.rlim_cur = limit.rlim_max = cpu;
        setrlimit(RLIMIT_CPU, &limit);
#ifndef TORVAN_HALL_NO_ADDRESS_LIMIT
        limit.rlim_cur = limit.rlim_max = memory;
        setrlimit(RLIMIT_AS, &limit);
#endif
        limit.rlim_cur = limit.rlim_max = 0;
        setrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max = 16 << 20;
        setrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limit.rlim_max = 64;
        setrlimit(RLIMIT_NOFILE, &limit);
        if (chdir(home.c_str()) != 0) _exit(127);
        execve(argv[0], const_cast<char* const*>(argv), const_cast<char* const*>(env.data()));
        // Reached only when execve failed. _exit skips the exit handlers and stdio buffers copied
        // from the server; parse reports 127 as Failed.
        _exit(127);
    }
    // The child's ends must be closed here: while this process held out[1], reading out[0] would
    // never meet the end of the output.
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        return failed;
    }
    // One loop serves both directions, so neither may block: a write waiting on a full pipe would
    // hold up reading and the deadline.
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::microseconds(static_cast<std::int64_t>(limits_.seconds * 1e6));
    std::size_t sent = 0;
    std::string answer;
    bool overLimit = false;
    bool outputOpen = true;
    int input = in[1];
    while (outputOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Less than a millisecond left rounds down to 0 and counts as past the deadline.
        if (left.count() <= 0) {
            overLimit = true;
            break;
        }
        // Once input is closed, only the first entry is polled. After an interrupted poll both
        // revents are still 0, so the loop just works out the time left again.
        pollfd fds[2] = {{out[0], POLLIN, 0}, {input, POLLOUT, 0}};
        const int ready = poll(fds, input >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) break;
        if (input >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            // The process must have SIGPIPE ignored: a child that has stopped reading then shows
            // up as an EPIPE error, not as a signal that ends the server.
            const ssize_t wrote = write(input, bytes.data() + sent, bytes.size() - sent);
            if (wrote > 0) sent += static_cast<std::size_t>(wrote);
            // The child no longer takes input but may still have an answer, so the rest counts as
            // sent and reading goes on.
            if (wrote < 0 && errno != EAGAIN && errno != EINTR) sent = bytes.size();
            if (sent == bytes.size()) {
                // Closing the pipe is how the child learns that the recording is complete.
                close(input);
                input = -1;
            }
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[1024];
            const ssize_t got = read(out[0], buffer, sizeof buffer);
            if (got > 0) {
                answer.append(buffer, static_cast<std::size_t>(got));
                if (answer.size() > kMaxAnswer) break;
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                outputOpen = false;
            }
        }
    }
    if (input >= 0) close(input);
    close(out[0]);
    // Whatever it is doing now, it has said all it will: the wait below never hangs.
    if (outputOpen) kill(pid, SIGKILL);
    int status = 0;
    // A signal can interrupt the wait; it is repeated until the child is reaped and status is
    // filled in.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // At the CPU limit the kernel may send SIGXCPU or SIGKILL, so either one counts as a limit
    // passed.
    if (overLimit || (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))) {
        Verdict verdict;
        verdict.kind = Verdict::Kind::OverLimit;
        char seconds[32];
        // %g writes 20 as "20" and 0.5 as "0.5", where std::to_string would add zeros.
        std::snprintf(seconds, sizeof seconds, "%g", limits_.seconds);
        verdict.message = std::string("Its replay ran past the server's limit of ") + seconds +
                          " seconds and " + std::to_string(limits_.memoryMiB) + " MiB: it was stopped.";
        return verdict;
    }
    Verdict verdict = parse(answer, status);
    // A child that could not get its memory ends with an allocation failure.
    if (verdict.kind == Verdict::Kind::Failed && WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) {
        verdict.kind = Verdict::Kind::OverLimit;
        verdict.message = "Its replay ran past the server's memory limit of " +
                          std::to_string(limits_.memoryMiB) + " MiB: it was stopped.";
    }
    return verdict;
}

// Keeps a reference, so verifier must outlive the pool. With 2 workers and 3 queued the capacity
// is 5, and a sixth recording is refused until one is done.
VerifierPool::VerifierPool(const Verifier& verifier, int workers, int queued)
    : verifier_(verifier), capacity_(static_cast<std::size_t>(workers) + static_cast<std::size_t>(queued)) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

// Jobs already queued are still replayed, since a worker leaves only when the queue is empty; the
// joins can therefore take several replays' time.
VerifierPool::~VerifierPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

// Never waits for room: a full pool answers nullopt at once. The lock is held to the end, so no
// worker can take the job before its future has been fetched.
std::optional<std::future<Verdict>> VerifierPool::submit(std::vector<unsigned char> bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (inHand_ >= capacity_) return std::nullopt;
    ++inHand_;
    jobs_.push_back(Job{std::move(bytes), {}});
    std::future<Verdict> result = jobs_.back().result.get_future();
    wake_.notify_one();
    return result;
}

void VerifierPool::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // The wait ends with an empty queue only when the pool is stopping.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs without the lock, so the other workers and submit go on during a replay.
        Verdict verdict = verifier_.verify(job.bytes);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The place is given back before the result is set, so a caller that has its verdict
            // no longer counts against the capacity.
            --inHand_;
        }
        job.result.set_value(std::move(verdict));
    }
}

}  // namespace hallserver
