// SPDX-License-Identifier: MIT
// The floor: what any Qt game of this size pays. A window with a 420 x 416 client and a menu bar,
// and a 40 ms precise timer that moves a 32 x 32 square and redraws where it was and where it is.
// With TORVAN_TRACE=1 it writes the wall-clock time of its first paint to standard error, in the
// same form as the game, for bench/run_bench.sh.
//   --zoom N       the client and the square N times as large, as the game's zoom shows them
//   --full-screen  the frame fills the screen (or whatever size it is given), the square at the
//                  largest whole factor that fits, as the game's full screen shows it
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int clientWidth = 420, clientHeight = 416, side = 32;

class Client : public QWidget {
public:
    Client(int zoom, bool fullScreen) : zoom_(zoom), fullScreen_(fullScreen) {
        if (fullScreen) {
            setMinimumSize(clientWidth, clientHeight);
        } else {
            setFixedSize(clientWidth * zoom, clientHeight * zoom);
        }
        setAttribute(Qt::WA_OpaquePaintEvent);
        const char* traceValue = std::getenv("TORVAN_TRACE");
        trace_ = traceValue != nullptr && std::strcmp(traceValue, "1") == 0;
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(40);
        connect(&timer_, &QTimer::timeout, this, &Client::tick);
        timer_.start();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(0, 0, 128));
        painter.fillRect(square(), QColor(255, 255, 0));
        if (trace_ && !painted_) {
            painted_ = true;
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::fprintf(stderr, "first paint at %lld us\n",
                         static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
            std::fflush(stderr);
        }
    }

private:
    // The square stays in the upper half, off the rows the benchmark compares to find the first paint.
    QRect square() const {
        const int factor = std::max(1, std::min(width() / clientWidth, height() / clientHeight));
        const int shown = fullScreen_ ? factor : zoom_;
        const QPoint offset =
            fullScreen_ ? QPoint((width() - clientWidth * factor) / 2, (height() - clientHeight * factor) / 2)
                        : QPoint(0, 0);
        return QRect(offset + QPoint(x_, 40) * shown, QSize(side, side) * shown);
    }
    void tick() {
        const QRect before = square();
        x_ += step_;
        if (x_ <= 0 || x_ + side >= clientWidth) step_ = -step_;
        update(before.united(square()));
    }

    QTimer timer_;
    int zoom_ = 1;
    bool fullScreen_ = false;
    int x_ = 0;
    int step_ = 4;
    bool trace_ = false;
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    int zoom = 1;
    bool fullScreen = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--zoom") == 0 && i + 1 < argc) {
            zoom = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--full-screen") == 0) {
            fullScreen = true;
        } else {
            std::fprintf(stderr, "usage: torvan_floor [--zoom N] [--full-screen]\n");
            return 2;
        }
    }
    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("TORVAN floor"));
    QMenu* game = frame.menuBar()->addMenu(QStringLiteral("&Game"));
    game->addAction(QStringLiteral("E&xit"), &application, &QApplication::quit);
    frame.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About"));
    frame.setCentralWidget(new Client(zoom, fullScreen));
    if (fullScreen) {
        frame.showFullScreen();
    } else {
        frame.show();
    }
    return application.exec();
}
