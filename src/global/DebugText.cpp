/*
 * Formats diagnostic arguments as one line of text. Each value is turned into text by its stored
 * type, lists recursively, and the results are joined with the caller's separator.
 */
#include "DebugText.h"

#include <QLocale>
#include <QStringList>

namespace DebugText {

QString argText(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        // A null string or byte array becomes empty text; an invalid variant or any other null
        // becomes the word null.
        if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) return {};
        return QStringLiteral("null");
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList items;
        for (const QVariant& item : value.toList())
            items << argText(item);
        // Nesting leaves no brackets: 1 followed by the list 2, 3 gives 1,2,3.
        return items.join(',');
    }
    default:
        return value.toString();
    }
}

QString joined(const QVariantList& args, const QString& separator) {
    QStringList texts;
    for (const QVariant& arg : args)
        texts << argText(arg);
    return texts.join(separator);
}

} // namespace DebugText
