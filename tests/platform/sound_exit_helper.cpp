// SPDX-License-Identifier: MIT
// Runs the sound service over the platform layer in a process of its own; exits 0 when all of
// it went cleanly. Modes:
//   (none)            the application goes while a long tone plays, twice over, then a beep with
//                     no application left
//   close DELAY_MS    two beeps of one tick (a hit and the lost ball), then closes after DELAY_MS
//   play              a short play: hits in successive ticks, then a hit and the lost ball in one
//   soak SECONDS      a hit about every second (1016 to 1024 ms apart) for SECONDS; prints the count
//   long              a tone of 2 s, and once it has played, two hits a tick apart
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/dos.h"
#include "platform/win.h"
#include "sound_test.h"

namespace {

using namespace std::chrono_literals;

int applicationGoesWhileATonePlays(int argc, char** argv) {
    for (int round = 0; round < 2; ++round) {
        auto* app = new QCoreApplication(argc, argv);
        if (DosBeep(440, 5000) != NO_ERROR) return 1;
        // The first round goes while the tone plays, the second while the device still opens.
        if (round == 0) platform_test::settleTones();
        delete app;
    }
    return DosBeep(1760, 20) == NO_ERROR ? 0 : 1;
}

// The ticks of a game, 40 ms apart, and the beeps each asks for.
int play() {
    struct Beep {
        int tick;
        ULONG frequency;
        ULONG durationMs;
    };
    const Beep beeps[] = {{0, 1760, 20}, {1, 1760, 20}, {2, 1760, 20}, {6, 1760, 20}, {6, 440, 99}};
    const auto start = std::chrono::steady_clock::now();
    for (const Beep& beep : beeps) {
        std::this_thread::sleep_until(start + beep.tick * 40ms);
        if (DosBeep(beep.frequency, beep.durationMs) != NO_ERROR) return 1;
    }
    // The ending screen follows; the program runs on while the last tone plays.
    std::this_thread::sleep_until(start + 12 * 40ms);
    return 0;
}

int soak(int seconds) {
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    int count = 0;
    while (next - start < std::chrono::seconds(seconds)) {
        std::this_thread::sleep_until(next);
        if (DosBeep(1760, 20) != NO_ERROR) return 1;
        ++count;
        next += std::chrono::milliseconds(1016 + count % 9);
    }
    std::this_thread::sleep_for(200ms);
    std::printf("%d\n", count);
    return 0;
}

// Whatever happens to the device meanwhile (the test stops the sound server under it), the hits
// come after the tone, on a device opened again.
int longTone() {
    if (DosBeep(440, 2000) != NO_ERROR) return 1;
    std::this_thread::sleep_for(2500ms);
    if (DosBeep(1760, 20) != NO_ERROR) return 1;
    std::this_thread::sleep_for(40ms);
    if (DosBeep(1760, 20) != NO_ERROR) return 1;
    std::this_thread::sleep_for(300ms);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return applicationGoesWhileATonePlays(argc, argv);
    const HAB hab = WinInitialize(0);
    const HMQ queue = hab != 0 ? WinCreateMsgQueue(hab, 0) : 0;
    if (queue == 0) return 2;
    int status = 3;
    if (std::strcmp(argv[1], "close") == 0 && argc == 3) {
        const bool played = DosBeep(1760, 20) == NO_ERROR && DosBeep(440, 99) == NO_ERROR;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        status = played ? 0 : 1;
    } else if (std::strcmp(argv[1], "play") == 0) {
        status = play();
    } else if (std::strcmp(argv[1], "long") == 0) {
        status = longTone();
    } else if (std::strcmp(argv[1], "soak") == 0 && argc == 3) {
        status = soak(std::atoi(argv[2]));
    }
    WinDestroyMsgQueue(queue);
    WinTerminate(hab);
    return status;
}
