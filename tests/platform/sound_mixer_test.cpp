// SPDX-License-Identifier: MIT
// What the sound engine hands its device, in samples: the test is the device. It asks for each
// block at a time of its own clock (the steady clock's time points, set by the test, so nothing
// here depends on the machine's speed), plays sample n at t0 + n / 44100 s, and keeps every
// sample it was given. Tones' order, length, pitch and their distances are read off those
// samples, to the sample.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tonemixer.h"

namespace {

using Clock = ToneMixer::Clock;
using std::chrono::microseconds;
using std::chrono::nanoseconds;
constexpr int rate = ToneMixer::sampleRate;
// Past a block, the delay of a tone's first sample after its call.
constexpr std::int64_t marginFrames = rate * 2 / 1000;

const Clock::time_point t0 = Clock::time_point() + std::chrono::hours(1);

Clock::time_point at(double ms) {
    return t0 + nanoseconds(std::llround(ms * 1e6));
}

// A length in samples.
std::int64_t frameOf(double ms) {
    return std::llround(ms * rate / 1000.0);
}

// The sample at which a time falls on a device whose sample 0 is at t0.
std::int64_t sampleAt(double ms) {
    return (at(ms) - t0).count() * rate / 1000000000;
}

// A device that asks for blocks of blockFrames, block k at t0 + k blocks + late(k), and keeps
// what it got.
struct Device {
    ToneMixer& mixer;
    int blockFrames;
    std::function<double(std::int64_t)> lateMs = [](std::int64_t) { return 0.0; };
    std::vector<std::int16_t> samples = {};

    Clock::time_point askOf(std::int64_t block) const {
        return t0 + nanoseconds(block * blockFrames * 1000000000 / rate) +
               nanoseconds(std::llround(lateMs(block) * 1e6));
    }
    // Asks for every block due by the time t.
    void runUntil(Clock::time_point t) {
        for (auto block = static_cast<std::int64_t>(samples.size()) / blockFrames; askOf(block) <= t;
             ++block) {
            samples.resize(samples.size() + blockFrames);
            mixer.fill(samples.data() + block * blockFrames, blockFrames, askOf(block));
        }
    }
};

struct Heard {
    std::int64_t first;
    std::int64_t frames;
    double hz;
};

// The tones in the samples: runs of sound, split where two tones meet (a jump in the phase or
// the length of the period), each with its pitch from its rising zero crossings.
std::vector<Heard> tonesIn(const std::vector<std::int16_t>& samples) {
    std::vector<Heard> tones;
    std::size_t i = 0;
    while (i < samples.size()) {
        if (samples[i] == 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        // The ramps start and end at 0; a tone has no run of zeros of more than a sample inside.
        while (end < samples.size() &&
               (samples[end] != 0 || (end + 1 < samples.size() && samples[end + 1] != 0)))
            ++end;
        std::vector<double> rising;
        for (std::size_t k = i; k + 1 < end; ++k) {
            if (samples[k] < 0 && samples[k + 1] >= 0)
                rising.push_back(k + static_cast<double>(-samples[k]) / (samples[k + 1] - samples[k]));
        }
        const double hz =
            rising.size() >= 2 ? (rising.size() - 1) * rate / (rising.back() - rising.front()) : 0;
        tones.push_back({static_cast<std::int64_t>(i), static_cast<std::int64_t>(end - i), hz});
        i = end;
    }
    return tones;
}

std::string describe(const std::vector<Heard>& tones) {
    std::string text;
    for (const Heard& tone : tones) {
        text += std::to_string(std::lround(tone.hz)) + " Hz, " + std::to_string(tone.frames) +
                " samples at " + std::to_string(tone.first) + "; ";
    }
    return text;
}

// Tones asked at uneven times, about a tick apart, on devices of each block length whose
// blocks come on time or up to a millisecond and a half late: each tone starts its delay after
// its call to the sample, lasts its length to the sample, and has its pitch.
TEST(SoundMixerTest, TonesStartTheirDelayAfterTheirCallsWithTheirLengthAndPitch) {
    struct Tone {
        double askedMs;
        double hz;
        int ms;
    };
    const std::vector<Tone> tones = {
        {3.1, 1760, 20},   {43.4, 1760, 20}, {79.95, 1760, 20},  {120.0, 1760, 20}, {161.7, 440, 99},
        {400.2, 1760, 20}, {440.2, 37, 300}, {1000.0, 32767, 5}, {1100.9, 1000, 1}, {1200.3, 1760, 20}};
    for (const int blockFrames : {128, 256, 512, 1024}) {
        for (const bool jitter : {false, true}) {
            ToneMixer mixer;
            mixer.start(blockFrames);
            Device device{mixer, blockFrames};
            std::mt19937 random(blockFrames);
            std::vector<double> late(4000);
            // Every eighth block on time (they tie the clocks), the others up to 1.5 ms late.
            for (std::size_t k = 0; jitter && k < late.size(); ++k)
                late[k] = k % 8 == 0 ? 0 : random() % 1500 / 1000.0;
            device.lateMs = [&late](std::int64_t block) { return late[static_cast<std::size_t>(block)]; };
            for (const Tone& tone : tones) {
                device.runUntil(at(tone.askedMs));
                ASSERT_TRUE(mixer.request(tone.hz, frameOf(tone.ms), at(tone.askedMs)));
            }
            device.runUntil(at(1500));
            const std::vector<Heard> heard = tonesIn(device.samples);
            const std::string where =
                std::to_string(blockFrames) + " frames" + (jitter ? ", late blocks: " : ": ");
            ASSERT_EQ(heard.size(), tones.size()) << where << describe(heard);
            for (std::size_t i = 0; i < tones.size(); ++i) {
                // The first and last samples of the ramps are 0.
                EXPECT_EQ(heard[i].first - 1, sampleAt(tones[i].askedMs) + blockFrames + marginFrames)
                    << where << "tone " << i;
                EXPECT_EQ(heard[i].frames + 2, frameOf(tones[i].ms)) << where << "tone " << i;
                if (tones[i].ms >= 5 && tones[i].hz < 20000) {
                    EXPECT_NEAR(heard[i].hz, tones[i].hz, tones[i].hz * 0.002) << where << "tone " << i;
                }
            }
        }
    }
}

// Asked at once, tones play back to back; one that would start more than half a second late is
// refused, and once the queue has drained a tone keeps its own time again.
TEST(SoundMixerTest, TonesQueueBackToBackAndLateOnesAreRefused) {
    ToneMixer mixer;
    mixer.start(128);
    Device device{mixer, 128};
    device.runUntil(at(10));
    EXPECT_TRUE(mixer.request(440, frameOf(300), at(10)));
    EXPECT_TRUE(mixer.request(880, frameOf(300), at(10)));
    EXPECT_FALSE(mixer.request(1760, frameOf(300), at(10)));
    device.runUntil(at(800));
    EXPECT_FALSE(mixer.busy());
    EXPECT_TRUE(mixer.request(1760, frameOf(50), at(800)));
    device.runUntil(at(1000));
    const std::vector<Heard> heard = tonesIn(device.samples);
    ASSERT_EQ(heard.size(), 3u) << describe(heard);
    const std::int64_t delay = 128 + marginFrames;
    EXPECT_EQ(heard[0].first - 1, sampleAt(10) + delay);
    // The second starts where the first ends.
    EXPECT_EQ(heard[1].first - 1, heard[0].first - 1 + frameOf(300));
    EXPECT_EQ(heard[2].first - 1, sampleAt(800) + delay);
    const double hz[] = {440, 880, 1760};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(heard[i].hz, hz[i], hz[i] * 0.002) << i;
}

// A device opened some time after a tone's call (the sound server slow to answer): the tone
// starts at the device's first sample, whole, unless it would start more than half a second
// after its time: then it is dropped and the device stays silent.
TEST(SoundMixerTest, AToneForADeviceThatOpensLateStartsAtOnceWholeOrIsDropped) {
    struct Case {
        double openedAfterMs;
        bool heard;
    };
    for (const Case c : {Case{6, true}, Case{120, true}, Case{499, true}, Case{510, false}}) {
        ToneMixer mixer;
        EXPECT_TRUE(mixer.request(1760, frameOf(20), at(-c.openedAfterMs)));
        mixer.start(128);
        Device device{mixer, 128};
        device.runUntil(at(600));
        EXPECT_FALSE(mixer.busy());
        const std::vector<Heard> heard = tonesIn(device.samples);
        if (!c.heard) {
            EXPECT_TRUE(heard.empty()) << c.openedAfterMs << ": " << describe(heard);
            continue;
        }
        ASSERT_EQ(heard.size(), 1u) << c.openedAfterMs << ": " << describe(heard);
        EXPECT_EQ(heard[0].first - 1, 0) << c.openedAfterMs;
        EXPECT_EQ(heard[0].frames + 2, frameOf(20)) << c.openedAfterMs;
    }
}

// With a tone to play, blocks that come later than the device could play on count as running
// dry; late ones that the device's buffer covers do not, nor any with nothing to play, nor one of
// a new device's first four.
TEST(SoundMixerTest, ABlockAskedAfterTheDeviceRanOutCountsAsRunningDry) {
    struct Case {
        int blockFrames;
        double lateMs;
        bool tone;
        bool dry;
        double atMs = 200;
    };
    const Case cases[] = {{128, 0, true, false},     {128, 2.5, true, false},     {128, 7.5, true, false},
                          {128, 8.5, true, true},    {128, 30, true, true},       {128, 30, false, false},
                          {1024, 20, true, false},   {1024, 47, true, false},     {1024, 49, true, true},
                          {1024, 200, false, false}, {256, 100, true, true},      {256, 13, true, false},
                          {128, 30, true, false, 8}, {1024, 200, true, false, 60}};
    for (const Case& c : cases) {
        ToneMixer mixer;
        mixer.start(c.blockFrames);
        Device device{mixer, c.blockFrames};
        if (c.tone) {
            EXPECT_TRUE(mixer.request(440, frameOf(400), at(0)));
        }
        // The block at atMs, inside the tone.
        const std::int64_t late = static_cast<std::int64_t>(c.atMs * rate / 1000 / c.blockFrames);
        device.lateMs = [&c, late](std::int64_t block) { return block == late ? c.lateMs : 0.0; };
        device.runUntil(at(2000));
        EXPECT_EQ(mixer.ranDry(), c.dry)
            << c.blockFrames << " frames, " << c.lateMs << " ms late" << (c.tone ? "" : ", nothing to play");
        // A device started again has not run dry.
        mixer.start(c.blockFrames);
        EXPECT_FALSE(mixer.ranDry());
    }
}

// A stream that the sound server starts late keeps that offset for good: from the second block on
// every block comes as late. That is the start, not a device that ran dry; the same offset coming
// in the middle of a tone is.
TEST(SoundMixerTest, AStreamThatStartsLateHasNotRunDry) {
    struct Case {
        int blockFrames;
        std::int64_t fromBlock;
        double lateMs;
        bool dry;
    };
    const Case cases[] = {{128, 1, 40, false}, {512, 1, 40, false}, {1024, 1, 100, false},
                          {128, 20, 40, true}, {512, 10, 40, true}, {128, 20, 5, false}};
    for (const Case& c : cases) {
        ToneMixer mixer;
        mixer.start(c.blockFrames);
        EXPECT_TRUE(mixer.request(440, frameOf(1000), at(0)));
        Device device{mixer, c.blockFrames};
        device.lateMs = [&c](std::int64_t block) { return block >= c.fromBlock ? c.lateMs : 0.0; };
        device.runUntil(at(800));
        EXPECT_EQ(mixer.ranDry(), c.dry)
            << c.blockFrames << " frames, " << c.lateMs << " ms late from block " << c.fromBlock;
    }
}

// On a stream that starts 30 ms late, hits asked a tick apart are still a tick apart, to the
// sample (the late start does not run them into one).
TEST(SoundMixerTest, TonesKeepTheirSpacingOnAStreamThatStartsLate) {
    ToneMixer mixer;
    mixer.start(128);
    Device device{mixer, 128};
    device.lateMs = [](std::int64_t block) { return block >= 1 ? 30.0 : 0.0; };
    const double askedMs[] = {0, 40, 80, 200};
    for (const double ms : askedMs) {
        device.runUntil(at(ms));
        ASSERT_TRUE(mixer.request(1760, frameOf(20), at(ms)));
    }
    device.runUntil(at(600));
    const std::vector<Heard> heard = tonesIn(device.samples);
    ASSERT_EQ(heard.size(), 4u) << describe(heard);
    for (std::size_t i = 1; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].first - heard[0].first, sampleAt(askedMs[i]))
            << "tone " << i << ": " << describe(heard);
    }
    EXPECT_FALSE(mixer.ranDry());
}

// The device may close once nothing is queued or playing and the last tone's samples have been
// followed by two blocks and 5 ms of silence; a tone queued for a closed device plays on the next
// one at its own time, measured on that device's clock.
TEST(SoundMixerTest, QuietOnceTheLastToneIsOutAndTheNextDeviceKeepsTheTime) {
    ToneMixer mixer;
    mixer.start(256);
    Device device{mixer, 256};
    device.runUntil(at(0));
    EXPECT_FALSE(mixer.busy());
    EXPECT_TRUE(mixer.request(1760, frameOf(20), at(1)));
    EXPECT_FALSE(mixer.quiet());
    const std::int64_t end = sampleAt(1) + 256 + marginFrames + frameOf(20);
    const std::int64_t tail = 2 * 256 + rate / 200;
    while (static_cast<std::int64_t>(device.samples.size()) < end + tail) {
        EXPECT_FALSE(mixer.quiet()) << device.samples.size();
        device.runUntil(device.askOf(static_cast<std::int64_t>(device.samples.size()) / 256));
    }
    EXPECT_TRUE(mixer.quiet());
    EXPECT_TRUE(mixer.request(440, frameOf(99), at(300)));
    EXPECT_FALSE(mixer.quiet());

    // The tone was asked 1.5 ms before the next device's first block.
    mixer.start(128);
    Device next{mixer, 128};
    next.lateMs = [](std::int64_t) { return 301.5; };
    next.runUntil(at(500));
    const std::vector<Heard> heard = tonesIn(next.samples);
    ASSERT_EQ(heard.size(), 1u) << describe(heard);
    EXPECT_EQ(heard[0].first - 1, 128 + marginFrames + sampleAt(-1.5));
    EXPECT_EQ(heard[0].frames + 2, frameOf(99));
    EXPECT_NEAR(heard[0].hz, 440, 1);
}

}  // namespace
