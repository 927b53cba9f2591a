#pragma once

#include "MovraComponent.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

#include <memory>
#include <optional>

class MicrophoneRecord;
class TidTight;

// The voice recorder: it sets the microphone up at start-up, and on the studio menu's request
// counts down "3, 2, 1" over the first frame, plays the film and records the microphone while
// it plays. The recording, exactly as long as the film, becomes the project's stereo recording
// and is stored behind the wait overlay. Meter and countdown show over the playing film.
class MovraRecSound : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    // The level bar's width, as the microphone's meter tells it (METER_WIDTH at full level).
    Q_PROPERTY(double meterWidth READ meterWidth NOTIFY meterWidthChanged)
    Q_PROPERTY(QString countDownText READ countDownText NOTIFY countDownTextChanged)
    // Whether the countdown and the level meter are shown.
    Q_PROPERTY(bool showsCountDown READ showsCountDown NOTIFY showsCountDownChanged)
    Q_PROPERTY(bool showsMeter READ showsMeter NOTIFY showsMeterChanged)
public:
    static constexpr int METER_WIDTH = 200;
    static constexpr int STORE_PAUSE_FRAMES = 12;

    explicit MovraRecSound(QQuickItem* parent = nullptr);
    ~MovraRecSound() override;
    void setParameters(StudioContext* context) override;

    bool trySetUpRecorder();
    void startRecord();
    void stopRecord();
    void selectMicrophone(int index);
    void closeRecorder();

    // The recording's samples for a film of frames at fps: frames / fps seconds at 44 100 Hz.
    static qint64 filmSamples(int frames, int fps);
    // A mono WAV cut, or padded with silence, to exactly samples samples.
    static QByteArray fitToLength(const QByteArray& monoWav, qint64 samples);

    bool isSetUp() const { return m_setUp; }
    MicrophoneRecord* microphone() const { return mic.get(); }

    double meterWidth() const { return m_meterWidth; }
    QString countDownText() const { return m_countDownText; }
    bool showsCountDown() const { return m_showsCountDown; }
    bool showsMeter() const { return m_showsMeter; }
    std::unique_ptr<MicrophoneRecord> mic;
    // Whether the voice is being recorded (after the countdown, while the film plays).
    bool recording() const { return gRecording; }
    int gCountDown = 3;
    std::unique_ptr<TidTight> playerTime;
    // The microphones offered, each with its "title".
    const QList<QJsonObject>& microphones() const { return aMics; }

protected:
    void componentComplete() override;

signals:
    void countDownTextChanged();
    void meterWidthChanged();
    // The recording is over (taken, dropped or never started): the menu goes back to ready.
    void recordingEnded();
    void showsCountDownChanged();
    void showsMeterChanged();

private:
    bool gRecording = false;
    QList<QJsonObject> aMics;
    void setUpRecorder(bool ready);
    void setUpFailed();
    void bufferReady();
    void runCountdown();
    void takeOver();
    void saveRecordedSound();
    void saveRecordedSoundDone();
    void abortRecording();
    void endWithAlert(const QString& key);
    void showCountDown(bool on, int value = 0);
    void showMeter(bool on);
    void setMeterWidth(double width);

    bool m_setUp = false;
    bool m_showsCountDown = false;
    bool m_showsMeter = true;
    // A recording is under way, from the menu's request to its end.
    bool m_active = false;
    int m_filmFrames = 0;
    int m_filmFps = 12;
    // The recording before the one being stored, kept until the new one is on disk.
    std::optional<QByteArray> m_previous;
    bool m_storeFailed = false;
    QString m_countDownText;
    double m_meterWidth = 2;
};
