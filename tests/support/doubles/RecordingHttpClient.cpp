#include "RecordingHttpClient.h"

void RecordingHttpClient::postForm(const QUrl& url, const HttpFields& fields, HttpDone done) {
    m_requests.push_back({url, fields, std::move(done)});
}

void RecordingHttpClient::complete(std::size_t index, const HttpReply& reply) {
    if (index >= m_requests.size() || m_requests[index].completed) return;
    m_requests[index].completed = true;
    // Copy first: done may start a new request, which can move the vector's storage.
    const HttpDone done = m_requests[index].done;
    if (done) done(reply);
}
