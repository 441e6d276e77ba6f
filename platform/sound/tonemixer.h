// SPDX-License-Identifier: MIT
// What the sound device plays, block by block, on the device's own sample clock: each tone starts
// a fixed delay after it was asked for (a block and 2 ms, so that the block it falls in has not
// been asked for yet) or right after the tone before it, and silence fills the rest. The mixer
// knows nothing of SDL: the device's thread hands it each block with the time it was asked for,
// and the engine asks it whether the device may close (nothing left to play) or ran dry (a block
// asked for later than the device could have played on). Not thread-safe: the engine locks.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "soundtone.h"

class ToneMixer {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int sampleRate = 44100;
    // A tone that would start later than this after its time is dropped: it would no longer
    // match what the game showed.
    static constexpr std::int64_t latestStartFrames = sampleRate / 2;

    // A device starts with blocks of the given frames; its first block is sample 0.
    void start(int blockFrames);
    // Queues a tone of frames samples asked for at asked; false when the tones queued already
    // reach further ahead than a tone may start late.
    bool request(double frequency, std::int64_t frames, Clock::time_point asked);
    // Fills the device's next block of count samples, asked for at now.
    void fill(std::int16_t* out, std::int64_t count, Clock::time_point now);
    // Forgets the tones queued and playing.
    void clear();

    // A tone is queued or playing.
    bool busy() const { return playing_.has_value() || !queue_.empty(); }
    // Nothing to play, and the last tone's samples are out of the device: it may close. (Closing
    // drops what the sound server has not played yet.)
    bool quiet() const { return !busy() && rendered_ >= toneEnd_ + tailFrames(); }
    // Since start, with a tone queued or playing, a block after the first four was asked for
    // after the device had played everything handed to it (on the clock of the blocks after the
    // first: the sound server may start the stream well after the device opened).
    bool ranDry() const { return ranDry_; }
    int blockFrames() const { return static_cast<int>(blockFrames_); }
    // The samples handed to the device since start.
    std::int64_t rendered() const { return rendered_; }
    // The sample at which a time falls, on the device's clock (once a block has been asked for).
    std::int64_t frameAt(Clock::time_point t) const;
    // The delay from a tone's call to its first sample with the current blocks.
    std::int64_t delayFrames() const { return delayFrames_; }

private:
    struct Pending {
        double frequency;
        std::int64_t frames;
        Clock::time_point asked;
    };

    void observe(Clock::time_point now, std::int64_t frame);
    // The silence handed after a tone before the device may close: two blocks and 5 ms.
    std::int64_t tailFrames() const { return 2 * blockFrames_ + sampleRate / 200; }

    std::deque<Pending> queue_;
    std::int64_t queuedFrames_ = 0;
    std::optional<SoundTone> playing_;
    std::int64_t rendered_ = 0;
    // The sample after the last tone's last one.
    std::int64_t toneEnd_ = 0;
    std::int64_t blockFrames_ = 1024;
    std::int64_t delayFrames_ = 0;
    bool ranDry_ = false;
    // A device's sample 0 on the steady clock: as early as any block of the last half second or
    // so puts it. A block asked for late (the device's thread was slow) does not move it; a device
    // whose clock runs apart from ours, or that lost samples, is followed within a second.
    struct EarliestZero {
        bool started = false;
        Clock::time_point windowStart;
        Clock::time_point previous;
        Clock::time_point current;

        void observe(Clock::time_point now, Clock::time_point zero);
        Clock::time_point value() const { return std::min(previous, current); }
    };
    // From every block: where the tones go. From the blocks after the first: whether the device
    // ran dry.
    EarliestZero clock_;
    EarliestZero steadyClock_;
};
