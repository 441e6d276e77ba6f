// SPDX-License-Identifier: MIT
// Window services: the standard frame, its menu and icon, and frame sizing.
#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QWindow>

#include "platform/resources.h"
#include "platform/trace.h"
#include "platform/win.h"
#include "win_state.h"
#include "win_widgets.h"

namespace platform_internal {

namespace {

// The client size a shell-positioned frame starts with, before the program sizes it.
constexpr int shellClientWidth = 480;
constexpr int shellClientHeight = 360;

// The program marks a mnemonic with '~', Qt with '&'. The program's own '&' must be doubled first,
// or the ones made from '~' would be doubled too: "~Save & quit" becomes "&Save && quit".
QString menuText(PCSZ text) {
    QString result = QString::fromUtf8(text != nullptr ? text : "");
    result.replace(QLatin1Char('&'), QStringLiteral("&&"));
    result.replace(QLatin1Char('~'), QLatin1Char('&'));
    return result;
}

// Gives a null icon when the art is missing or is no valid SVG; buildFrame tells by isNull that
// there is something to trace.
QIcon iconFrom(const IconTemplate* art) {
    QIcon icon;
    if (art == nullptr || art->svg == nullptr) return icon;
    QSvgRenderer renderer(QByteArray(art->svg));
    if (!renderer.isValid()) return icon;
    // The drawing is rendered anew at each size, so that small icons are not scaled down from a
    // large bitmap.
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        // A new pixmap's contents are undefined, and the drawing need not cover all of it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        // The painter has to let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// An item is checkable only while it is checked, so an unmarked item shows no empty box.
// setCheckable comes first because Qt does not check an action that is not checkable.
void applyAttributes(QAction* action, USHORT attributes) {
    const bool checked = (attributes & MIA_CHECKED) != 0;
    action->setCheckable(checked);
    action->setChecked(checked);
    action->setEnabled((attributes & MIA_DISABLED) == 0);
}

// Attributes are stored by id in the menu's record, so two items with the same id share one entry
// and the later one sets it.
void addItem(WindowRecord& menu, QMenu* submenu, HWND client, PCSZ text, USHORT id, USHORT attributes) {
    QAction* action = submenu->addAction(menuText(text));
    // menuMessage finds the action again by this number.
    action->setData(static_cast<int>(id));
    menu.itemAttributes[id] = attributes;
    applyAttributes(action, attributes);
    // The handler keeps the handle, not the record: it looks the record up at each choice and
    // leaves the marks alone if it is gone.
    const HWND menuHandle = menu.handle;
    // Qt has already toggled a checkable action when triggered arrives, so the stored attributes
    // are put back before the command is posted.
    QObject::connect(action, &QAction::triggered, [menuHandle, client, action, id] {
        // Choosing an item never changes its mark; the program sets the marks.
        if (WindowRecord* record = windowRecord(menuHandle))
            applyAttributes(action, record->itemAttributes[id]);
        WinPostMsg(client, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    });
}

// Walks the flat template once, keeping the open menu and the open submenu. Depth 0 opens a menu
// on the bar, depth 1 adds an item or opens a submenu, depth 2 adds to that submenu. For depths 0,
// 1, 1 with MIS_SUBMENU, 2, 1, the last entry is back in the outer menu.
void buildMenu(WindowRecord& menu, QMenuBar* bar, HWND client, const MenuTemplate& art) {
    QMenu* submenu = nullptr;
    QMenu* inner = nullptr;
    for (int i = 0; i < art.count; ++i) {
        const MenuTemplateEntry& entry = art.entries[i];
        if (entry.depth == 0) {
            submenu = bar->addMenu(menuText(entry.text));
            inner = nullptr;
            continue;
        }
        // Entries before the first one of depth 0 have no menu to go into and are left out.
        if (submenu == nullptr) continue;
        if (entry.depth == 2) {
            // A depth 2 entry after a plain item finds no open submenu and is left out.
            if (inner != nullptr) addItem(menu, inner, client, entry.text, entry.id, entry.attributes);
            continue;
        }
        inner = nullptr;
        if ((entry.style & MIS_SUBMENU) != 0) {
            inner = submenu->addMenu(menuText(entry.text));
            // Kept by id so that WinAddMenuItem can add items later. A submenu's heading gets no
            // entry in itemAttributes.
            menu.submenus[entry.id] = inner;
            continue;
        }
        addItem(menu, submenu, client, entry.text, entry.id, entry.attributes);
    }
}

// The items of a menu and, searching, of its submenus at every depth.
void collectItems(const QList<QAction*>& actions, bool searchSubmenus, QList<QAction*>* items) {
    for (QAction* action : actions) {
        if (action->menu() == nullptr) {
            items->append(action);
        } else if (searchSubmenus) {
            collectItems(action->menu()->actions(), true, items);
        }
    }
}

// Headings are never returned, only items that can be chosen. buildMenu puts nothing but menus on
// the bar, so without searchSubmenus a menu built by it yields an empty list.
QList<QAction*> itemsOf(QMenuBar* bar, bool searchSubmenus) {
    QList<QAction*> items;
    for (QAction* top : bar->actions()) {
        if (top->menu() == nullptr) {
            items.append(top);
        } else if (searchSubmenus) {
            collectItems(top->menu()->actions(), true, &items);
        }
    }
    return items;
}

// Used to turn Qt's downward y into the program's upward one; 0 when there is no screen.
int screenHeight() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry().height() : 0;
}

}  // namespace

// The decoration the platform reports for the native window plus the menu bar inside it. Asking the
// native window rather than comparing geometries gives the right answer before the first expose.
QMargins frameMargins(WindowRecord& frame) {
    // The frame must still have its widget: it is used without a check.
    FrameWidget* widget = frame.frameWidget;
    QWidget* client = widget->centralWidget();
    // Called for its effect: it makes Qt create the native window, without which windowHandle()
    // would be null and the decoration unknown.
    widget->winId();
    const QMargins decoration =
        widget->windowHandle() != nullptr ? widget->windowHandle()->frameMargins() : QMargins();
    // Before the frame is shown the layout has not placed the bar, so its size hint stands in for
    // its height.
    const int menuHeight = widget->menuWidget() != nullptr ? widget->menuWidget()->sizeHint().height() : 0;
    if (!widget->isVisible() || client == nullptr) return decoration + QMargins(0, menuHeight, 0, 0);
    const QPoint offset = client->mapTo(widget, QPoint(0, 0));
    // What the widget has around the client is added to the decoration. A 480 by 384 widget whose
    // 480 by 360 client starts at (0, 24) adds 24 at the top and 0 on the other sides.
    return decoration + QMargins(offset.x(), offset.y(), widget->width() - offset.x() - client->width(),
                                 widget->height() - offset.y() - client->height());
}

bool buildFrame(WindowRecord& frame, WindowRecord& client, WindowRecord* menu, PCSZ title, ULONG flags,
                ULONG resourceId) {
    constexpr ULONG known = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_DLGBORDER | FCF_BORDER |
                            FCF_SHELLPOSITION | FCF_TASKLIST | FCF_ICON | FCF_SIZEBORDER | FCF_MINBUTTON |
                            FCF_MAXBUTTON;
    if ((flags & ~known) != 0) trace("WinCreateStdWindow: unknown frame creation flags ignored\n");
    if ((flags & (FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON)) != 0) {
        trace("WinCreateStdWindow: frames are always of fixed size without minimise or maximise buttons\n");
    }
    auto* widget = new FrameWidget(frame.handle, client.handle);
    frame.frameWidget = widget;
    // CustomizeWindowHint turns off the default decorations, so the title and the system menu
    // appear only if the flags below ask for them. The close button is asked for in every case.
    Qt::WindowFlags windowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
    if ((flags & FCF_TITLEBAR) != 0) windowFlags |= Qt::WindowTitleHint;
    if ((flags & FCF_SYSMENU) != 0) windowFlags |= Qt::WindowSystemMenuHint;
    widget->setWindowFlags(windowFlags);
    widget->setWindowTitle(QString::fromUtf8(title != nullptr ? title : ""));

    if (menu != nullptr) {
        QMenuBar* bar = widget->menuBar();
        bar->setNativeMenuBar(true);
        menu->menuBar = bar;
        const MenuTemplate* art = programMenuResource(resourceId);
        if (art != nullptr) {
            buildMenu(*menu, bar, client.handle, *art);
        } else {
            trace("WinCreateStdWindow: the menu resource is missing\n");
        }
    }
    if ((flags & FCF_ICON) != 0) {
        const QIcon icon = iconFrom(programIconResource(resourceId));
        if (icon.isNull()) trace("WinCreateStdWindow: the icon resource is missing\n");
        widget->setWindowIcon(icon);
    }

    auto* clientWidget = new ClientWidget(client.handle);
    client.clientWidget = clientWidget;
    // Picture and widget start at the same size.
    resizeClientPicture(client, shellClientWidth, shellClientHeight);
    clientWidget->setFixedSize(shellClientWidth, shellClientHeight);
    // The frame widget owns the client widget from here on; deleting the frame deletes both.
    widget->setCentralWidget(clientWidget);
    // The user cannot resize the frame: it follows the client's fixed size.
    widget->layout()->setSizeConstraint(QLayout::SetFixedSize);
    clientWidget->setFocus();

    if ((flags & FCF_SHELLPOSITION) != 0) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect available = screen->availableGeometry();
            // An eighth of the free area in from its left and top: 240 and 135 on a free area of
            // 1920 by 1080.
            widget->move(available.left() + available.width() / 8, available.top() + available.height() / 8);
        }
    }
    return true;
}

// Deleting the frame widget also deletes the client widget and menu bar inside it, so the records
// of this frame must drop their pointers; other code tests these for null. The records stay in the
// map, which lets WinTerminate call this while it walks the same map.
void destroyFrameWidgets(WindowRecord& frame) {
    delete frame.frameWidget;
    frame.frameWidget = nullptr;
    if (WindowServices* s = services()) {
        for (auto& [handle, record] : s->windows) {
            if (record->frame == frame.handle) {
                record->clientWidget = nullptr;
                record->menuBar = nullptr;
            }
        }
    }
}

// mp1 carries the item's id and whether to search submenus; mp2 carries the mask and, when
// setting, the new values. The stored attributes are what counts; the action only shows them.
MRESULT menuMessage(WindowRecord& menu, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != MM_SETITEMATTR && msg != MM_QUERYITEMATTR) {
        trace("menu: only MM_SETITEMATTR and MM_QUERYITEMATTR are supported\n");
        return nullptr;
    }
    if (menu.menuBar == nullptr) return nullptr;
    const USHORT id = SHORT1FROMMP(mp1);
    const bool searchSubmenus = SHORT2FROMMP(mp1) != FALSE;
    QAction* item = nullptr;
    for (QAction* action : itemsOf(menu.menuBar, searchSubmenus)) {
        // An action without data reads as 0, so separators are skipped explicitly, or id 0 would
        // match one.
        if (!action->isSeparator() && action->menu() == nullptr && action->data().toInt() == id) {
            item = action;
            break;
        }
    }
    // For a query the null result reads as 0, the same answer as for an item with none of the
    // asked attributes.
    if (item == nullptr) return msg == MM_SETITEMATTR ? MRFROMLONG(FALSE) : nullptr;
    USHORT& attributes = menu.itemAttributes[id];
    const USHORT mask = SHORT1FROMMP(mp2);
    if (msg == MM_QUERYITEMATTR) return MRFROMSHORT(attributes & mask);
    if ((mask & ~(MIA_CHECKED | MIA_DISABLED)) != 0)
        trace("MM_SETITEMATTR: only checked and disabled are shown\n");
    // Only bits in the mask change. For an item both checked and disabled, the mask MIA_CHECKED
    // with value 0 removes the mark and leaves it disabled. Other bits are stored and can be
    // queried, though applyAttributes shows nothing for them.
    attributes = static_cast<USHORT>((attributes & ~mask) | (SHORT2FROMMP(mp2) & mask));
    applyAttributes(item, attributes);
    return MRFROMLONG(TRUE);
}

}  // namespace platform_internal

using namespace platform_internal;

// Appends an item to a submenu that buildMenu registered, that is, a depth 1 entry with
// MIS_SUBMENU. The id of a menu on the bar itself is not found and gives FALSE.
BOOL WinAddMenuItem(HWND menu, USHORT submenu, USHORT id, PCSZ text, USHORT attributes) {
    WindowRecord* record = windowRecord(menu);
    if (record == nullptr || record->kind != WindowKind::Menu) return FALSE;
    const auto found = record->submenus.find(submenu);
    if (found == record->submenus.end() || found->second == nullptr) return FALSE;
    WindowRecord* frame = windowRecord(record->frame);
    // WM_COMMAND goes to the client of the menu's frame, found by walking the windows; the handle
    // stays NULLHANDLE if there is none.
    HWND client = NULLHANDLE;
    if (WindowServices* s = services(); s != nullptr && frame != nullptr)
        for (auto& [handle, window] : s->windows)
            if (window->frame == frame->handle && window->kind == WindowKind::Client) client = handle;
    addItem(*record, found->second, client, text, id, attributes);
    return TRUE;
}

LONG WinQuerySysValue(HWND, LONG index) {
    if (!windowServicesUp()) return 0;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return 0;
    switch (index) {
        case SV_CXSCREEN:
            return screen->geometry().width();
        case SV_CYSCREEN:
            return screen->geometry().height();
        default:
            trace("WinQuerySysValue: only the screen size is known\n");
            return 0;
    }
}

// With client FALSE a client rectangle grows to its frame's, with TRUE it shrinks back. For
// margins of 2 left, right and below and 30 above, the client (100, 100, 580, 460) gives the frame
// (98, 98, 582, 490).
BOOL WinCalcFrameRect(HWND frame, PRECTL rect, BOOL client) {
    WindowRecord* record = windowRecord(frame);
    if (!windowServicesUp() || record == nullptr || record->kind != WindowKind::Frame || rect == nullptr) {
        return FALSE;
    }
    const QMargins m = frameMargins(*record);
    // Screen coordinates grow upwards: the top margin adds to yTop.
    const LONG sign = client ? -1 : 1;
    rect->xLeft -= sign * m.left();
    rect->xRight += sign * m.right();
    rect->yBottom -= sign * m.bottom();
    rect->yTop += sign * m.top();
    return TRUE;
}

// x and y are the frame's lower left corner with y upwards; cx and cy are its outer size at zoom
// 1, decoration and menu included.
BOOL WinSetWindowPos(HWND hwnd, HWND behind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags) {
    WindowRecord* record = windowRecord(hwnd);
    if (!windowServicesUp() || record == nullptr || record->kind != WindowKind::Frame) return FALSE;
    if (behind != 0 || (flags & SWP_ZORDER) != 0) trace("WinSetWindowPos: z-order is not supported\n");
    FrameWidget* widget = record->frameWidget;
    const QMargins m = frameMargins(*record);
    // Starts from the present geometry, so a move without SWP_SIZE still knows the height it needs
    // to place the top.
    QRect outer = widget->frameGeometry();
    WindowRecord* clientRecord = clientOfFrame(hwnd);
    if (clientRecord != nullptr && clientRecord->fullScreen) {
        // The screen is the client's: only the picture takes the size asked for.
        if ((flags & SWP_SIZE) != 0) {
            resizeClientPicture(*clientRecord, std::max(0, static_cast<int>(cx) - m.left() - m.right()),
                                std::max(0, static_cast<int>(cy) - m.top() - m.bottom()));
            clientRecord->clientWidget->update();
        }
        // Hiding, showing and activating below still apply in full screen.
        flags &= ~(SWP_SIZE | SWP_MOVE);
    }
    int zoom = clientRecord != nullptr ? clientRecord->zoom : 1;
    if ((flags & SWP_SIZE) != 0) {
        const int clientWidth = std::max(0, static_cast<int>(cx) - m.left() - m.right());
        const int clientHeight = std::max(0, static_cast<int>(cy) - m.top() - m.bottom());
        if (zoom > 1) {
            // A larger client may not fit at the present zoom. The lowered zoom is stored and is
            // not raised again here.
            zoom = std::min(zoom, largestZoom(*record, QSize(clientWidth, clientHeight)));
            clientRecord->zoom = zoom;
        }
        if (QWidget* client = widget->centralWidget())
            client->setFixedSize(clientWidth * zoom, clientHeight * zoom);
        // Only the client is multiplied, the margins count once. At zoom 2, a frame of 484 by 392
        // around a client of 480 by 360 becomes 964 by 752.
        outer.setSize(QSize(cx + (zoom - 1) * clientWidth, cy + (zoom - 1) * clientHeight));
    }
    if ((flags & SWP_MOVE) != 0 && (flags & SWP_SIZE) != 0 && zoom > 1) {
        // A zoomed frame keeps the centre asked for, on the screen.
        QRect placed(QPoint(0, 0), outer.size());
        // The rectangle asked for, at zoom 1 and with y turned downwards. On a screen 1080 high, y
        // 100 and cy 392 put its top at 588.
        placed.moveCenter(QRect(x, screenHeight() - (y + cy), cx, cy).center());
        widget->move(keptOnScreen(*record, placed).topLeft());
    } else if ((flags & SWP_MOVE) != 0) {
        // Qt places a window by its top left corner with the decoration, so the full outer height
        // is needed to keep the lower edge at y.
        const int top = screenHeight() - (y + outer.height());
        widget->move(x, top);
    }
    if ((flags & SWP_HIDE) != 0) widget->hide();
    if ((flags & SWP_SHOW) != 0) widget->show();
    if ((flags & SWP_ACTIVATE) != 0) {
        widget->raise();
        widget->activateWindow();
    }
    return TRUE;
}

// Answers for frames, decoration included, and for clients at their size on the screen, zoom
// included; other kinds give FALSE.
BOOL WinQueryWindowScreenRect(HWND hwnd, PRECTL rect) {
    WindowRecord* record = windowRecord(hwnd);
    if (!windowServicesUp() || record == nullptr || rect == nullptr) return FALSE;
    QRect area;
    if (record->kind == WindowKind::Frame) {
        area = record->frameWidget->frameGeometry();
    } else if (record->kind == WindowKind::Client && record->clientWidget != nullptr) {
        area = QRect(record->clientWidget->mapToGlobal(QPoint(0, 0)), record->clientWidget->size());
    } else {
        return FALSE;
    }
    // Turns Qt's rectangle upwards, with the right and top edges exclusive. On a screen 1080 high,
    // a top of 588 and a height of 392 give yBottom 100 and yTop 492.
    const int height = screenHeight();
    *rect = RECTL{area.left(), height - (area.top() + area.height()), area.left() + area.width(),
                  height - area.top()};
    return TRUE;
}

// A handle without a frame widget gives FALSE; a null text clears the title.
BOOL WinSetWindowText(HWND hwnd, PCSZ text) {
    QWidget* widget = platform_internal::frameWidget(hwnd);
    if (widget == nullptr) return FALSE;
    widget->setWindowTitle(platform_internal::fromProgramText(text != nullptr ? text : ""));
    return TRUE;
}
