/*
 * Looks up texts; a value that is not a string counts as missing.
 */
#include "UtilLocalText.h"

QString UtilLocalText::getTekst(const QString& key) const {
    const auto it = m_table.constFind(key);
    if (it == m_table.constEnd() || !it->isString()) return QStringLiteral("no: ") + key;
    return it->toString();
}
