#pragma once

#include "URLLoad.h"

#include <QByteArray>
#include <QString>

#include <functional>

// A binary upload to the studio's server: the bytes (a JPEG frame, a WAV file) as the raw
// request body, the parameters in the query string. One upload at a time per instance.
class SendByteArrayToPHP {
public:
    // The reply text; empty on a transport failure or the time-out.
    using Callback = std::function<void(const QString&)>;

    SendByteArrayToPHP(HttpClient& http, Clock& clock) : m_load(http, clock) {}

    void sendToPHP(const QString& url, const QByteArray& byt, const HttpFields& param = {},
                   Callback cb = nullptr);
    // Drops the running upload; its callback does not follow.
    void destroy() { m_load.destroy(); }
    bool busy() const { return m_load.busy(); }
    void setTimeoutMs(int ms) { m_load.setTimeoutMs(ms); }

    // url, "?", name=value& for every parameter, the last character removed; values escaped as
    // in a whole URI (a space is %20, reserved marks such as & = / ? + stay as they are).
    static QString buildAddress(const QString& url, const HttpFields& param);
    static QString escapeURI(const QString& value);

private:
    URLLoad m_load;
};
