// SPDX-License-Identifier: MIT
// The help services with a real frame and a real viewer window (offscreen): finding the library,
// showing panels, the index, links, back and forward, and F1 in the frame and its menu.
#include "platform/help.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "helpinstance.h"
#include "helplibrary.h"
#include "platform/win.h"
#include "tests/support/special_files.h"
#include "window_internal.h"

namespace {

// Drives the help services through the same calls a program makes: create an instance from a
// HELPINIT record, associate it with a frame, then send it messages or press F1. HelpTest builds
// the window and message queue and releases whatever a test left open. What the user would see is
// read from the viewer's own widgets, found by this title, and compared as plain text. Events must
// be processed after each step before the viewer is looked at, which send and pressKey do
// themselves.
const char* const viewerTitle = "TORVAN のヘルプ";
// HELP_FIXTURES must be defined as a string literal by the build, as it is joined to the file name
// at compile time.
const QString fixtureLibrary = QStringLiteral(HELP_FIXTURES "/TORVAN.HLP");

// Leaves each message to the default procedure, so F1 is answered by the platform and not by the
// test's window.
MRESULT clientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The record as the game fills it in.
struct HelpRecord {
    // The record points into its own name, so name must outlive each use of init, and a copied
    // record would still point at the first one's characters.
    explicit HelpRecord(const std::string& library) : name(library) {
        init.cb = HELPINIT_SIZE;
        // A value no successful call leaves behind: a return code of 0 afterwards proves that the
        // call wrote it.
        init.ulReturnCode = 0xDEAD;
        init.phtHelpTable = PHELPTABLE_FROM_ID(80);
        init.pszHelpWindowTitle = const_cast<PSZ>(viewerTitle);
        init.pszHelpLibraryName = name.data();
    }
    std::string name;
    HELPINIT init{};
};

void processEvents() {
    // Handling one event can post others, such as a paint after a show, so a single pass might
    // stop too early.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

class HelpTest : public testing::Test {
protected:
    void SetUp() override {
        // The current folder belongs to the whole process, so tests that change it rely on this
        // copy to put it back.
        savedFolder_ = QDir::currentPath();
        anchor_ = WinInitialize(0);
        // A failed ASSERT here skips the test body but not TearDown, which therefore has to cope
        // with handles that are still 0.
        ASSERT_NE(anchor_, 0u);
        queue_ = WinCreateMsgQueue(anchor_, 0);
        ASSERT_TRUE(WinRegisterClass(anchor_, "HelpTest", clientProc, 0, 0));
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_ICON | FCF_TASKLIST;
        // The 1 is the resource id from which the frame takes its menu and icon, as the flags ask
        // for.
        frame_ =
            WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "HelpTest", "Help test", 0, 0, 1, &client_);
        ASSERT_NE(frame_, 0u);
        // The Qt window behind the frame handle, needed to reach the menu bar and the client
        // widget.
        frameWidget_ = qobject_cast<QMainWindow*>(platform_internal::frameWidget(frame_));
        ASSERT_NE(frameWidget_, nullptr);
        processEvents();
    }
    void TearDown() override {
        // Released in the reverse order of creation. A test that has already released something
        // sets its handle to 0, so that nothing is released twice.
        if (instance_ != 0) WinDestroyHelpInstance(instance_);
        QDir::setCurrent(savedFolder_);
        unsetenv("HELP");
        if (frame_ != 0) WinDestroyWindow(frame_);
        if (queue_ != 0) WinDestroyMsgQueue(queue_);
        if (anchor_ != 0) WinTerminate(anchor_);
    }

    // Makes and associates an instance of the fixture library.
    void openFixture() {
        // The record and its name are gone when this returns, while the instance goes on being
        // used.
        HelpRecord record(fixtureLibrary.toStdString());
        instance_ = WinCreateHelpInstance(anchor_, &record.init);
        ASSERT_NE(instance_, 0u);
        EXPECT_EQ(record.init.ulReturnCode, 0u);
        ASSERT_TRUE(WinAssociateHelpInstance(instance_, frame_));
    }

    // Hidden windows are passed over, so a null result means no help is on screen, whether the
    // viewer was closed, deleted or never made.
    static QWidget* viewer() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == QString::fromUtf8(viewerTitle)) return w;
        }
        return nullptr;
    }
    static QTextBrowser* shownText() {
        QWidget* v = viewer();
        return v != nullptr ? v->findChild<QTextBrowser*>() : nullptr;
    }
    // The plain text the viewer shows, or "<no viewer>".
    static std::string shown() {
        QTextBrowser* text = shownText();
        return text != nullptr ? text->toPlainText().toStdString() : "<no viewer>";
    }
    static std::string shownTitle() {
        const std::string text = shown();
        // Without a line break find gives npos and substr returns the whole text, so "<no viewer>"
        // comes through unchanged and shows in a failure.
        return text.substr(0, text.find('\n'));
    }

    // Messages go to the instance handle as they would to a window. The result is taken before the
    // events are processed, the viewer is up to date after them.
    MRESULT send(ULONG msg, ULONG mp1 = 0, ULONG mp2 = 0) {
        const MRESULT result = WinSendMsg(instance_, msg, MPFROMLONG(mp1), MPFROMLONG(mp2));
        processEvents();
        return result;
    }

    // The events are delivered to the target directly and at once, so it gets the key whether or
    // not it has the focus.
    void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(target, &release);
        processEvents();
    }

    QString savedFolder_;
    HAB anchor_ = 0;
    HMQ queue_ = 0;
    HWND frame_ = 0;
    HWND client_ = 0;
    HWND instance_ = 0;
    // Belongs to the frame and is gone once frame_ is destroyed.
    QMainWindow* frameWidget_ = nullptr;
};

// The data folder of an installation is checked on the installed program (system_relocated).
enum class Place { CurrentFolder, HelpColonList, HelpSemicolonList, ProgramShare };

std::string placeName(Place place) {
    // Indexed by the enum's value, so the names must stay in the order of Place.
    const char* const names[] = {"CurrentFolder", "HelpColonList", "HelpSemicolonList", "ProgramShare"};
    return names[static_cast<int>(place)];
}

class HelpLibraryPlaceTest : public HelpTest, public testing::WithParamInterface<Place> {};

TEST_P(HelpLibraryPlaceTest, LibraryIsFoundThere) {
    QTemporaryDir elsewhere;
    // The process id keeps the name apart from other runs, which matters for ProgramShare, a fixed
    // folder that all runs share.
    const QString name = QString("PLACE-%1.HLP").arg(getpid());
    QString folder;
    const QString programFolder = QCoreApplication::applicationDirPath();
    switch (GetParam()) {
        case Place::CurrentFolder:
            folder = elsewhere.path();
            QDir::setCurrent(folder);
            break;
        case Place::HelpColonList:
            folder = elsewhere.filePath("b");
            // The first entry doesn't exist and must be passed over without ending the search.
            setenv("HELP", ("/nonexistent:" + folder).toLocal8Bit().constData(), 1);
            break;
        case Place::HelpSemicolonList:
            folder = elsewhere.filePath("c");
            // Besides the missing folder, the list has an empty entry and a separator at its end,
            // and neither may stop the search.
            setenv("HELP", ("/nonexistent;;" + folder + ";").toLocal8Bit().constData(), 1);
            break;
        case Place::ProgramShare:
            folder = programFolder + "/share/torvan";
            break;
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/" + name;
    // QFile::copy doesn't overwrite, so this fails if a file of that name is already there.
    ASSERT_TRUE(QFile::copy(fixtureLibrary, path));

    HelpRecord record(name.toStdString());
    instance_ = WinCreateHelpInstance(anchor_, &record.init);
    // Removed before the checks, so that a failed one leaves nothing in the program's folder. The
    // panel shown below also proves that the instance no longer needs the file.
    QFile::remove(path);
    ASSERT_NE(instance_, 0u);
    EXPECT_EQ(record.init.ulReturnCode, 0u);
    EXPECT_EQ(send(HM_DISPLAY_HELP, 203, HM_RESOURCEID), MRFROMLONG(0));
    EXPECT_EQ(shownTitle(), "Help for help");
}

INSTANTIATE_TEST_SUITE_P(Places, HelpLibraryPlaceTest,
                         testing::Values(Place::CurrentFolder, Place::HelpColonList, Place::HelpSemicolonList,
                                         Place::ProgramShare),
                         [](const testing::TestParamInfo<Place>& test) { return placeName(test.param); });

TEST_F(HelpTest, CurrentFolderComesFirst) {
    QTemporaryDir current;
    QTemporaryDir helpFolder;
    const QString name = QString("ORDER-%1.HLP").arg(getpid());
    QFile first(current.filePath(name));
    ASSERT_TRUE(first.open(QIODevice::WriteOnly));
    // The panel's title says which of the two files was read: the index lists it only if the one
    // in the current folder won.
    first.write(".panel 1 From the current folder\nx\n");
    // Closing writes out the buffered text before the library is opened by name.
    first.close();
    ASSERT_TRUE(QFile::copy(fixtureLibrary, helpFolder.filePath(name)));
    QDir::setCurrent(current.path());
    setenv("HELP", helpFolder.path().toLocal8Bit().constData(), 1);

    HelpRecord record(name.toStdString());
    instance_ = WinCreateHelpInstance(anchor_, &record.init);
    ASSERT_NE(instance_, 0u);
    send(HM_HELP_INDEX);
    EXPECT_NE(shown().find("From the current folder"), std::string::npos) << shown();
}

TEST_F(HelpTest, MissingOrBrokenLibraryGivesNoInstanceAndAReturnCode) {
    QTemporaryDir empty;
    QDir::setCurrent(empty.path());
    setenv("HELP", empty.path().toLocal8Bit().constData(), 1);
    const QString huge = empty.filePath("HUGE.HLP");
    {
        // The block closes the file at its end, so all of it is on disk before an instance is
        // asked for.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(".panel 1 Big\n");
        // 9 << 20 is 9437184 bytes, after a well-formed panel line, so the file is refused for its
        // size and not for how it begins.
        file.write(QByteArray(9 << 20, 'x'));
    }
    const QString junk = empty.filePath("JUNK.HLP");
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end.
        file.write(QByteArray("\x00\x01\x02 not a library \xff\xfe", 20));
    }
    for (const std::string& name : {QString("MISSING-%1.HLP").arg(getpid()).toStdString(),
                                    std::string("HUGE.HLP"), std::string("JUNK.HLP"), std::string("")}) {
        // A new record each time, so the return code checked is never one left by the previous
        // name.
        HelpRecord record(name);
        EXPECT_EQ(WinCreateHelpInstance(anchor_, &record.init), 0u) << name;
        EXPECT_EQ(record.init.ulReturnCode, HMERR_OPEN_LIB) << name;
    }
    HelpRecord noTable(fixtureLibrary.toStdString());
    // The library is good here; only the help table's id differs from the one that works.
    noTable.init.phtHelpTable = PHELPTABLE_FROM_ID(81);
    EXPECT_EQ(WinCreateHelpInstance(anchor_, &noTable.init), 0u);
    EXPECT_NE(noTable.init.ulReturnCode, 0u);
    EXPECT_EQ(WinCreateHelpInstance(anchor_, nullptr), 0u);
}

// A help library that is no regular file, or is larger than any library, is as good as missing:
// no instance, the same return code, at once, and nothing changes.
TEST_F(HelpTest, SpecialLibraryFileGivesWhatAMissingOneGives) {
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    setenv("HELP", folder.path().toLocal8Bit().constData(), 1);
    const std::string name = "SPECIAL-" + std::to_string(getpid()) + ".HLP";
    const std::string path = folder.filePath(QString::fromStdString(name)).toStdString();
    for (const special_files::Kind kind : special_files::allKinds()) {
        SCOPED_TRACE(special_files::nameOf(kind));
        // Every kind is made at the same path, so the previous one has to go first, and it may be
        // a directory. Nothing there is no error.
        std::filesystem::remove_all(path);
        ASSERT_TRUE(special_files::make(path, kind, HelpLibrary::sizeCap + 1, ".panel 1 Big\n"));
        // The folder's state is recorded before and after, so a call that created, changed or
        // removed something is caught.
        const std::string before = special_files::record(folder.path().toStdString());
        // The bare name goes through the search of folders, the full path names the file directly;
        // both must end the same way.
        for (const std::string& asNamed : {name, path}) {
            HelpRecord record(asNamed);
            EXPECT_EQ(WinCreateHelpInstance(anchor_, &record.init), 0u);
            EXPECT_EQ(record.init.ulReturnCode, HMERR_OPEN_LIB);
        }
        EXPECT_EQ(special_files::record(folder.path().toStdString()), before);
    }
}

TEST_F(HelpTest, AssociationNeedsAnInstanceAndAFrame) {
    openFixture();
    // openFixture has just associated the valid pair, so each refusal below is due to the one
    // argument that is wrong.
    EXPECT_FALSE(WinAssociateHelpInstance(instance_ + 1, frame_));
    EXPECT_FALSE(WinAssociateHelpInstance(0, frame_));
    EXPECT_FALSE(WinAssociateHelpInstance(instance_, 0));
    EXPECT_FALSE(WinAssociateHelpInstance(instance_, 0x00FFFFFF));
    EXPECT_FALSE(WinAssociateHelpInstance(instance_, frame_ + 0x12345));
}

TEST_F(HelpTest, DisplayHelpShowsThePanelAsText) {
    openFixture();
    EXPECT_EQ(viewer(), nullptr) << "the viewer opened before it was asked for";
    EXPECT_EQ(send(HM_DISPLAY_HELP, 202, HM_RESOURCEID), MRFROMLONG(0));
    ASSERT_NE(viewer(), nullptr);
    EXPECT_EQ(viewer()->windowTitle().toStdString(), viewerTitle);
    EXPECT_EQ(shown(), "General help\nText with <b>markup</b> & \"entities\" shown as text.");

    // Panel number 0 gives the text on using help, which is not among the titles the index lists.
    EXPECT_EQ(send(HM_DISPLAY_HELP, 0, HM_RESOURCEID), MRFROMLONG(0));
    EXPECT_EQ(shownTitle(), "Using help");

    // An unknown panel is reported twice: to the sender by the return code, and to the reader by a
    // notice in place of the old text.
    EXPECT_EQ(send(HM_DISPLAY_HELP, 999, HM_RESOURCEID), MRFROMLONG(HMERR_PANEL_NOT_FOUND));
    EXPECT_NE(shown().find("Panel 999 is not in this help"), std::string::npos) << shown();
}

// Runs of blanks and text that looks like markup or entities show exactly as written.
TEST_F(HelpTest, PanelTextIsShownAsWrittenNeverAsMarkup) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("TORVAN.HLP");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        ".panel 91 A <i>title</i> &amp; more\n"
        "Keys:  Enter    starts, &lt;Esc&gt; <br> ends.\n"
        "- <script>x</script>  &#65;\n");
    file.close();
    HelpRecord record(path.toStdString());
    instance_ = WinCreateHelpInstance(anchor_, &record.init);
    ASSERT_NE(instance_, 0u);
    EXPECT_EQ(send(HM_DISPLAY_HELP, 91), MRFROMLONG(0));
    // Only ".panel 91" and the "- " at the start of a line are taken as the library's own
    // notation; everything else comes back character for character.
    EXPECT_EQ(shown(),
              "A <i>title</i> &amp; more\n"
              "Keys:  Enter    starts, &lt;Esc&gt; <br> ends.\n"
              "<script>x</script>  &#65;");
}

TEST_F(HelpTest, IndexListsThePanelsInFileOrder) {
    openFixture();
    EXPECT_EQ(send(HM_HELP_INDEX), MRFROMLONG(0));
    // "Index" is the page's own heading. The titles below it are those of panels 91, 201, 202 and
    // 203.
    EXPECT_EQ(shown(), "Index\nPlaying the test game\nIndex help\nGeneral help\nHelp for help");
}

TEST_F(HelpTest, LinksLeadToPanelsAndBackAndForwardReturn) {
    openFixture();
    send(HM_DISPLAY_HELP, 91, HM_RESOURCEID);
    EXPECT_EQ(shown(),
              "Playing the test game\nThe test game has a paddle and a ball.\nPress Enter to start.\n"
              "Read the general help or the index help.");
    // The keyboard way through links: Tab to the first, Return to follow it.
    QTextBrowser* text = shownText();
    ASSERT_NE(text, nullptr);
    text->setFocus();
    pressKey(text, Qt::Key_Tab);
    // The first link in the text is the one to the general help, so that is where Return must
    // lead.
    pressKey(text, Qt::Key_Return);
    EXPECT_EQ(shownTitle(), "General help");

    auto* back = viewer()->findChild<QToolButton*>("helpBack");
    auto* forward = viewer()->findChild<QToolButton*>("helpForward");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(forward, nullptr);
    // Following a link makes the new panel the last one, so there is nothing to go forward to
    // until Back has been used.
    EXPECT_FALSE(forward->isEnabled());
    back->click();
    processEvents();
    EXPECT_EQ(shownTitle(), "Playing the test game");
    EXPECT_TRUE(forward->isEnabled());
    forward->click();
    processEvents();
    EXPECT_EQ(shownTitle(), "General help");
}

TEST_F(HelpTest, EscClosesTheViewerFromItsTextOrItsButtons) {
    openFixture();
    // Esc has to work wherever the focus is, in the text or on a button. Each round opens the help
    // again and looks its widgets up anew.
    for (const char* focused : {"helpText", "helpBack"}) {
        send(HM_DISPLAY_HELP, 202, HM_RESOURCEID);
        ASSERT_NE(viewer(), nullptr);
        QWidget* target = viewer()->findChild<QWidget*>(focused);
        ASSERT_NE(target, nullptr) << focused;
        pressKey(target, Qt::Key_Escape);
        EXPECT_EQ(viewer(), nullptr) << "Esc in " << focused << " left the help open";
    }
    // Shown again after Esc, it works as before.
    EXPECT_EQ(send(HM_DISPLAY_HELP, 202, HM_RESOURCEID), MRFROMLONG(0));
    EXPECT_EQ(shownTitle(), "General help");
}

TEST_F(HelpTest, F1InTheFrameShowsExtendedHelp) {
    openFixture();
    // The key goes to the client area, where it lands while the program runs, and not to the frame
    // itself.
    QWidget* client = frameWidget_->centralWidget();
    ASSERT_NE(client, nullptr);
    pressKey(client, Qt::Key_F1);
    EXPECT_EQ(shownTitle(), "Playing the test game");
}

// Each case pairs a menu item's id with the title of the panel that F1 must show for it.
class HelpMenuTest : public HelpTest, public testing::WithParamInterface<std::pair<USHORT, const char*>> {};

TEST_P(HelpMenuTest, F1OnAHighlightedItemShowsItsPanel) {
    openFixture();
    QAction* item = nullptr;
    QMenu* menu = nullptr;
    for (QAction* top : frameWidget_->menuBar()->actions()) {
        // Looks one level below the menu bar only. An entry of the bar without a menu gives an
        // empty list.
        for (QAction* a : top->menu() != nullptr ? top->menu()->actions() : QList<QAction*>()) {
            // The action's data holds the item's id. An action without data reads as 0, which no
            // case uses.
            if (a->data().toUInt() == GetParam().first) {
                item = a;
                menu = top->menu();
            }
        }
    }
    ASSERT_NE(item, nullptr);
    // popup returns at once, unlike exec, so the test can go on while the menu is open.
    menu->popup(QPoint(10, 10));
    processEvents();
    // Hover the item as the mouse would.
    const QPoint over = menu->actionGeometry(item).center();
    QMouseEvent move(QEvent::MouseMove, over, menu->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
    processEvents();
    // If the item were not highlighted, F1 would have no item to go by, and the title check below
    // would not tell why it failed.
    ASSERT_EQ(menu->activeAction(), item);
    pressKey(menu, Qt::Key_F1);
    EXPECT_EQ(shownTitle(), GetParam().second);
    EXPECT_FALSE(menu->isVisible()) << "the menu stayed open over the help";
}

INSTANTIATE_TEST_SUITE_P(Items, HelpMenuTest,
                         testing::Values(std::make_pair(USHORT{32}, "Index help"),
                                         std::make_pair(USHORT{31}, "General help"),
                                         std::make_pair(USHORT{33}, "Help for help"),
                                         // An item without a panel of its own gets the window's help.
                                         std::make_pair(USHORT{1}, "Playing the test game")),
                         [](const testing::TestParamInfo<std::pair<USHORT, const char*>>& test) {
                             return "Item" + std::to_string(test.param.first);
                         });

TEST_F(HelpTest, DestroyedInstanceClosesItsViewerAndStopsAnswering) {
    openFixture();
    send(HM_HELP_INDEX);
    ASSERT_NE(viewer(), nullptr);
    EXPECT_TRUE(WinDestroyHelpInstance(instance_));
    processEvents();
    EXPECT_EQ(viewer(), nullptr);
    MRESULT result = MRFROMLONG(77);
    // The handle is no longer recognised as a help instance, so the message is not answered at
    // all.
    EXPECT_FALSE(platform_internal::helpInstanceMessage(instance_, HM_HELP_INDEX, nullptr, nullptr, &result));
    EXPECT_FALSE(WinDestroyHelpInstance(instance_));
    // Already destroyed, so TearDown must not do it again.
    instance_ = 0;
    // F1 after that is harmless.
    pressKey(frameWidget_->centralWidget(), Qt::Key_F1);
    EXPECT_EQ(viewer(), nullptr);
}

// The game never destroys its instance: the viewer goes with the application, the instance
// stays usable, and a later application gets a viewer again.
TEST_F(HelpTest, ViewerGoesWithTheApplicationAndTheInstanceOutlivesIt) {
    openFixture();
    send(HM_DISPLAY_HELP, 202);
    // QPointer becomes null when its widget is deleted, which is how the test can later tell that
    // the viewer is gone and not just hidden.
    const QPointer<QWidget> shownViewer = viewer();
    ASSERT_FALSE(shownViewer.isNull());
    // Done by hand in TearDown's order, with each handle set to 0 so that TearDown passes over it.
    WinDestroyWindow(frame_);
    frame_ = 0;
    WinDestroyMsgQueue(queue_);
    queue_ = 0;
    ASSERT_TRUE(WinTerminate(anchor_));
    anchor_ = 0;
    // WinTerminate has to take the QApplication down with it, or the next WinInitialize would not
    // start from nothing.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_TRUE(shownViewer.isNull());

    MRESULT result = MRFROMLONG(0);
    // Goes straight to the instance because send would process events, and there is no application
    // now. The message still counts as answered, but with an error result, as nothing can be
    // shown.
    EXPECT_TRUE(platform_internal::helpInstanceMessage(instance_, HM_HELP_INDEX, nullptr, nullptr, &result));
    EXPECT_EQ(LONGFROMMR(result), static_cast<LONG>(HMERR_PANEL_NOT_FOUND));

    // Only the anchor is made again, without queue or frame: the viewer needs no more than an
    // application. TearDown terminates this one.
    anchor_ = WinInitialize(0);
    ASSERT_NE(anchor_, 0u);
    EXPECT_EQ(LONGFROMMR(send(HM_DISPLAY_HELP, 201)), 0);
    EXPECT_EQ(shownTitle(), "Index help");
}

}  // namespace
