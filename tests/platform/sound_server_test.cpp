// SPDX-License-Identifier: MIT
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
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "platform/sound.h"
#include "sound_test.h"

namespace {

constexpr int recordRate = 44100;
const char* const sinkName = "torvan_null";

struct Segment {
    std::size_t first;
    std::size_t last;
};

double millisecondsOf(const Segment& segment) {
    return (segment.last - segment.first + 1) * 1000.0 / recordRate;
}

// Spans where the signal is above a tenth of full scale; the dips at zero crossings are bridged.
std::vector<Segment> soundSpans(const std::vector<int16_t>& samples) {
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

// The rising zero crossings inside the span, interpolated between samples.
std::vector<double> risingCrossings(const std::vector<int16_t>& samples, const Segment& segment) {
    std::vector<double> rising;
    for (std::size_t i = segment.first; i < segment.last; ++i) {
        if (samples[i] < 0 && samples[i + 1] >= 0) {
            rising.push_back(i + static_cast<double>(-samples[i]) / (samples[i + 1] - samples[i]));
        }
    }
    return rising;
}

// From the median period: a gap a busy server put inside the span does not lower it.
double pitchOf(const std::vector<int16_t>& samples, const Segment& segment) {
    const std::vector<double> rising = risingCrossings(samples, segment);
    if (rising.size() < 2) return 0;
    std::vector<double> periods;
    for (std::size_t i = 1; i < rising.size(); ++i) periods.push_back(rising[i] - rising[i - 1]);
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    return recordRate / periods[periods.size() / 2];
}

// How much of a window of the given length, centred on a sample, holds a tone of the given
// pitch, relative to a window full of it.
double filling(const std::vector<int16_t>& samples, std::size_t centre, double hz, std::size_t window,
               double full) {
    const double w = 2.0 * std::numbers::pi * hz / recordRate;
    double re = 0;
    double im = 0;
    const std::size_t from = centre >= window / 2 ? centre - window / 2 : 0;
    for (std::size_t k = from; k < from + window && k < samples.size(); ++k) {
        re += samples[k] * std::cos(w * k);
        im += samples[k] * std::sin(w * k);
    }
    return std::hypot(re, im) / full;
}

struct HeardTone {
    Segment span;
    double hz;
    // The sound in the span, less the gaps a server that ran dry put inside it.
    double soundMs = 0;
};

// Each tone heard: spans of sound, split where the pitch changes (tones played back to back).
// The split is where the window centred on it holds as much of one tone as of the other.
std::vector<HeardTone> heardTones(const std::vector<int16_t>& samples) {
    std::vector<HeardTone> tones;
    for (const Segment& span : soundSpans(samples)) {
        const std::vector<double> rising = risingCrossings(samples, span);
        // Runs of periods of one length; a run needs a few periods to count as a tone.
        struct Run {
            std::size_t firstCrossing;
            std::size_t lastCrossing;
        };
        std::vector<Run> runs;
        for (std::size_t i = 1; i < rising.size(); ++i) {
            const double period = rising[i] - rising[i - 1];
            if (!runs.empty() && runs.back().lastCrossing == i - 1) {
                const Run& run = runs.back();
                const double runPeriod = (rising[run.lastCrossing] - rising[run.firstCrossing]) /
                                         (run.lastCrossing - run.firstCrossing);
                if (std::abs(period - runPeriod) < 0.1 * runPeriod || run.lastCrossing == run.firstCrossing) {
                    runs.back().lastCrossing = i;
                    continue;
                }
            }
            runs.push_back({i - 1, i});
        }
        std::erase_if(runs, [](const Run& run) { return run.lastCrossing - run.firstCrossing < 3; });
        if (runs.size() <= 1) {
            tones.push_back({span, pitchOf(samples, span)});
            continue;
        }
        std::size_t first = span.first;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const auto crossing = [&](std::size_t i) { return static_cast<std::size_t>(rising[i]); };
            const Segment inner{crossing(runs[r].firstCrossing), crossing(runs[r].lastCrossing)};
            const double hz = pitchOf(samples, inner);
            std::size_t last = span.last;
            if (r + 1 < runs.size()) {
                const Segment next{crossing(runs[r + 1].firstCrossing), crossing(runs[r + 1].lastCrossing)};
                const double nextHz = pitchOf(samples, next);
                const auto window = static_cast<std::size_t>(recordRate / std::min(hz, nextHz));
                const double fullHere = filling(samples, inner.first + window, hz, window, 1.0);
                const double fullNext = filling(samples, next.last - window, nextHz, window, 1.0);
                last = inner.last;
                while (last < next.first + window && filling(samples, last, hz, window, fullHere) >
                                                         filling(samples, last, nextHz, window, fullNext)) {
                    ++last;
                }
            }
            tones.push_back({{first, last}, hz});
            first = last + 1;
        }
    }
    return tones;
}

// A sound server that runs dry on a busy machine plays the rest of a tone after a gap: pieces of
// one pitch less than 10 ms apart are one tone (the tones here are further apart than that).
// Only what was played counts toward its length; when it was played does not.
std::vector<HeardTone> wholeTones(const std::vector<int16_t>& samples) {
    constexpr double gapMs = 10;
    constexpr int threshold = 3276;
    // Quiet for longer than this inside a span is a gap, not the dip of a zero crossing (a
    // quarter of a millisecond at 440 Hz).
    const std::size_t shortestGap = recordRate / 1000;
    std::vector<HeardTone> tones;
    for (const HeardTone& piece : heardTones(samples)) {
        double ms = millisecondsOf(piece.span);
        std::size_t quiet = 0;
        for (std::size_t i = piece.span.first; i <= piece.span.last; ++i) {
            if (std::abs(samples[i]) < threshold) {
                ++quiet;
                continue;
            }
            if (quiet > shortestGap) ms -= quiet * 1000.0 / recordRate;
            quiet = 0;
        }
        if (!tones.empty()) {
            HeardTone& last = tones.back();
            const double apartMs = (piece.span.first - last.span.last) * 1000.0 / recordRate;
            // A piece of a few samples has no pitch of its own (0 Hz): it belongs to its neighbour.
            const bool samePitch =
                piece.hz == 0 || last.hz == 0 || std::abs(piece.hz - last.hz) < 0.05 * last.hz;
            if (apartMs < gapMs && samePitch) {
                if (piece.hz != 0) {
                    last.hz = last.hz == 0 ? piece.hz
                                           : (last.hz * last.soundMs + piece.hz * ms) / (last.soundMs + ms);
                }
                last.span.last = piece.span.last;
                last.soundMs += ms;
                continue;
            }
        }
        tones.push_back(piece);
        tones.back().soundMs = ms;
    }
    return tones;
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
        // Open before the tones, as the game opens it after its first paint; the helpers' first
        // beeps open the device themselves.
        soundPrepare();
        platform_test::settleTones();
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
        // The monitor takes a moment to deliver its first samples; play once 100 ms have come,
        // and stop once the 400 ms after the last tone's call are in (in samples, however slow
        // the machine is: parec writes what it gets).
        const auto recorded = [&] { return QFileInfo(file).size() / 2; };
        EXPECT_TRUE(waitUntil([&] { return recorded() >= recordRate / 10; }, 20000));
        body();
        const qint64 end = recorded() + recordRate * 4 / 10;
        EXPECT_TRUE(waitUntil([&] { return recorded() >= end; }, 20000));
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

struct Expected {
    double frequency;
    double durationMs;
};

// How far a tone's sound may be from its length through a server we do not control: where a
// busy one ran dry, the boundary between two tones played back to back moves by a few
// milliseconds, and a long tone was heard 5 % longer. The lengths to the sample are the mixer
// test's.
double lengthTolerance(double ms) {
    return std::max(ms * 0.1, 5.0);
}

// Every tone asked is heard, in order, with the pitch asked (within 5 %) and about its length
// (lengthTolerance). A tone a busy server split is one (its pieces are counted together until they make its
// length), and tones of one pitch played back to back because their calls came late and close together make
// one heard tone as long as they are together.
void expectHeard(const std::vector<HeardTone>& heard, const std::vector<Expected>& expected) {
    std::string seen;
    for (const HeardTone& tone : heard) {
        seen += std::to_string(std::lround(tone.hz)) + " Hz " + std::to_string(tone.soundMs) + " ms at " +
                std::to_string(tone.span.first * 1000.0 / recordRate) + " ms; ";
    }
    const auto samePitch = [](double hz, double asked) { return std::abs(hz - asked) <= asked * 0.05; };
    std::size_t j = 0;
    // Sound that the boundary between two tones played back to back gave the one before.
    double carried = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_LT(j, heard.size()) << "tone " << i << " not heard; heard " << seen;
        const std::size_t firstHeard = j;
        const std::size_t firstAsked = i;
        double sound = heard[j].soundMs + carried;
        double asked = expected[i].durationMs;
        carried = 0;
        ++j;
        EXPECT_TRUE(samePitch(heard[firstHeard].hz, expected[i].frequency))
            << "tone " << i << " asked " << expected[i].frequency << " Hz; heard " << seen;
        while (std::abs(sound - asked) > lengthTolerance(asked)) {
            if (sound < asked && j < heard.size() &&
                (heard[j].hz == 0 || samePitch(heard[j].hz, expected[i].frequency))) {
                sound += heard[j++].soundMs;
            } else if (sound > asked && i + 1 < expected.size() &&
                       samePitch(heard[firstHeard].hz, expected[i + 1].frequency)) {
                asked += expected[++i].durationMs;
            } else if (j < heard.size() && i + 1 < expected.size() &&
                       heard[j].span.first - heard[j - 1].span.last <= recordRate / 1000 &&
                       samePitch(heard[j].hz, expected[i + 1].frequency) &&
                       std::abs(sound - asked) < asked / 2) {
                // The next tone follows without a gap: the two together have their lengths.
                carried = sound - asked;
                sound = asked;
            } else {
                FAIL() << "tones " << firstAsked << " to " << i << " (" << asked << " ms) heard as " << sound
                       << " ms; heard " << seen;
            }
        }
        std::printf(
            "tones %zu to %zu: asked %.0f Hz %.0f ms, heard %.1f Hz %.2f ms in %zu piece(s) from %.1f ms\n",
            firstAsked, i, expected[i].frequency, asked, heard[firstHeard].hz, sound + carried,
            j - firstHeard, heard[firstHeard].span.first * 1000.0 / recordRate);
    }
    EXPECT_LE(std::abs(carried), lengthTolerance(expected.back().durationMs)) << seen;
    EXPECT_EQ(j, heard.size()) << "more heard than asked: " << seen;
}

void expectTones(const std::vector<int16_t>& samples, const std::vector<Expected>& expected) {
    expectHeard(wholeTones(samples), expected);
}

struct HelperResult {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

HelperResult runHelper(const QStringList& arguments, int timeoutMs) {
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(SOUND_EXIT_HELPER, arguments);
    HelperResult result;
    if (!helper.waitForStarted(5000)) return result;
    if (!helper.waitForFinished(timeoutMs)) {
        helper.kill();
        helper.waitForFinished();
        return result;
    }
    result.finished = helper.exitStatus() == QProcess::NormalExit;
    result.exitCode = helper.exitCode();
    result.output = QString::fromUtf8(helper.readAllStandardOutput());
    return result;
}

TEST_F(SoundServerTest, TonesHaveTheirPitchAndLength) {
    const std::vector<int16_t> samples = record([&] {
        EXPECT_EQ(DosBeep(1760, 20), NO_ERROR);
        QThread::msleep(400);
        EXPECT_EQ(DosBeep(440, 99), NO_ERROR);
    });
    expectTones(samples, {{1760, 20}, {440, 99}});
    const auto& tones = platform_test::requestedTones();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].frequency, 1760u);
    EXPECT_EQ(tones[0].durationMs, 20u);
    EXPECT_EQ(tones[1].frequency, 440u);
    EXPECT_EQ(tones[1].durationMs, 99u);
}

// Beeps asked in successive ticks, 40 ms apart (20 ms of silence between them), each heard
// whole; the device was readied ahead of them, as the game does after its first paint. Their
// spacing is the mixer test's and the benchmark's: a server we do not control keeps no time.
TEST_F(SoundServerTest, BeepsOfSuccessiveTicksAreEachHeardWhole) {
    constexpr int beeps = 12;
    const std::vector<int16_t> samples = record([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < beeps; ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(40 * i));
            EXPECT_EQ(DosBeep(1760, 20), NO_ERROR);
        }
    });
    expectTones(samples, std::vector<Expected>(beeps, {1760, 20}));
}

// A play in a process of its own: its first beep opens the device, hits follow in successive
// ticks, and the last tick has a hit and the lost ball.
TEST_F(SoundServerTest, EveryBeepOfAPlaySoundsWhole) {
    HelperResult result;
    const std::vector<int16_t> samples = record([&] { result = runHelper({"play"}, 60000); });
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    expectTones(samples, {{1760, 20}, {1760, 20}, {1760, 20}, {1760, 20}, {440, 99}});
}

// Asked at once, tones play one after another; one that would start more than half a second
// late is dropped, and once the queue has drained a new tone plays again.
TEST_F(SoundServerTest, TonesQueueInOrderAndLateOnesAreDropped) {
    const std::vector<int16_t> samples = record([] {
        DosBeep(440, 300);
        DosBeep(880, 300);
        DosBeep(1760, 300);
        QThread::msleep(800);
        DosBeep(1760, 50);
        QThread::msleep(100);
    });
    expectTones(samples, {{440, 300}, {880, 300}, {1760, 50}});
}

bool noStreamOnTheServer() {
    return pulse->pactl({"list", "short", "sink-inputs"}).trimmed().isEmpty();
}

// With nothing to play the device is closed (an open one is fed silence by SDL and the sound
// client, block after block): the server has no stream from us. A beep after that quiet spell
// opens it again and is heard whole, and the device closes again after it.
TEST_F(SoundServerTest, TheDeviceIsClosedWhileNothingSoundsAndOpensForTheNextBeep) {
    // A bound for a hang only.
    ASSERT_TRUE(waitUntil(noStreamOnTheServer, 30000)) << "the device stayed open with nothing to play";
    const std::vector<int16_t> samples = record([] {
        EXPECT_EQ(DosBeep(1760, 20), NO_ERROR);
        QThread::msleep(300);
        EXPECT_EQ(DosBeep(880, 50), NO_ERROR);
    });
    expectTones(samples, {{1760, 20}, {880, 50}});
    EXPECT_TRUE(waitUntil(noStreamOnTheServer, 30000)) << "the device stayed open after the beeps";
}

// Samples of the monitor's recording so far as loud as a tone.
qint64 loudSamplesIn(const QString& file) {
    QFile raw(file);
    if (!raw.open(QIODevice::ReadOnly)) return 0;
    const QByteArray bytes = raw.readAll();
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return std::count_if(samples.begin(), samples.end(), [](int16_t s) { return std::abs(s) >= 3276; });
}

// The sound server stops for a moment (SIGSTOP) while a long tone plays: the device runs dry,
// which the trace tells once, and the next device gets blocks twice as long; the beeps after
// the tone are heard whole on it. The stop comes once the tone has been heard for a while: one
// in the stream's start is a slow start, which longer blocks would not mend.
TEST_F(SoundServerTest, ADeviceThatRanDryIsToldOnceAndGetsLongerBlocks) {
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TORVAN_TRACE", "1");
    helper.setProcessEnvironment(environment);
    helper.setStandardOutputFile(QProcess::nullDevice());
    std::vector<int16_t> samples;
    bool finished = false;
    samples = record([&] {
        helper.start(SOUND_EXIT_HELPER, {"long"});
        ASSERT_TRUE(helper.waitForStarted(5000));
        EXPECT_TRUE(waitUntil([] { return !noStreamOnTheServer(); }, 30000));
        const QString monitor = pulse->folder() + "/monitor.raw";
        EXPECT_TRUE(waitUntil([&monitor] { return loudSamplesIn(monitor) >= recordRate / 10; }, 30000));
        const auto server = static_cast<pid_t>(pulse->server.processId());
        ASSERT_EQ(kill(server, SIGSTOP), 0);
        // The stall the device is to meet: some hundred blocks of 128 frames.
        QThread::msleep(300);
        kill(server, SIGCONT);
        // A bound for a hang only: the helper ends about 3 s after it started.
        finished = helper.waitForFinished(60000);
        if (!finished) {
            helper.kill();
            helper.waitForFinished();
        }
    });
    ASSERT_TRUE(finished);
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
    const std::string traced = helper.readAllStandardError().toStdString();
    const auto countOf = [&traced](const std::string& part) {
        int count = 0;
        for (std::size_t at = traced.find(part); at != std::string::npos; at = traced.find(part, at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(countOf("DosBeep: the sound device ran dry, its blocks grow to 256 frames\n"), 1) << traced;
    // A busy machine may run the longer blocks dry too: each length is told once at most.
    EXPECT_LE(countOf("grow to 512 frames"), 1) << traced;
    EXPECT_LE(countOf("grow to 1024 frames"), 1) << traced;
    // The long tone, played on after the stall (so maybe in pieces), then the two hits whole.
    std::vector<HeardTone> heard = wholeTones(samples);
    const auto hits =
        std::find_if(heard.begin(), heard.end(), [](const HeardTone& tone) { return tone.hz > 1000; });
    ASSERT_GT(hits - heard.begin(), 0) << "the long tone was not heard";
    expectHeard({hits, heard.end()}, {{1760, 20}, {1760, 20}});
}

// The program's end comes while a tone plays: no crash, no hang, and later beeps stay silent.
TEST_F(SoundServerTest, ApplicationGoesWhileATonePlays) {
    // A bound for a hang only: the helper needs well under a second.
    const HelperResult result = runHelper({}, 60000);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
}

// The sound server stops (SIGSTOP) while the program plays, and the program ends: the device,
// whose thread waits for the server, is given up on, and the end comes at once.
TEST_F(SoundServerTest, AStoppedServerDoesNotHoldUpTheEnd) {
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.setStandardOutputFile(QProcess::nullDevice());
    helper.start(SOUND_EXIT_HELPER, {"close", "3000"});
    ASSERT_TRUE(helper.waitForStarted(5000));
    // Once the helper's stream plays on the server.
    EXPECT_TRUE(waitUntil(
        [] {
            return !pulse->pactl({"list", "short", "sink-inputs"}).trimmed().isEmpty();
        },
        20000));
    const qint64 server = pulse->server.processId();
    ASSERT_EQ(kill(static_cast<pid_t>(server), SIGSTOP), 0);
    // A bound for a hang only: the helper ends about 3 s after it started; it used to wait for
    // the server for as long as the server was stopped.
    const bool finished = helper.waitForFinished(30000);
    kill(static_cast<pid_t>(server), SIGCONT);
    if (!finished) {
        helper.kill();
        helper.waitForFinished();
    }
    ASSERT_TRUE(finished) << "the helper hung on the stopped server";
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
}

// Two beeps of one tick, then the program closes: 200 processes, closing at different moments
// of the device's opening and of the tones, all end cleanly.
TEST_F(SoundServerTest, TwoBeepsThenClose200Times) {
    constexpr int runs = 200;
    constexpr int atOnce = 6;
    std::map<QString, int> outcomes;
    std::vector<std::unique_ptr<QProcess>> running;
    int started = 0;
    while (started < runs || !running.empty()) {
        while (started < runs && static_cast<int>(running.size()) < atOnce) {
            auto helper = std::make_unique<QProcess>();
            helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            helper->setStandardOutputFile(QProcess::nullDevice());
            helper->start(SOUND_EXIT_HELPER, {"close", QString::number(started % 20 * 10)});
            ++started;
            running.push_back(std::move(helper));
        }
        QProcess& oldest = *running.front();
        // A bound for a hang only: a run takes well under a second.
        if (!oldest.waitForFinished(60000)) {
            oldest.kill();
            oldest.waitForFinished();
            ++outcomes["hung"];
        } else if (oldest.exitStatus() != QProcess::NormalExit) {
            ++outcomes["crashed"];
        } else {
            ++outcomes["exit " + QString::number(oldest.exitCode())];
        }
        running.erase(running.begin());
    }
    QString summary;
    for (const auto& [outcome, count] : outcomes) summary += QString("%1: %2; ").arg(outcome).arg(count);
    std::printf("%d runs: %s\n", runs, qPrintable(summary));
    EXPECT_EQ(outcomes["exit 0"], runs) << summary.toStdString();
}

// Beeps about a second apart (the spacing that used to meet the sink's release) for a minute:
// no crash, and every beep is heard whole.
TEST_F(SoundServerTest, BeepsAboutASecondApartForAMinute) {
    HelperResult result;
    const std::vector<int16_t> samples = record([&] { result = runHelper({"soak", "60"}, 120000); });
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const int beeps = result.output.trimmed().toInt();
    EXPECT_GE(beeps, 58);
    expectTones(samples, std::vector<Expected>(static_cast<std::size_t>(beeps), {1760, 20}));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
