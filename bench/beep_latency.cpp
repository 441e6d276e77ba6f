// SPDX-License-Identifier: MIT
// Beeps N times and times each from the DosBeep call to its first samples in the recording of
// the sound server's monitor of SINK (parec, raw mono 16-bit at 44.1 kHz, read as it arrives).
// The recording's sample clock is tied to this process's clock near each beep by the earliest
// arrival of the blocks that follow it: a sample's time is taken as early as its block could
// have been recorded, so the figures include the recorder's own shortest delay and err on the
// late side. (One mapping for the whole run is not enough: the monitor skips a few samples when
// the device's stream joins the sink.)
// The device is readied first (soundPrepare, as the game does after its first paint). After the
// first beep, the beeps come in pairs 40 ms apart, as the hits of successive ticks do, the pairs
// 250 to 328 ms apart, every fourth 3 s apart: the first of each pair comes after a quiet spell
// (the engine has closed its device), the second a tick after a beep. The distance between the
// two as heard is counted in samples of the recording.
// Prints the first beep's latency, then for all later ones, those after a quiet spell (and of
// those, after 3 s) and those a tick after a beep the median, minimum, p90, maximum and standard
// deviation, and the spacing of the successive-tick pairs.
// Usage: beep_latency SINK [N]   (PULSE_SERVER names the server)
#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/dos.h"
#include "platform/sound.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int rate = 44100;
constexpr int threshold = 3276;

double msSince(Clock::time_point origin, Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - origin).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: beep_latency SINK [N]\n");
        return 2;
    }
    const int count = argc > 2 ? std::atoi(argv[2]) : 40;
    QCoreApplication app(argc, argv);
    const Clock::time_point origin = Clock::now();
    soundPrepare();

    QProcess recorder;
    recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder.start("parec", {"-d", QString(argv[1]) + ".monitor", "--format=s16le", "--rate=44100",
                             "--channels=1", "--latency-msec=2", "--raw"});
    if (!recorder.waitForStarted(5000)) {
        std::fprintf(stderr, "beep_latency: parec did not start\n");
        return 1;
    }
    std::vector<int16_t> samples;
    QByteArray pending;
    struct Block {
        double arrivedMs;
        std::size_t end;
    };
    std::vector<Block> blocks;
    const auto readUntil = [&](Clock::time_point until) {
        while (Clock::now() < until) {
            if (!recorder.waitForReadyRead(1)) continue;
            const double arrivedMs = msSince(origin, Clock::now());
            pending += recorder.readAllStandardOutput();
            const qsizetype whole = pending.size() / 2 * 2;
            const std::size_t before = samples.size();
            samples.resize(before + whole / 2);
            std::memcpy(samples.data() + before, pending.constData(), whole);
            pending.remove(0, whole);
            blocks.push_back({arrivedMs, samples.size()});
        }
    };
    const auto readFor = [&](double ms) {
        readUntil(Clock::now() + std::chrono::microseconds(static_cast<long>(ms * 1000)));
    };
    while (samples.empty()) readFor(10);
    readFor(300);

    std::vector<double> beepMs;
    for (int i = 0; i < count; ++i) {
        beepMs.push_back(msSince(origin, Clock::now()));
        DosBeep(1760, 20);
        if (i % 8 == 6) {
            // A long spell, as between the hits of a slow rally.
            readFor(3000);
        } else if (i % 2 == 0) {
            // Spacings that do not keep step with the device's blocks.
            readFor(250 + i % 7 * 13);
        } else {
            readUntil(origin + std::chrono::microseconds(static_cast<long>((beepMs.back() + 40) * 1000)));
        }
    }
    readFor(300);
    recorder.terminate();
    recorder.waitForFinished(5000);

    std::vector<double> latencies;
    // Where each beep was heard, in samples of the recording; -1 when it was not.
    std::vector<double> heardAt(beepMs.size(), -1);
    std::vector<double> latencyOf(beepMs.size(), 0);
    // A beep is looked for after the end of the one before: that one may still sound.
    std::size_t previousEnd = 0;
    const std::size_t bridge = rate * 3 / 1000;
    for (std::size_t i = 0; i < beepMs.size(); ++i) {
        // The time of sample 0 as the blocks of the next 200 ms give it.
        double zeroMs = std::numeric_limits<double>::infinity();
        for (const Block& block : blocks) {
            if (block.arrivedMs >= beepMs[i] && block.arrivedMs < beepMs[i] + 200) {
                zeroMs = std::min(zeroMs, block.arrivedMs - block.end * 1000.0 / rate);
            }
        }
        auto k = static_cast<std::size_t>(std::max(0.0, (beepMs[i] - zeroMs) * rate / 1000.0));
        k = std::max(k, previousEnd);
        const double endMs =
            i + 1 < beepMs.size() ? beepMs[i + 1] + 200 : std::numeric_limits<double>::infinity();
        while (k < samples.size() && std::abs(samples[k]) < threshold && zeroMs + k * 1000.0 / rate < endMs)
            ++k;
        if (k >= samples.size() || zeroMs + k * 1000.0 / rate >= endMs) {
            std::printf("beep %zu: not heard\n", i);
            continue;
        }
        latencies.push_back(zeroMs + k * 1000.0 / rate - beepMs[i]);
        latencyOf[i] = latencies.back();
        heardAt[i] = static_cast<double>(k);
        std::size_t end = k;
        for (std::size_t j = k; j < samples.size() && j <= end + bridge; ++j) {
            if (std::abs(samples[j]) >= threshold) end = j;
        }
        previousEnd = end + 1;
    }
    if (latencies.size() < 2) return 1;
    std::printf("first beep: %.1f ms\n", latencies.front());
    // Median, minimum, p90, maximum and standard deviation of the latencies of the beeps chosen.
    const auto summary = [&](const char* what, bool (*chosen)(std::size_t)) {
        std::vector<double> values;
        std::size_t asked = 0;
        for (std::size_t i = 1; i < beepMs.size(); ++i) {
            if (!chosen(i)) continue;
            ++asked;
            if (heardAt[i] >= 0) values.push_back(latencyOf[i]);
        }
        if (values.empty()) return;
        std::sort(values.begin(), values.end());
        double mean = 0;
        for (double v : values) mean += v / values.size();
        double variance = 0;
        for (double v : values) variance += (v - mean) * (v - mean) / values.size();
        std::printf("%s: %zu heard of %zu; latency median %.1f ms, min %.1f, p90 %.1f, max %.1f, std %.2f\n",
                    what, values.size(), asked, values[values.size() / 2], values.front(),
                    values[values.size() * 9 / 10], values.back(), std::sqrt(variance));
    };
    summary("later beeps", [](std::size_t) { return true; });
    summary("  after a quiet spell", [](std::size_t i) { return i % 2 == 1; });
    summary("    after 3 s", [](std::size_t i) { return i % 8 == 7; });
    summary("  a tick after a beep", [](std::size_t i) { return i % 2 == 0; });
    // Heard apart, and heard apart less called apart (what the schedule adds).
    std::vector<double> spacings;
    std::vector<double> errors;
    double callsApart = 0;
    for (std::size_t i = 2; i < heardAt.size(); i += 2) {
        if (heardAt[i - 1] < 0 || heardAt[i] < 0) continue;
        const double heard = (heardAt[i] - heardAt[i - 1]) * 1000.0 / rate;
        spacings.push_back(heard);
        errors.push_back(heard - (beepMs[i] - beepMs[i - 1]));
        callsApart = std::max(callsApart, std::abs(beepMs[i] - beepMs[i - 1] - 40));
    }
    if (spacings.empty()) return 1;
    std::sort(spacings.begin(), spacings.end());
    std::sort(errors.begin(), errors.end());
    std::printf(
        "successive-tick beeps (called 40 ms apart, within %.2f ms): %zu pairs heard %.2f to %.2f ms "
        "apart, median %.2f; heard less called apart %.2f to %.2f ms\n",
        callsApart, spacings.size(), spacings.front(), spacings.back(), spacings[spacings.size() / 2],
        errors.front(), errors.back());
    return 0;
}
