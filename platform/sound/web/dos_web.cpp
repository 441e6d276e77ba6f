// SPDX-License-Identifier: MIT
// The beep in the browser: each tone handed to the page, which plays it through WebAudio on the
// audio clock, a fixed short delay after its call or right after the tone before it (so tones
// keep the spacing of their calls), and drops one that would start more than half a second late.
// Browsers start audio only after the player's first key or click; the page opens it then.
#include <emscripten.h>

#include "platform/dos.h"
#include "platform/sound.h"

EM_JS(void, torvan_page_beep, (unsigned frequency, unsigned durationMs), {
    if (Module.torvanPage) Module.torvanPage.beep(frequency, durationMs);
});

EM_JS(void, torvan_page_prepare_sound, (), {
    if (Module.torvanPage) Module.torvanPage.prepareSound();
});

APIRET DosBeep(ULONG frequency, ULONG durationMs) {
    if (frequency < beepMinFrequency || frequency > beepMaxFrequency) return ERROR_INVALID_FREQUENCY;
    torvan_page_beep(frequency, durationMs);
    return NO_ERROR;
}

void soundPrepare() {
    torvan_page_prepare_sound();
}
