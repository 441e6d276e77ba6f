// DosBeep through a real PulseAudio server with a null sink; the sink's monitor is recorded and
// each tone's pitch and length measured.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/dos.h"
#include "platform/test_observer.h"

namespace {

constexpr int recordRate = 44100;
const char* const sinkName = "torvan_null";

struct Segment {
    std::size_t first;
    std::size_t last;
};

// Spans where the signal is above a tenth of full scale; the dips at zero crossings are bridged.
std::vector<Segment> toneSegments(const std::vector<int16_t>& samples) {
    constexpr int threshold = 3276;
    const std::size_t bridge = recordRate * 3 / 1000;
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < threshold) continue;
        if (!segments.empty() && i - segments.back().last <= bridge) {
            segments.back().last = i;
        } else {
            segments.push_back({i, i});
        }
    }
    return segments;
}

// Pitch from the rising zero crossings inside the span, interpolated between samples.
double pitchOf(const std::vector<int16_t>& samples, const Segment& segment) {
    std::vector<double> rising;
    for (std::size_t i = segment.first; i < segment.last; ++i) {
        if (samples[i] < 0 && samples[i + 1] >= 0) {
            rising.push_back(i + static_cast<double>(-samples[i]) / (samples[i + 1] - samples[i]));
        }
    }
    if (rising.size() < 2) return 0;
    return (rising.size() - 1) * recordRate / (rising.back() - rising.front());
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QThread::msleep(20);
    }
    return true;
}

// A private PulseAudio server with one null sink; it dies with this process.
class PulseServer {
public:
    bool start(QString* problem) {
        if (!dir_.isValid()) {
            *problem = "no temporary folder";
            return false;
        }
        const QString runtime = dir_.path();
        const QString pulseDir = runtime + "/pulse";
        QDir().mkpath(pulseDir);
        QFile clientConfig(runtime + "/client.conf");
        clientConfig.open(QIODevice::WriteOnly);
        clientConfig.write("autospawn = no\n");
        clientConfig.close();
        server_ = "unix:" + pulseDir + "/native";

        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        qputenv("PULSE_RUNTIME_PATH", pulseDir.toLocal8Bit());
        qputenv("PULSE_SERVER", server_.toLocal8Bit());
        qputenv("PULSE_CLIENTCONFIG", clientConfig.fileName().toLocal8Bit());
        qputenv("HOME", runtime.toLocal8Bit());

        QStringList arguments{
            "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr", "-L",
            // Without rewinds the monitor hears what a listener would: a rewind on a
            // new stream re-renders audio the monitor has already handed out.
            QString("module-null-sink sink_name=%1 rate=%2 norewinds=1").arg(sinkName).arg(recordRate), "-L",
            "module-native-protocol-unix auth-anonymous=1 socket=" + pulseDir + "/native"};
        QString program = QStandardPaths::findExecutable("pulseaudio");
        if (program.isEmpty()) {
            *problem = "pulseaudio is not installed";
            return false;
        }
        // setpriv makes the server die with the test even when the test is killed.
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        if (!setpriv.isEmpty()) {
            arguments.prepend(program);
            arguments.prepend("--");
            arguments.prepend("KILL");
            arguments.prepend("--pdeathsig");
            program = setpriv;
        }
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.setStandardOutputFile(QProcess::nullDevice());
        server.start(program, arguments);
        if (!server.waitForStarted(5000)) {
            *problem = "pulseaudio did not start";
            return false;
        }
        if (!waitUntil([this] { return pactl({"info"}).contains("Server Name"); }, 10000)) {
            *problem = "pulseaudio did not answer";
            return false;
        }
        return true;
    }

    void stop() {
        if (server.state() == QProcess::NotRunning) return;
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    }

    QString pactl(const QStringList& arguments) const {
        QProcess process;
        process.start("pactl", QStringList{"-s", server_} + arguments);
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    const QString& address() const { return server_; }
    QString folder() const { return dir_.path(); }

    QProcess server;

private:
    QTemporaryDir dir_;
    QString server_;
};

PulseServer* pulse = nullptr;

class SoundServerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        pulse = new PulseServer;
        QString problem;
        if (!pulse->start(&problem)) setUpProblem = problem;
    }
    static void TearDownTestSuite() {
        pulse->stop();
        delete pulse;
        pulse = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(setUpProblem.isEmpty()) << setUpProblem.toStdString();
        platform_test::clearRequestedTones();
    }

    // Records the null sink's monitor while body runs; the samples, mono 16-bit.
    std::vector<int16_t> record(const std::function<void()>& body) {
        const QString file = pulse->folder() + "/monitor.raw";
        QFile::remove(file);
        QProcess recorder;
        recorder.setStandardOutputFile(file);
        recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        recorder.start(
            "parec", {"-s", pulse->address(), "-d", QString(sinkName) + ".monitor", "--format=s16le",
                      "--rate=" + QString::number(recordRate), "--channels=1", "--latency-msec=10", "--raw"});
        EXPECT_TRUE(recorder.waitForStarted(5000));
        // The monitor takes a moment to deliver its first samples; play only once they flow.
        EXPECT_TRUE(waitUntil([&] { return QFileInfo(file).size() > 0; }, 10000));
        QThread::msleep(100);
        body();
        QThread::msleep(400);
        recorder.terminate();
        if (!recorder.waitForFinished(5000)) recorder.kill();
        recorder.waitForFinished();

        QFile raw(file);
        EXPECT_TRUE(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        return samples;
    }

    static QString setUpProblem;
};

QString SoundServerTest::setUpProblem;

TEST_F(SoundServerTest, TonesHaveTheirPitchAndLength) {
    QElapsedTimer callTime;
    qint64 slowestCallMs = 0;
    const std::vector<int16_t> samples = record([&] {
        callTime.start();
        EXPECT_EQ(DosBeep(1760, 20), NO_ERROR);
        slowestCallMs = callTime.elapsed();
        QThread::msleep(400);
        callTime.start();
        EXPECT_EQ(DosBeep(440, 99), NO_ERROR);
        slowestCallMs = std::max(slowestCallMs, callTime.elapsed());
        QThread::msleep(400);
    });
    // Not a speed figure: the call must hand the tone over instead of playing it.
    EXPECT_LT(slowestCallMs, 50);

    const std::vector<Segment> segments = toneSegments(samples);
    ASSERT_EQ(segments.size(), 2u) << "recorded " << samples.size() << " samples";
    struct Expected {
        double frequency;
        double durationMs;
    };
    const Expected expected[] = {{1760, 20}, {440, 99}};
    for (int i = 0; i < 2; ++i) {
        const double lengthMs = (segments[i].last - segments[i].first + 1) * 1000.0 / recordRate;
        EXPECT_NEAR(lengthMs, expected[i].durationMs, expected[i].durationMs * 0.05) << "tone " << i;
        EXPECT_NEAR(pitchOf(samples, segments[i]), expected[i].frequency, expected[i].frequency * 0.05)
            << "tone " << i;
    }
    const auto& tones = platform_test::requestedTones();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].frequency, 1760u);
    EXPECT_EQ(tones[0].durationMs, 20u);
    EXPECT_EQ(tones[1].frequency, 440u);
    EXPECT_EQ(tones[1].durationMs, 99u);
}

// A beep that comes while another plays cuts it: the second tone starts before the first ends.
TEST_F(SoundServerTest, NewBeepCutsThePlayingOne) {
    const std::vector<int16_t> samples = record([] {
        DosBeep(440, 1000);
        QThread::msleep(300);
        DosBeep(1760, 50);
        QThread::msleep(300);
    });
    const std::vector<Segment> segments = toneSegments(samples);
    ASSERT_FALSE(segments.empty());
    const double totalMs = (segments.back().last - segments.front().first + 1) * 1000.0 / recordRate;
    EXPECT_LT(totalMs, 700) << "the long tone was not cut";
    const Segment last = segments.back();
    const Segment tail{last.last - recordRate * 40 / 1000, last.last};
    EXPECT_NEAR(pitchOf(samples, tail), 1760, 1760 * 0.05);
}

// The program's end comes while a tone plays: no crash, no hang, and later beeps stay silent.
TEST_F(SoundServerTest, ApplicationGoesWhileATonePlays) {
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(SOUND_EXIT_HELPER, QStringList{});
    ASSERT_TRUE(helper.waitForStarted(5000));
    // A bound for a hang only: the helper needs well under a second.
    if (!helper.waitForFinished(60000)) {
        helper.kill();
        helper.waitForFinished();
        FAIL() << "the helper hung";
    }
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
