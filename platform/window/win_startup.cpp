// SPDX-License-Identifier: MIT
#include <QEvent>
#include <QObject>
#include <QWidget>

#include "platform/startup.h"
#include "win_state.h"
#include "win_widgets.h"

namespace {

using namespace platform_internal;

// Sees the client's first paint event go by and calls once the event loop is back.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(std::function<void()> call) : call_(std::move(call)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && call_) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const std::function<void()> call = std::move(call_);
                    deleteLater();
                    call();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> call_;
};

}  // namespace

void afterFirstPaint(HWND client, std::function<void()> call) {
    WindowRecord* record = windowRecord(client);
    if (record == nullptr || record->clientWidget == nullptr) return;
    // Owned by the widget: a window that goes first takes the call with it.
    auto* watch = new FirstPaintWatch(std::move(call));
    watch->setParent(record->clientWidget);
    record->clientWidget->installEventFilter(watch);
}
