/*
 * Generates a sine tone as a read-only stream that an audio sink pulls from. SoundPlayer::play
 * starts the sink on it; a read turns the frames from position_ onward into samples through
 * sampleAt, writes them in the device's own format and moves position_ on. Once the last frame is
 * out, reads return 0 bytes.
 */
#include "platform/soundtone.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Loud enough to hear over game music, soft enough not to startle.
constexpr double amplitude = 0.3;
// A short ramp at each end keeps the tone from clicking without blurring its length.
constexpr double rampSeconds = 0.0005;

}  // namespace

SoundTone::SoundTone(const QAudioFormat& format, double frequency, qint64 frames, QObject* parent)
    : QIODevice(parent), format_(format), frequency_(frequency), frames_(frames) {
    // At 44100 Hz the ramp is 22 frames. It is at least 1 because sampleAt divides by it.
    rampFrames_ = std::max<qint64>(1, std::llround(rampSeconds * format.sampleRate()));
    open(QIODevice::ReadOnly);
}

qint64 SoundTone::bytesAvailable() const {
    return (frames_ - position_) * format_.bytesPerFrame() + QIODevice::bytesAvailable();
}

// Time comes from the frame number rather than a running sum, so rounding does not build up. Where
// the two ramps overlap the lower one counts: in a tone of 11 frames with 22-frame ramps, frame 5
// gets 5/22.
double SoundTone::sampleAt(qint64 frame) const {
    double envelope = 1.0;
    if (frame < rampFrames_) envelope = static_cast<double>(frame) / rampFrames_;
    if (frames_ - 1 - frame < rampFrames_) {
        envelope = std::min(envelope, static_cast<double>(frames_ - 1 - frame) / rampFrames_);
    }
    const double t = static_cast<double>(frame) / format_.sampleRate();
    return amplitude * envelope * std::sin(2.0 * std::numbers::pi * frequency_ * t);
}

qint64 SoundTone::readData(char* data, qint64 maxSize) {
    const int frameBytes = format_.bytesPerFrame();
    const int sampleBytes = format_.bytesPerSample();
    if (frameBytes <= 0) return -1;
    // Whole frames only: with 4-byte frames, a maxSize of 10 yields 2 frames and 8 bytes.
    const qint64 count = std::min(maxSize / frameBytes, frames_ - position_);
    char* out = data;
    for (qint64 i = 0; i < count; ++i) {
        const double value = sampleAt(position_ + i);
        for (int channel = 0; channel < format_.channelCount(); ++channel) {
            switch (format_.sampleFormat()) {
                case QAudioFormat::UInt8: {
                    // Unsigned samples rest at 128, so this tone stays between 90 and 166.
                    const auto sample = static_cast<quint8>(std::lround(128.0 + value * 127.0));
                    std::memcpy(out, &sample, sizeof sample);
                    break;
                }
                case QAudioFormat::Int16: {
                    const auto sample = static_cast<qint16>(std::lround(value * 32767.0));
                    std::memcpy(out, &sample, sizeof sample);
                    break;
                }
                case QAudioFormat::Int32: {
                    const auto sample = static_cast<qint32>(std::llround(value * 2147483647.0));
                    std::memcpy(out, &sample, sizeof sample);
                    break;
                }
                case QAudioFormat::Float: {
                    const auto sample = static_cast<float>(value);
                    std::memcpy(out, &sample, sizeof sample);
                    break;
                }
                default:
                    std::memset(out, 0, sampleBytes);
                    break;
            }
            out += sampleBytes;
        }
    }
    position_ += count;
    return count * frameBytes;
}
