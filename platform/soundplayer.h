// Plays tones on a thread of its own, so that opening the sound device never holds up the
// message thread. A new tone cuts the one still playing: quick hit beeps then follow the hits
// instead of queueing up behind them.
#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>

#include "platform/os2def.h"

class QAudioSink;
class QThread;
class SoundTone;

class SoundPlayer : public QObject {
public:
    // The player of the running application, started on first use; null without an application.
    static SoundPlayer* instance();
    // Asks for a tone and returns at once.
    void request(ULONG frequency, ULONG durationMs);
    // Waits until the running player, if any, has handled every request made so far.
    static void settle();

private:
    SoundPlayer() = default;
    // On the player's thread: cuts what plays and starts the tone.
    void play(ULONG frequency, ULONG durationMs);
    // On the player's thread: stops and frees the sink.
    void release();
    bool findDevice();
    // Stops the thread before the application goes.
    static void shutdown();

    static SoundPlayer* player_;
    static QThread* thread_;

    bool probed_ = false;
    bool silent_ = false;
    quint64 toneCount_ = 0;
    QAudioDevice device_;
    QAudioFormat format_;
    QAudioSink* sink_ = nullptr;
    SoundTone* tone_ = nullptr;
};
