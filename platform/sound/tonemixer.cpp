// SPDX-License-Identifier: MIT
#include "tonemixer.h"

#include <algorithm>
#include <cstring>

namespace {

using std::chrono::nanoseconds;

// How long a device's earliest block is trusted to tie its sample clock to ours.
constexpr auto clockWindow = std::chrono::milliseconds(500);
// Past the tone's own block, the margin for a device's thread that asks a little late.
constexpr std::int64_t marginFrames = ToneMixer::sampleRate * 2 / 1000;

nanoseconds durationOf(std::int64_t frames) {
    return nanoseconds(frames * 1000000000 / ToneMixer::sampleRate);
}

std::int64_t framesIn(nanoseconds duration) {
    return duration.count() * ToneMixer::sampleRate / 1000000000;
}

}  // namespace

void ToneMixer::start(int blockFrames) {
    blockFrames_ = blockFrames;
    delayFrames_ = blockFrames + marginFrames;
    rendered_ = 0;
    toneEnd_ = 0;
    ranDry_ = false;
    clock_ = {};
    steadyClock_ = {};
}

bool ToneMixer::request(double frequency, std::int64_t frames, Clock::time_point asked) {
    const std::int64_t ahead = queuedFrames_ + (playing_ ? playing_->framesLeft() : 0);
    if (ahead > latestStartFrames) return false;
    queue_.push_back({frequency, frames, asked});
    queuedFrames_ += frames;
    return true;
}

void ToneMixer::clear() {
    queue_.clear();
    queuedFrames_ = 0;
    playing_.reset();
}

void ToneMixer::EarliestZero::observe(Clock::time_point now, Clock::time_point zero) {
    if (!started || now - windowStart > clockWindow) {
        previous = started ? current : zero;
        current = zero;
        windowStart = now;
        started = true;
    } else {
        current = std::min(current, zero);
    }
}

void ToneMixer::observe(Clock::time_point now, std::int64_t frame) {
    const Clock::time_point zero = now - durationOf(frame);
    clock_.observe(now, zero);
    // A new device's first block is asked for as it opens, before the sound server plays
    // anything; the next may come tens of milliseconds later while the server starts the stream,
    // and the blocks after it keep that offset. The tones stay on the first block's clock (so
    // they keep their spacing), but that offset is no sign of a device that ran dry.
    if (frame == 0) return;
    steadyClock_.observe(now, zero);
    // The earliest block came with the most still to play, no more than the device holds (a
    // block or two): one that much later than it found the device empty. That matters only with
    // a tone to play, and not in a new device's first blocks: longer blocks would not make the
    // stream's start sooner.
    if (busy() && frame >= 4 * blockFrames_ &&
        now - steadyClock_.value() - durationOf(frame) > durationOf(2 * blockFrames_ + marginFrames)) {
        ranDry_ = true;
    }
}

std::int64_t ToneMixer::frameAt(Clock::time_point t) const {
    return framesIn(t - clock_.value());
}

void ToneMixer::fill(std::int16_t* out, std::int64_t count, Clock::time_point now) {
    const std::int64_t first = rendered_;
    observe(now, first);
    std::int64_t done = 0;
    while (done < count) {
        if (!playing_) {
            if (queue_.empty()) break;
            const Pending& next = queue_.front();
            const std::int64_t wanted = frameAt(next.asked) + delayFrames_;
            const std::int64_t start = std::max(wanted, first + done);
            if (start - wanted > latestStartFrames) {
                queuedFrames_ -= next.frames;
                queue_.pop_front();
                continue;
            }
            if (start >= first + count) break;
            const std::int64_t gap = start - (first + done);
            std::memset(out + done, 0, static_cast<std::size_t>(gap) * sizeof(std::int16_t));
            done += gap;
            playing_.emplace(next.frequency, next.frames, sampleRate);
            queuedFrames_ -= next.frames;
            queue_.pop_front();
        }
        done += playing_->render(out + done, count - done);
        if (playing_->framesLeft() == 0) {
            playing_.reset();
            toneEnd_ = first + done;
        }
    }
    std::memset(out + done, 0, static_cast<std::size_t>(count - done) * sizeof(std::int16_t));
    rendered_ = first + count;
}
