// SPDX-License-Identifier: MIT
// AppWindow: the dispatcher's result rules and the order of run.
#include "app/app_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win.h"
#include "test_observer.h"
#include "window_internal.h"

namespace {

// Every handler records its message and answers what the test sets.
class ProbeWindow : public AppWindow {
public:
    using AppWindow::AppWindow;
    // One integer serves every result type: the handlers cast it to their own, so a test can also
    // try values without a name.
    int32_t answer = 0;
    // Stays 0 until a handler runs, which is how the tests see that none did.
    ULONG called = 0;
    HWND createFrame = 0, createClient = 0;

// A handler of each result type answers `answer` as that type (any value, not only the named
// ones: dispatch's rule decides on the value); one whose result is dropped has none.
#define PROBE(type, name, number)         \
    type name(MPARAM, MPARAM) override {  \
        called = number;                  \
        return static_cast<type>(answer); \
    }
#define PROBE_DROPPED(name, number)      \
    void name(MPARAM, MPARAM) override { \
        called = number;                 \
    }
    // Together with onCreate below, these handlers cover the 23 messages of dispatchCases; a
    // handler added here needs a row there to be tested.
    PROBE_DROPPED(onClose, WM_CLOSE)
    PROBE_DROPPED(onDestroy, WM_DESTROY)
    PROBE(OneOrDefault, onSize, WM_SIZE)
    PROBE(OneOrDefault, onMinMaxFrame, WM_MINMAXFRAME)
    PROBE(int32_t, onPaint, WM_PAINT)
    PROBE(int32_t, onCommand, WM_COMMAND)
    PROBE(KeyResult, onChar, WM_CHAR)
    PROBE(OneOrDefault, onTimer, WM_TIMER)
    PROBE_DROPPED(onSetFocus, WM_SETFOCUS)
    PROBE(int32_t, onRealizePalette, WM_REALIZEPALETTE)
    PROBE_DROPPED(onButton1Down, WM_BUTTON1DOWN)
    PROBE_DROPPED(onButton2Down, WM_BUTTON2DOWN)
    PROBE_DROPPED(onButton3Down, WM_BUTTON3DOWN)
    PROBE(ZeroOrDefault, onButton1Up, WM_BUTTON1UP)
    PROBE(ZeroOrDefault, onButton2Up, WM_BUTTON2UP)
    PROBE(ZeroOrDefault, onButton3Up, WM_BUTTON3UP)
    PROBE_DROPPED(onButton1DblClk, WM_BUTTON1DBLCLK)
    PROBE_DROPPED(onButton2DblClk, WM_BUTTON2DBLCLK)
    PROBE_DROPPED(onButton3DblClk, WM_BUTTON3DBLCLK)
    PROBE(ZeroOrDefault, onMouseMove, WM_MOUSEMOVE)
    PROBE(int32_t, onVisibleRegionEnabled, WM_VRNENABLED)
    PROBE(int32_t, onVisibleRegionDisabled, WM_VRNDISABLED)
#undef PROBE
#undef PROBE_DROPPED
    void onCreate(HWND frame, HWND client, MPARAM, MPARAM) override {
        // Written out because this handler also takes the two windows; they are kept so that the
        // run test can compare them with the window's own handles.
        called = WM_CREATE;
        createFrame = frame;
        createClient = client;
    }
};

// Fills the constructor's argument for tests that call dispatch themselves or whose run ends
// before a window exists.
MRESULT noProc(HWND, ULONG, MPARAM, MPARAM) {
    return nullptr;
}

// The rule of one message: "discarded" (always default), "returned" (the handler's result, never
// default), or a value v: v gives v without default ("equal"), anything else the default.
enum class Rule { Discarded, Returned, OneOrDefault, MinusOneIsZero, ZeroOrDefault };

// One row for each handled message; name also becomes the end of the test's name, so it must be
// unique and hold only letters, digits and underscores.
struct DispatchCase {
    const char* name;
    ULONG msg;
    Rule rule;
};

const DispatchCase dispatchCases[] = {
    {"Create", WM_CREATE, Rule::Discarded},
    {"Close", WM_CLOSE, Rule::Discarded},
    {"Destroy", WM_DESTROY, Rule::Discarded},
    {"Size", WM_SIZE, Rule::OneOrDefault},
    {"MinMaxFrame", WM_MINMAXFRAME, Rule::OneOrDefault},
    {"Paint", WM_PAINT, Rule::Returned},
    {"Command", WM_COMMAND, Rule::Returned},
    {"Char", WM_CHAR, Rule::MinusOneIsZero},
    {"Timer", WM_TIMER, Rule::OneOrDefault},
    {"SetFocus", WM_SETFOCUS, Rule::Discarded},
    {"RealizePalette", WM_REALIZEPALETTE, Rule::Returned},
    {"Button1Down", WM_BUTTON1DOWN, Rule::Discarded},
    {"Button2Down", WM_BUTTON2DOWN, Rule::Discarded},
    {"Button3Down", WM_BUTTON3DOWN, Rule::Discarded},
    {"Button1Up", WM_BUTTON1UP, Rule::ZeroOrDefault},
    {"Button2Up", WM_BUTTON2UP, Rule::ZeroOrDefault},
    {"Button3Up", WM_BUTTON3UP, Rule::ZeroOrDefault},
    {"Button1DblClk", WM_BUTTON1DBLCLK, Rule::Discarded},
    {"Button2DblClk", WM_BUTTON2DBLCLK, Rule::Discarded},
    {"Button3DblClk", WM_BUTTON3DBLCLK, Rule::Discarded},
    {"MouseMove", WM_MOUSEMOVE, Rule::ZeroOrDefault},
    {"VrnEnabled", WM_VRNENABLED, Rule::Returned},
    {"VrnDisabled", WM_VRNDISABLED, Rule::Returned},
};

class Dispatch : public ::testing::TestWithParam<DispatchCase> {
protected:
    // The recording is a switch shared by the whole test program, so it is on only while one of
    // these tests runs.
    void SetUp() override { platform_test::setDefaultProcessingRecorded(true); }
    void TearDown() override { platform_test::setDefaultProcessingRecorded(false); }
};

// Kept: each handler's result rule is the old game's.
TEST_P(Dispatch, HandlerResultDecidesBetweenItsValueAndTheDefault) {
    const DispatchCase& c = GetParam();
    // 1, -1 and 0 are the values the three conditional rules single out; 7 is one that none of
    // them does.
    for (int32_t answer : {0, 1, -1, 7}) {
        // A new window for each answer starts with called at 0, so a handler that ran for an
        // earlier answer cannot satisfy the check below.
        ProbeWindow window(noProc);
        window.answer = answer;
        // Without this the count below would include the defaults of earlier answers.
        platform_test::clearDefaultProcessedMessages();
        const MRESULT result = window.dispatch(0x10001, c.msg, MPFROMLONG(3), MPFROMLONG(4));
        EXPECT_EQ(window.called, c.msg) << c.name;
        bool defaulted = false;
        ULONG expected = 0;
        switch (c.rule) {
            case Rule::Discarded:
                defaulted = true;
                break;
            case Rule::Returned:
                // An answer of -1 is expected back as the largest ULONG, and the default must stay
                // out of it.
                expected = static_cast<ULONG>(answer);
                break;
            case Rule::OneOrDefault:
                // For WM_SIZE, answer 1 gives 1 with no default; answers 0, -1 and 7 each give one
                // default call and the result 0.
                defaulted = answer != 1;
                expected = answer == 1 ? 1 : 0;
                break;
            case Rule::MinusOneIsZero:
                // expected stays 0: an answer of -1 means the key is done with and gives 0, while
                // 0, 1 and 7 go to the default.
                defaulted = answer != -1;
                break;
            case Rule::ZeroOrDefault:
                // The result is 0 on both paths here, so only the count of default calls tells
                // them apart.
                defaulted = answer != 0;
                break;
        }
        const std::vector<ULONG> defaults = platform_test::defaultProcessedMessages();
        EXPECT_EQ(defaults.size(), defaulted ? 1u : 0u) << c.name << " answer " << answer;
        // EXPECT_EQ does not end the test when the count is wrong, so the empty check guards the
        // index.
        if (defaulted && !defaults.empty()) {
            EXPECT_EQ(defaults[0], c.msg) << c.name;
        }
        // The default answers 0 for every message the window may get here.
        EXPECT_EQ(LONGFROMMR(result), defaulted ? 0u : expected) << c.name << " answer " << answer;
    }
}

INSTANTIATE_TEST_SUITE_P(AllHandlers, Dispatch, ::testing::ValuesIn(dispatchCases),
                         [](const ::testing::TestParamInfo<DispatchCase>& test) {
                             return std::string(test.param.name);
                         });

// Kept: the old game's cut at 0x7F.
TEST(DispatchOthers, MessagesAboveThe23GoToTheDefaultWithoutAHandler) {
    platform_test::setDefaultProcessingRecorded(true);
    for (ULONG msg : {WM_NULL, WM_HELP, 0x0080u, 0x00FFu, 0x0222u, WM_USER}) {
        ProbeWindow window(noProc);
        // Not 0, so that a handler called by mistake would show in the result as well as in
        // called.
        window.answer = 5;
        platform_test::clearDefaultProcessedMessages();
        EXPECT_EQ(window.dispatch(0x10001, msg, nullptr, nullptr), nullptr) << msg;
        EXPECT_EQ(window.called, 0u) << msg;
        // ASSERT rather than EXPECT, because the next line reads element 0.
        ASSERT_EQ(platform_test::defaultProcessedMessages().size(), 1u) << msg;
        EXPECT_EQ(platform_test::defaultProcessedMessages()[0], msg);
    }
    platform_test::setDefaultProcessingRecorded(false);
}

TEST(DispatchOthers, OnlyTheLow16BitsOfTheNumberCount) {
    ProbeWindow window(noProc);
    window.answer = 9;
    // 0x00010000 | WM_PAINT must lose its high half and reach onPaint, whose 9 comes back
    // unchanged.
    EXPECT_EQ(LONGFROMMR(window.dispatch(0x10001, 0x00010000u | WM_PAINT, nullptr, nullptr)), 9u);
    EXPECT_EQ(window.called, WM_PAINT);
}

// The default procedure must see the message the handler was chosen for: a close whose default
// gets another number would never post WM_QUIT.
TEST(DispatchOthers, TheDefaultGetsThe16BitNumberToo) {
    struct Case {
        ULONG msg;
        ULONG handled;  // the handler called, 0 for none
    };
    // The answer stays 0, which sends WM_SIZE to the default too, so each row expects exactly one
    // default call; the last row becomes 0x0080, which has no handler.
    const Case cases[] = {
        {0x00010000u | WM_CLOSE, WM_CLOSE},
        {0xABCD0000u | WM_BUTTON1DOWN, WM_BUTTON1DOWN},
        {0x00010000u | WM_SIZE, WM_SIZE},
        {0x00020000u | 0x0080u, 0},
    };
    platform_test::setDefaultProcessingRecorded(true);
    for (const Case& c : cases) {
        ProbeWindow window(noProc);
        platform_test::clearDefaultProcessedMessages();
        window.dispatch(0x10001, c.msg, nullptr, nullptr);
        EXPECT_EQ(window.called, c.handled) << std::hex << c.msg;
        ASSERT_EQ(platform_test::defaultProcessedMessages().size(), 1u) << std::hex << c.msg;
        EXPECT_EQ(platform_test::defaultProcessedMessages()[0], c.msg & 0xFFFFu) << std::hex << c.msg;
    }
    platform_test::setDefaultProcessingRecorded(false);
}

// The handles are 0 until run fills them; the Run tests below rely on that to tell whether a
// window was made.
TEST(AppWindowConstruction, HoldsTheProcedureAndNoHandles) {
    ProbeWindow window(noProc);
    EXPECT_EQ(window.windowProcedure, &noProc);
    EXPECT_EQ(window.anchorBlock, 0u);
    EXPECT_EQ(window.frameWindow, 0u);
    EXPECT_EQ(window.clientWindow, 0u);
}

// run: the window object gets WM_CREATE with its frame and client, the loop runs between its two
// trace points until WM_QUIT, then the window is destroyed and the services end.
class RunWindow : public ProbeWindow {
public:
    using ProbeWindow::ProbeWindow;
    std::string* log = nullptr;
    // The messages are posted, not sent, so they wait in the queue until the loop starts; that
    // puts [close] between the two loop traces. WM_USER goes first and has no handler, so the loop
    // must get past it to reach the close.
    void onCreate(HWND frame, HWND client, MPARAM mp1, MPARAM mp2) override {
        ProbeWindow::onCreate(frame, client, mp1, mp2);
        std::fputs("[create]", stderr);
        WinPostMsg(client, WM_USER, nullptr, nullptr);
        WinPostMsg(client, WM_CLOSE, nullptr, nullptr);
    }
    // Only leaves a mark: the close handler's result is dropped, so dispatch still passes WM_CLOSE
    // to the default, which posts WM_QUIT.
    void onClose(MPARAM, MPARAM) override { std::fputs("[close]", stderr); }
    void onDestroy(MPARAM, MPARAM) override {
        // "[destroy-late]" does not contain "[destroy]", so a destroy that comes after the
        // services ended fails the search in the test.
        std::fputs(platform_internal::windowServicesUp() ? "[destroy]" : "[destroy-late]", stderr);
    }
};

// A window procedure is a plain function without an object, so runProc finds its window here; it
// must be set before run, as creating the window already dispatches.
RunWindow* runWindow = nullptr;
MRESULT runProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return runWindow->dispatch(hwnd, msg, mp1, mp2);
}

TEST(Run, CreatesLoopsUntilQuitAndTearsDownInOrder) {
    // The last argument 0 keeps a platform already chosen in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Before the first trace: the sink reads it once.
    setenv("TORVAN_TRACE", "1", 1);
    RunWindow window(runProc);
    runWindow = &window;
    // The handlers' marks and the trace lines both go to stderr, so one captured string holds them
    // in the order they happened.
    testing::internal::CaptureStderr();
    window.run();
    const std::string output = testing::internal::GetCapturedStderr();
    runWindow = nullptr;
    EXPECT_NE(window.anchorBlock, 0u);
    EXPECT_NE(window.frameWindow, 0u);
    EXPECT_EQ(window.createFrame, window.frameWindow);
    EXPECT_EQ(window.createClient, window.clientWindow);
    auto at = [&](const char* text) { return output.find(text); };
    // find gives npos, the largest position, for a missing mark, and the order checks below would
    // take that as coming last; so presence is asserted first.
    ASSERT_NE(at("[create]"), std::string::npos) << output;
    ASSERT_NE(at(" message loop in\n"), std::string::npos) << output;
    ASSERT_NE(at("[close]"), std::string::npos) << output;
    ASSERT_NE(at(" message loop out\n"), std::string::npos) << output;
    ASSERT_NE(at("[destroy]"), std::string::npos) << output;
    EXPECT_LT(at("[create]"), at(" message loop in\n"));
    EXPECT_LT(at(" message loop in\n"), at("[close]"));
    EXPECT_LT(at("[close]"), at(" message loop out\n"));
    EXPECT_LT(at(" message loop out\n"), at("[destroy]"));
    // run must have ended the services itself by the time it returns.
    EXPECT_FALSE(platform_internal::windowServicesUp());
}

TEST(Run, EndsAtOnceWhenTheServicesCannotStart) {
    // A Qt application without widgets leaves the window services unable to start.
    int argc = 1;
    // QCoreApplication keeps references to argc and argv, so they are declared before it and
    // outlive it.
    char name[] = "probe";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ProbeWindow window(noProc);
    window.run();
    // run must return without creating a window: onCreate was not called and the frame handle is
    // still 0.
    EXPECT_EQ(window.called, 0u);
    EXPECT_EQ(window.frameWindow, 0u);
}

}  // namespace
