// SPDX-License-Identifier: MIT
// A sine tone of a given pitch and length, rendered a block at a time as mono 16-bit samples.
#pragma once

#include <cstdint>

class SoundTone {
public:
    SoundTone(double frequency, std::int64_t frames, int sampleRate);

    // Writes the next samples, up to count; returns how many (fewer once the tone has ended).
    std::int64_t render(std::int16_t* out, std::int64_t count);
    std::int64_t framesLeft() const { return frames_ - position_; }

private:
    double step_;
    double phase_ = 0;
    std::int64_t frames_;
    std::int64_t position_ = 0;
    std::int64_t rampFrames_;
};
