// Lets the application go while a long tone plays, twice over, then beeps with no application
// left; exits 0 when all of that went cleanly.
#include <QCoreApplication>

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
    return DosBeep(1760, 20) == NO_ERROR ? 0 : 1;
}
