// SPDX-License-Identifier: MIT
#include "platform/dos.h"

#include <vector>

#include "platform/trace.h"
#include "sound_test.h"
#include "soundengine.h"

namespace {

// The last tones asked for, for the tests; kept short so that a long game does not grow it.
constexpr std::size_t keptTones = 256;

std::vector<platform_test::Tone>& tones() {
    static std::vector<platform_test::Tone> requested;
    return requested;
}

void keep(const platform_test::Tone& tone) {
    std::vector<platform_test::Tone>& kept = tones();
    if (kept.size() >= keptTones) kept.erase(kept.begin());
    kept.push_back(tone);
}

}  // namespace

APIRET DosBeep(ULONG frequency, ULONG durationMs) {
    keep({frequency, durationMs});
    if (frequency < beepMinFrequency || frequency > beepMaxFrequency) {
        TRACE_ONCE("DosBeep: frequency out of range, not played\n");
        return ERROR_INVALID_FREQUENCY;
    }
    if (durationMs != 0) SoundEngine::request(frequency, durationMs);
    return NO_ERROR;
}

namespace platform_test {

const std::vector<Tone>& requestedTones() {
    return tones();
}

void clearRequestedTones() {
    tones().clear();
}

void settleTones() {
    SoundEngine::settle();
}

}  // namespace platform_test
