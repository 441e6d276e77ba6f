// SPDX-License-Identifier: MIT
// Window services: modal message boxes, and their test observation.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/trace.h"
#include "platform/win.h"
#include "test_observer.h"
#include "win_state.h"
#include "win_widgets.h"

namespace {

// Built at the first call and shared by the recording in WinMessageBox and the test functions
// below.
std::vector<platform_test::ShownBox>& boxes() {
    static std::vector<platform_test::ShownBox> shown;
    return shown;
}

std::function<ULONG(const platform_test::ShownBox&)>& answerer() {
    static std::function<ULONG(const platform_test::ShownBox&)> answer;
    return answer;
}

// The mouse test is a range: any message numbered between these two counts as input too.
bool isInput(ULONG msg) {
    return msg == WM_CHAR || (msg >= WM_MOUSEMOVE && msg <= WM_BUTTON3DBLCLK);
}

// Hands out the queued messages, except input to the box's owner, which waits for the box to close.
void dispatchAround(HWND ownerFrame) {
    using namespace platform_internal;
    QMSG message;
    // WM_QUIT is refused so that it stays queued for the program's own loop. Input for a window
    // without a record is handed out, since it cannot belong to the owner's frame.
    while (windowServicesUp() && takeMessage(&message, true, [ownerFrame](const QMSG& m) {
               if (m.msg == WM_QUIT) return false;
               if (!isInput(m.msg)) return true;
               const WindowRecord* record = windowRecord(m.hwnd);
               return record == nullptr || record->frame != ownerFrame;
           })) {
        WinDispatchMsg(services()->anchor, &message);
    }
}

}  // namespace

namespace platform_test {

// The caller gets the live list, not a copy: a later recorded box or a clear invalidates
// references to its elements.
const std::vector<ShownBox>& shownBoxes() {
    return boxes();
}
void clearShownBoxes() {
    boxes().clear();
}
// An empty function switches back to waiting for the user. Boxes already recorded stay until they
// are cleared.
void setMessageBoxAnswerer(std::function<ULONG(const ShownBox&)> answer) {
    answerer() = std::move(answer);
}

}  // namespace platform_test

using namespace platform_internal;

ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG windowId, ULONG style) {
    if (!windowServicesUp()) return MBID_ERROR;
    if (parent != HWND_DESKTOP) trace("WinMessageBox: boxes always stand on the desktop\n");
    (void)windowId;
    // The style holds two separate four-bit fields: 0x0024 splits into buttons 0x0004 and icon
    // 0x0020. Bits above these choose nothing here.
    const ULONG buttons = style & 0x000F;
    const ULONG icon = style & 0x00F0;
    QMessageBox::StandardButtons qtButtons = QMessageBox::Ok;
    switch (buttons) {
        case MB_OK:
            break;
        case MB_OKCANCEL:
            qtButtons = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case MB_YESNO:
            qtButtons = QMessageBox::Yes | QMessageBox::No;
            break;
        default:
            trace("WinMessageBox: these buttons are not supported, OK is shown\n");
            break;
    }
    QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
    switch (icon) {
        case 0:
            break;
        case MB_INFORMATION:
            qtIcon = QMessageBox::Information;
            break;
        case MB_WARNING:
            qtIcon = QMessageBox::Warning;
            break;
        case MB_ERROR:
            qtIcon = QMessageBox::Critical;
            break;
        default:
            trace("WinMessageBox: this icon is not supported\n");
            break;
    }

    // The owner may be any window of a frame. Its frame is what counts, both as the box's parent
    // and for holding back input.
    const WindowRecord* ownerRecord = windowRecord(owner);
    const HWND ownerFrame = ownerRecord != nullptr ? ownerRecord->frame : 0;
    QWidget* parentWidget = frameWidget(ownerFrame);
    platform_test::ShownBox shown{owner, text != nullptr ? text : "", caption != nullptr ? caption : "",
                                  style};
    // Recorded for a test that answers the boxes; the program itself keeps no record.
    auto answer = answerer();
    // The answerer was copied before anything is dispatched, so a handler that replaces it
    // meanwhile cannot leave this box recorded but unanswered.
    if (answer) boxes().push_back(shown);

    // A message handled while the box is open may destroy the parent frame and the box with it;
    // the QPointer then turns null instead of dangling.
    QPointer<QMessageBox> box = new QMessageBox(qtIcon, fromProgramText(shown.caption.c_str()),
                                                fromProgramText(shown.text.c_str()), qtButtons, parentWidget);
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    bool finished = false;
    int result = QMessageBox::Ok;
    // The handler writes to locals of this call, so the box must not outlive it.
    QObject::connect(box.data(), &QMessageBox::finished, [&](int r) {
        finished = true;
        result = r;
    });
    // open() returns at once. The waiting is done by the loop below, which keeps the program's
    // queued messages moving while the box stands.
    box->open();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    dispatchAround(ownerFrame);

    if (answer) {
        // The answer is asked for while the box still exists and is returned unchanged, even if it
        // matches none of the box's buttons.
        const ULONG given = answer(shown);
        delete box.data();
        return given;
    }
    // Each round sleeps until Qt has an event, then hands out what was queued. Services shut down
    // by a handler end the wait as well.
    while (!finished && box != nullptr && windowServicesUp()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        dispatchAround(ownerFrame);
    }
    if (box != nullptr) {
        if (QAbstractButton* clicked = box->clickedButton()) result = box->standardButton(clicked);
        delete box.data();
    }
    switch (result) {
        case QMessageBox::Ok:
            return MBID_OK;
        case QMessageBox::Cancel:
            return MBID_CANCEL;
        case QMessageBox::Yes:
            return MBID_YES;
        case QMessageBox::No:
            return MBID_NO;
        // A result that names none of the four buttons counts as the declining answer where there
        // is one: No for yes/no, Cancel for OK/Cancel, otherwise OK.
        default:
            return buttons == MB_YESNO ? MBID_NO : (buttons == MB_OKCANCEL ? MBID_CANCEL : MBID_OK);
    }
}
