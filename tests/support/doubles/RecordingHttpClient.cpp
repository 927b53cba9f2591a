/*
 * Stores each request with its callback and answers nothing until the test calls complete. Entries
 * are never removed, so a ticket from send stays the entry's index plus one.
 */
#include "RecordingHttpClient.h"

void RecordingHttpClient::postForm(const QUrl& url, const HttpFields& fields, HttpDone done) {
    Request recorded;
    recorded.url = url;
    recorded.fields = fields;
    recorded.done = std::move(done);
    m_requests.push_back(std::move(recorded));
}

int RecordingHttpClient::send(const HttpRequest& request, HttpDone done) {
    Request recorded;
    recorded.url = request.url;
    recorded.done = std::move(done);
    recorded.sent = request;
    recorded.ticket = static_cast<int>(m_requests.size()) + 1;
    m_requests.push_back(std::move(recorded));
    return m_requests.back().ticket;
}

void RecordingHttpClient::cancel(int ticket) {
    if (ticket < 1 || ticket > static_cast<int>(m_requests.size())) return;
    Request& request = m_requests[ticket - 1];
    // A cancelled request also counts as completed, so a later complete skips it and its done is
    // not called.
    if (!request.completed) request.cancelled = request.completed = true;
}

void RecordingHttpClient::complete(std::size_t index, const HttpReply& reply) {
    if (index >= m_requests.size() || m_requests[index].completed) return;
    // Marked before done runs, so a nested complete for the same index does nothing.
    m_requests[index].completed = true;
    // Copy first: done may start a new request, which can move the vector's storage.
    const HttpDone done = m_requests[index].done;
    if (done) done(reply);
}
