/*
 * Writes the field's text property, and does nothing without a field.
 */
#include "Debug.h"

void Debug::setText(const QString& text) {
    if (m_field) m_field->setProperty("text", text);
}

void Debug::addLine(const QString& line) {
    if (m_field) m_field->setProperty("text", m_field->property("text").toString() + "\n" + line);
}
