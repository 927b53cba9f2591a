#pragma once

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ButtonTouch;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// The strip's delete confirmation: a question and OK / Cancel. Its owner, the timeline strip,
// gives it its button handlers; the layout binds its text to the strip's question.
class MovraTimelineConfirm : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY questionChanged)
    Q_PROPERTY(ButtonTouch* btnOK MEMBER btnOK)
    Q_PROPERTY(ButtonTouch* btnCancel MEMBER btnCancel)
public:
    explicit MovraTimelineConfirm(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

    QString question() const { return m_question; }
    void setQuestion(const QString& question) {
        if (question == m_question) return;
        m_question = question;
        emit questionChanged();
    }

    ButtonTouch* btnOK = nullptr;
    ButtonTouch* btnCancel = nullptr;

signals:
    void questionChanged();

private:
    QString m_question;
};
