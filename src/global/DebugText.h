#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// Text forms of diagnostic arguments: numbers in shortest decimal form, booleans as true and
// false, a list as its items' texts joined by commas, a null reference as null.
namespace DebugText {

QString argText(const QVariant& value);
QString joined(const QVariantList& args, const QString& separator = QStringLiteral(" "));

inline QVariant toVariant(const char* text) {
    return QString::fromUtf8(text);
}
inline QVariant toVariant(const QVariant& value) {
    return value;
}
template <class T> QVariant toVariant(const T& value) {
    return QVariant::fromValue(value);
}

template <class... Args> QVariantList list(const Args&... args) {
    return QVariantList{toVariant(args)...};
}

} // namespace DebugText
