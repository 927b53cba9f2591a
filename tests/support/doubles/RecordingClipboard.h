#pragma once

#include "platform/Clipboard.h"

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
