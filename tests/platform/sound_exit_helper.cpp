// Lets the application go while a long tone plays, twice over, then beeps with no application
// left; exits 0 when all of that went cleanly.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/dos.h"
#include "platform/test_observer.h"

int main(int argc, char** argv) {
    for (int round = 0; round < 2; ++round) {
        auto* app = new QCoreApplication(argc, argv);
        if (DosBeep(440, 5000) != NO_ERROR) return 1;
        // The first round goes while the tone plays, the second while it is still asked for.
        if (round == 0) platform_test::settleTones();
        delete app;
    }
    const int status = DosBeep(1760, 20) == NO_ERROR ? 0 : 1;
    // Qt Multimedia's own exit-time teardown of its sound server connection races with the
    // server library's threads now and then (an abort inside libpulse after main returns); that
    // is not what this checks, so the helper ends without the library's exit handlers.
    std::fflush(nullptr);
    std::_Exit(status);
}
