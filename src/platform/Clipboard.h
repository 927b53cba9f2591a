#pragma once

#include <QString>

// The system clipboard's text.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
};

// QGuiApplication::clipboard(); needs the application object.
class QtClipboard : public Clipboard {
public:
    void setText(const QString& text) override;
    QString text() const override;
};

// Keeps the text in memory and counts the copies, for tests.
class RecordingClipboard : public Clipboard {
public:
    void setText(const QString& text) override {
        m_text = text;
        ++m_copies;
    }
    QString text() const override { return m_text; }
    int copies() const { return m_copies; }

private:
    QString m_text;
    int m_copies = 0;
};
