// A sine tone of a given pitch and length, generated on demand as PCM in a given format.
#pragma once

#include <QAudioFormat>
#include <QIODevice>

class SoundTone : public QIODevice {
public:
    SoundTone(const QAudioFormat& format, double frequency, qint64 frames, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override { return position_ >= frames_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    double sampleAt(qint64 frame) const;

    QAudioFormat format_;
    double frequency_;
    qint64 frames_;
    qint64 position_ = 0;
    qint64 rampFrames_;
};
