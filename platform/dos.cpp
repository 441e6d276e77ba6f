/*
 * Takes beep requests, records each one, refuses frequencies out of range and hands the rest to
 * the sound player, while tests read, clear and wait on the same record.
 */
#include "platform/dos.h"

#include <vector>

#include "platform/soundplayer.h"
#include "platform/test_observer.h"
#include "platform/trace.h"

namespace {

std::vector<platform_test::Tone>& tones() {
    static std::vector<platform_test::Tone> requested;
    return requested;
}

}  // namespace

APIRET DosBeep(ULONG frequency, ULONG durationMs) {
    // Recorded before any check, so refused, zero-length and silent requests are in the list as
    // well.
    tones().push_back({frequency, durationMs});
    if (frequency < beepMinFrequency || frequency > beepMaxFrequency) {
        static bool traced = false;
        if (!traced) {
            traced = true;
            trace("DosBeep: frequency out of range, not played\n");
        }
        return ERROR_INVALID_FREQUENCY;
    }
    if (durationMs == 0) return NO_ERROR;
    SoundPlayer* player = SoundPlayer::instance();
    if (player == nullptr) {
        static bool traced = false;
        if (!traced) {
            traced = true;
            trace("DosBeep: no application, beeps are silent\n");
        }
        // Having no player is still a success to the caller; only a frequency out of range gives
        // an error.
        return NO_ERROR;
    }
    player->request(frequency, durationMs);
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
    SoundPlayer::settle();
}

}  // namespace platform_test
