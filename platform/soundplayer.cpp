#include "platform/soundplayer.h"

#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/soundtone.h"
#include "platform/trace.h"

SoundPlayer* SoundPlayer::player_ = nullptr;
QThread* SoundPlayer::thread_ = nullptr;

SoundPlayer* SoundPlayer::instance() {
    if (player_ != nullptr) return player_;
    if (QCoreApplication::instance() == nullptr) return nullptr;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("torvan-sound"));
    player_ = new SoundPlayer;
    player_->moveToThread(thread_);
    thread_->start();
    qAddPostRoutine(&SoundPlayer::shutdown);
    return player_;
}

void SoundPlayer::shutdown() {
    if (player_ == nullptr) return;
    SoundPlayer* player = player_;
    QMetaObject::invokeMethod(
        player, [player] { player->release(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete player;
    delete thread_;
    player_ = nullptr;
    thread_ = nullptr;
}

void SoundPlayer::request(ULONG frequency, ULONG durationMs) {
    QMetaObject::invokeMethod(
        this, [this, frequency, durationMs] { play(frequency, durationMs); }, Qt::QueuedConnection);
}

void SoundPlayer::settle() {
    if (player_ == nullptr || QThread::currentThread() == thread_) return;
    QMetaObject::invokeMethod(
        player_, [] {}, Qt::BlockingQueuedConnection);
}

bool SoundPlayer::findDevice() {
    if (probed_) return !silent_;
    probed_ = true;
    device_ = QMediaDevices::defaultAudioOutput();
    if (device_.isNull()) {
        silent_ = true;
        // Once for the process: an application made again asks for the device again, quietly.
        static bool traced = false;
        if (!traced) trace("DosBeep: no sound device, beeps are silent\n");
        traced = true;
        return false;
    }
    // Mono 16-bit is what every server takes; otherwise the device's own format.
    format_.setSampleRate(44100);
    format_.setChannelCount(1);
    format_.setSampleFormat(QAudioFormat::Int16);
    if (!device_.isFormatSupported(format_)) format_ = device_.preferredFormat();
    return true;
}

void SoundPlayer::release() {
    if (sink_ != nullptr) sink_->stop();
    delete sink_;
    delete tone_;
    sink_ = nullptr;
    tone_ = nullptr;
}

void SoundPlayer::play(ULONG frequency, ULONG durationMs) {
    if (!findDevice()) return;
    release();
    const qint64 frames = std::llround(static_cast<double>(durationMs) * format_.sampleRate() / 1000.0);
    if (frames <= 0) return;
    tone_ = new SoundTone(format_, frequency, frames);
    sink_ = new QAudioSink(device_, format_);
    // The sink reports idle as soon as it has taken the last samples, long before the server has
    // played them; stopping it then would cut the tone. It is freed a while after the tone instead.
    const quint64 tone = ++toneCount_;
    const qint64 releaseAfterMs =
        std::min<qint64>(qint64{durationMs} + 1000, std::numeric_limits<int>::max());
    QTimer::singleShot(static_cast<int>(releaseAfterMs), this, [this, tone] {
        if (tone == toneCount_) release();
    });
    sink_->start(tone_);
    if (sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState) {
        static bool traced = false;
        if (!traced) {
            traced = true;
            trace("DosBeep: the sound device does not play, beeps are silent\n");
        }
        release();
    }
}
