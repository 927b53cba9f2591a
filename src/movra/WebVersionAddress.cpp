/*
 * Builds web addresses from the configured server base and puts them into texts.
 */
#include "WebVersionAddress.h"

namespace WebVersionAddress {

QString of(const QString& serverBase) {
    QString base = serverBase.trimmed();
    // Trimming comes first so that blanks cannot hide a slash; then "host//" becomes
    // "host/vidora", with every trailing slash dropped.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/vidora");
}

QString filmPage(const QString& serverBase) {
    return of(serverBase) + QStringLiteral("/film");
}

QString inText(const QString& text, const QString& serverBase) {
    QString named = text;
    return named.replace(QLatin1String(kPublic), of(serverBase));
}

} // namespace WebVersionAddress
