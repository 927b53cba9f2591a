/*
 * Sends bytes as the raw body of a request whose parameters travel in the address. sendToPHP lets
 * buildAddress join the parameters, with escapeURI encoding their values, then hands the request
 * to m_load, whose completion passes the reply text to the callback.
 */
#include "SendByteArrayToPHP.h"

#include <QUrl>

namespace {

// The characters a whole URI keeps as they are: the unreserved and the reserved ones.
bool keptInURI(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return QByteArrayView("-_.!~*'();/?:@&=+$,#").contains(c);
}

} // namespace

QString SendByteArrayToPHP::escapeURI(const QString& value) {
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    // Works on UTF-8 bytes, so one character can become several triples: é is C3 A9 and gives
    // %C3%A9.
    for (const char c : value.toUtf8()) {
        if (keptInURI(c)) {
            out.append(QLatin1Char(c));
        } else {
            // Where char is signed, 0xC3 would be negative and its shift would index before the
            // table.
            const auto byte = static_cast<unsigned char>(c);
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(hex[byte >> 4]));
            out.append(QLatin1Char(hex[byte & 0x0F]));
        }
    }
    return out;
}

QString SendByteArrayToPHP::buildAddress(const QString& url, const HttpFields& param) {
    QString address = url + QLatin1Char('?');
    for (const auto& [name, value] : param)
        address += name + QLatin1Char('=') + escapeURI(value) + QLatin1Char('&');
    // Takes off the last &, or the ? when there are no parameters.
    address.chop(1);
    return address;
}

void SendByteArrayToPHP::sendToPHP(const QString& url, const QByteArray& byt, const HttpFields& param,
                                   Callback cb) {
    HttpRequest request;
    // The address is escaped already; it must reach the server byte for byte.
    request.url = QUrl::fromEncoded(buildAddress(url, param).toUtf8(), QUrl::StrictMode);
    request.contentType = QByteArrayLiteral("application/octet-stream");
    request.body = byt;
    m_load.startRequest(
        request,
        [cb = std::move(cb)](URLLoad* done) {
            if (cb) cb(done ? done->text() : QString());
        },
        QStringLiteral("binary"));
}
