#pragma once

#include "core/LoopbackListener.h"
#include "platform/HttpClient.h"

#include <QUrlQuery>

#include <map>
#include <vector>

// A proxy on loopback in front of the real server: it keeps every request exactly as the studio
// sent it and hands it on, but for one chosen request, which meets a fault instead: an HTTP error
// page in place of the server's answer, or the server's answer cut off halfway.
class RecordingProxy {
public:
    using Received = vidora::test::LoopbackListener::Received;
    enum class Fault { ServerError, CutReply };

    RecordingProxy(HttpClient& http, QString upstream) : m_http(http), m_upstream(std::move(upstream)) {
        m_listener.setResponder(
            [this](const Received& request, vidora::test::LoopbackListener::Answer answer) {
                const bool hit =
                    !m_faultAction.isEmpty() && action(request) == m_faultAction && ++m_seen == m_faultAt;
                if (hit && m_fault == Fault::ServerError)
                    return answer(500, "<html><body>Internal Server Error</body></html>");
                const bool cut = hit && m_fault == Fault::CutReply;
                HttpRequest forward;
                forward.method = request.method();
                forward.url = QUrl::fromEncoded(m_upstream.toUtf8() + request.target(), QUrl::StrictMode);
                forward.contentType = request.contentType;
                forward.body = request.body;
                m_http.send(forward, [answer, cut](const HttpReply& reply) {
                    answer(reply.status ? reply.status : 502,
                           cut ? reply.body.left(reply.body.size() / 2) : reply.body);
                });
            });
    }

    // The count-th request of action (counted from 1) meets the fault; an empty action none.
    void failAt(const QString& action, int count, Fault fault) {
        m_faultAction = action;
        m_faultAt = count;
        m_fault = fault;
        m_seen = 0;
    }
    void clearFault() { failAt(QString(), 0, Fault::ServerError); }

    QString base() const { return m_listener.base(); }
    const std::vector<Received>& received() const { return m_listener.received(); }

    // The variables of a request: the form body of an action request, the query of an upload.
    static std::map<QString, QString> fields(const Received& request) {
        const bool upload = request.contentType == "application/octet-stream";
        QByteArray encoded = upload ? request.target().mid(request.target().indexOf('?') + 1) : request.body;
        if (!upload) encoded.replace('+', ' ');
        std::map<QString, QString> out;
        for (const auto& [name, value] : QUrlQuery(QString::fromUtf8(encoded)).queryItems(QUrl::FullyDecoded))
            out[name] = value;
        return out;
    }
    static QString action(const Received& request) {
        const auto all = fields(request);
        const auto it = all.find(QStringLiteral("action"));
        return it == all.end() ? QString() : it->second;
    }
    // The requests of one action, in the order they came.
    std::vector<Received> requests(const QString& name) const {
        std::vector<Received> out;
        for (const Received& request : received())
            if (action(request) == name) out.push_back(request);
        return out;
    }

private:
    vidora::test::LoopbackListener m_listener;
    HttpClient& m_http;
    QString m_upstream;
    QString m_faultAction;
    int m_faultAt = 0;
    int m_seen = 0;
    Fault m_fault = Fault::ServerError;
};
