// SPDX-License-Identifier: MIT
#include "platform/dos.h"

#include <mutex>
#include <vector>

#include "platform/sound.h"
#include "platform/trace.h"
#include "sound_test.h"
#include "soundengine.h"

namespace {

// The last tones asked for, for the tests; kept short so that a long game does not grow it.
constexpr std::size_t keptTones = 256;

struct Requested {
    std::mutex mutex;
    std::vector<platform_test::Tone> tones;
    bool toldOutOfRange = false;
};

// Never destroyed: a thread may beep while the process ends.
Requested& requested() {
    static Requested* r = new Requested;
    return *r;
}

// False, after saying so once, for a pitch out of range.
bool keep(const platform_test::Tone& tone) {
    Requested& r = requested();
    std::lock_guard lock(r.mutex);
    if (r.tones.size() >= keptTones) r.tones.erase(r.tones.begin());
    r.tones.push_back(tone);
    if (tone.frequency >= beepMinFrequency && tone.frequency <= beepMaxFrequency) return true;
    traceOnce(r.toldOutOfRange, "DosBeep: frequency out of range, not played\n");
    return false;
}

}  // namespace

APIRET DosBeep(ULONG frequency, ULONG durationMs) {
    if (!keep({frequency, durationMs})) return ERROR_INVALID_FREQUENCY;
    if (durationMs != 0) SoundEngine::request(frequency, durationMs);
    return NO_ERROR;
}

void soundPrepare() {
    SoundEngine::prepare();
}

namespace platform_test {

std::vector<Tone> requestedTones() {
    Requested& r = requested();
    std::lock_guard lock(r.mutex);
    return r.tones;
}

void clearRequestedTones() {
    Requested& r = requested();
    std::lock_guard lock(r.mutex);
    r.tones.clear();
}

void settleTones() {
    SoundEngine::settle();
}

}  // namespace platform_test
