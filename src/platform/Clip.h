#pragma once

#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class Stage;

// A clip with a numbered frame timeline (logo animation, spinner, tab graphic, load indicator).
// Frames count from 1. The stage advances every playing clip once per display frame; a playing
// clip at its last frame goes on at frame 1 unless `loops` is false, in which case it stops there.
// Its looks are QML bound to `currentFrame`.
class Clip : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentFrame READ currentFrame NOTIFY currentFrameChanged)
    Q_PROPERTY(int totalFrames READ totalFrames WRITE setTotalFrames NOTIFY totalFramesChanged)
    Q_PROPERTY(QVariantMap labels READ labels WRITE setLabels NOTIFY labelsChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool loops READ loops WRITE setLoops NOTIFY loopsChanged)
    // Catches taps itself (click screeners, the logo overlay) although no code listens on it.
    Q_PROPERTY(bool tapTarget READ tapTarget WRITE setTapTarget NOTIFY tapTargetChanged)
public:
    explicit Clip(QQuickItem* parent = nullptr);
    ~Clip() override;

    int currentFrame() const { return m_currentFrame; }
    int totalFrames() const { return m_totalFrames; }
    void setTotalFrames(int frames);
    QVariantMap labels() const { return m_labels; }
    void setLabels(const QVariantMap& labels);
    bool playing() const { return m_playing; }
    bool loops() const { return m_loops; }
    void setLoops(bool loops);
    bool tapTarget() const { return m_tapTarget; }
    void setTapTarget(bool on);

    Q_INVOKABLE void play();
    Q_INVOKABLE void stop();
    // frame: a frame number or a label
    Q_INVOKABLE void gotoAndPlay(const QVariant& frame);
    Q_INVOKABLE void gotoAndStop(const QVariant& frame);
    // One display frame of playback (called by the stage).
    void advance();

signals:
    void currentFrameChanged();
    void totalFramesChanged();
    void labelsChanged();
    void playingChanged();
    void loopsChanged();
    void tapTargetChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    int frameOf(const QVariant& frame) const;
    void setFrame(int frame);
    void setPlaying(bool playing);
    Stage* findStage() const;

    int m_currentFrame = 1;
    int m_totalFrames = 1;
    QVariantMap m_labels;
    bool m_playing = false;
    bool m_loops = true;
    bool m_tapTarget = false;
    QPointer<Stage> m_stage;
};
