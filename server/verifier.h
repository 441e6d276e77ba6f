// SPDX-License-Identifier: MIT
// Replays recordings in child processes of torvan-hall-verify, each under CPU-time, memory and
// wall-clock limits, a few at a time; the queue in front of them has a bound.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hallserver {

struct Verdict {
    enum class Kind {
        Matched,    // played to its end, every checkpoint matched
        Diverged,   // a checkpoint or its end did not match
        Refused,    // the replay could not read it
        OverLimit,  // it ran past a limit and was stopped
        Failed,     // the verifier could not be run or said nothing sensible
    };
    Kind kind = Kind::Failed;
    int level = 0;
    int score = 0;
    std::uint32_t ticks = 0;
    int checkpoints = 0;
    // Where it diverged: the checkpoint (0 at its end) and its tick.
    int failedCheckpoint = 0;
    std::uint32_t failedTick = 0;
    std::string message;
};

struct VerifyLimits {
    double seconds = 20;             // wall-clock time, and CPU time (whole seconds, rounded up)
    std::uint64_t memoryMiB = 1024;  // address space
};

class Verifier {
public:
    // program: torvan-hall-verify; dataFolder: the installation it plays in (its initial.txt);
    // scratch: a writable folder for each child's own empty profile and data folders.
    Verifier(std::string program, std::string dataFolder, std::string scratch, VerifyLimits limits);
    Verdict verify(const std::vector<unsigned char>& bytes) const;

private:
    std::string program_;
    std::string dataFolder_;
    std::string scratch_;
    VerifyLimits limits_;
};

// Runs verifications on `workers` threads; submit refuses one when `queued` more than those are
// already in hand.
class VerifierPool {
public:
    VerifierPool(const Verifier& verifier, int workers, int queued);
    ~VerifierPool();
    std::optional<std::future<Verdict>> submit(std::vector<unsigned char> bytes);

private:
    struct Job {
        std::vector<unsigned char> bytes;
        std::promise<Verdict> result;
    };
    void work();

    const Verifier& verifier_;
    const std::size_t capacity_;
    std::size_t inHand_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace hallserver
