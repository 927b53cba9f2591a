#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Shields;
class Texts;

// The wait overlay: a spinner and "Vent venligst..." over the shield beneath the dialogs. It is
// on or off, not counted: one wait(false) ends any number of wait(true).
class WaitOverlay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the studio")
    // Shown, and its spinner turning.
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString waitText READ waitText NOTIFY waitTextChanged)
public:
    WaitOverlay(const Texts& texts, Shields& shields, QObject* parent = nullptr);

    // Reads its text (once the language is loaded).
    void setUp();
    void wait(bool on);

    bool shown() const { return m_shown; }
    QString waitText() const { return m_waitText; }

signals:
    void shownChanged();
    void waitTextChanged();

private:
    const Texts& m_texts;
    Shields& m_shields;
    QString m_waitText;
    bool m_shown = false;
};
