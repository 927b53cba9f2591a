#pragma once

#include "DebugText.h"

#include <QPointer>
#include <QQuickItem>

// Writes diagnostic lines into a given text field; always on, nothing else.
class Debug {
public:
    explicit Debug(QQuickItem* textField) : m_field(textField) {}

    template <class... Args> void set(const Args&... args) { setText(DebugText::joined(DebugText::list(args...))); }
    template <class... Args> void add(const Args&... args) { addLine(DebugText::joined(DebugText::list(args...))); }

    void setText(const QString& text);
    void addLine(const QString& line);

private:
    QPointer<QQuickItem> m_field;
};
