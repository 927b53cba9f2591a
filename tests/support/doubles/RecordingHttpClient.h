#pragma once

#include "platform/HttpClient.h"

#include <cstddef>
#include <vector>

// Records requests for tests; the test completes them with complete().
class RecordingHttpClient : public HttpClient {
    Q_OBJECT
public:
    struct Request {
        QUrl url;
        HttpFields fields;
        HttpDone done;
        bool completed = false;
        // Set for requests made with send(): the request as sent and its ticket.
        HttpRequest sent;
        int ticket = 0;
        bool cancelled = false;
    };

    using HttpClient::HttpClient;
    void postForm(const QUrl& url, const HttpFields& fields, HttpDone done) override;
    int send(const HttpRequest& request, HttpDone done) override;
    void cancel(int ticket) override;

    const std::vector<Request>& requests() const { return m_requests; }
    // Calls the done of request index with reply (once; later calls are ignored).
    void complete(std::size_t index, const HttpReply& reply);

private:
    std::vector<Request> m_requests;
};
