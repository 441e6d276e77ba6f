// SPDX-License-Identifier: MIT
#include "soundtone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Loud enough to hear over game music, soft enough not to startle.
constexpr double amplitude = 0.3;
// A short ramp at each end keeps the tone from clicking without blurring its length.
constexpr double rampSeconds = 0.0005;
constexpr double turn = 2.0 * std::numbers::pi;

}  // namespace

SoundTone::SoundTone(double frequency, std::int64_t frames, int sampleRate)
    : step_(turn * frequency / sampleRate),
      frames_(frames),
      rampFrames_(std::max<std::int64_t>(1, std::llround(rampSeconds * sampleRate))) {}

std::int64_t SoundTone::render(std::int16_t* out, std::int64_t count) {
    const std::int64_t n = std::min(count, framesLeft());
    for (std::int64_t i = 0; i < n; ++i, ++position_) {
        const std::int64_t fromEnd = frames_ - 1 - position_;
        double envelope = 1.0;
        if (position_ < rampFrames_) envelope = static_cast<double>(position_) / rampFrames_;
        if (fromEnd < rampFrames_) envelope = std::min(envelope, static_cast<double>(fromEnd) / rampFrames_);
        out[i] = static_cast<std::int16_t>(std::lround(amplitude * envelope * std::sin(phase_) * 32767.0));
        // Kept within one turn so that a long tone keeps its pitch exact.
        phase_ += step_;
        if (phase_ >= turn) phase_ -= turn;
    }
    return n;
}
