/*
 * Puts a text reply into its final form: which encoding the client gets, which headers go with it,
 * and a body handed to the library through a provider. finish() takes a body a handler left in the
 * response, while sendBest() picks among bytes made beforehand; both end in send(). A reply that
 * has been through send() has no plain body left, so finish() passes over it.
 */
#include "CompressedReplies.h"

#include "TextCompression.h"

void CompressedReplies::send(httplib::Response& response, std::shared_ptr<const std::string> bytes,
                             const std::string& type, const std::string& encoding) {
    // Headers are a multimap, so an older value left in place would go out beside the new one.
    response.headers.erase("Content-Type");
    response.headers.erase("Content-Encoding");
    response.body.clear();
    // Caches keep one copy per encoding.
    if (TextCompression::compressible(type) && !response.has_header("Vary"))
        response.set_header("Vary", "Accept-Encoding");
    if (!encoding.empty()) response.set_header("Content-Encoding", encoding);
    if (bytes->empty()) {
        response.set_header("Content-Type", type);
        return;
    }
    // A body given by a provider is never compressed by the library.
    response.set_content_provider(bytes->size(), type,
                                  [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      // The captured shared_ptr keeps the bytes alive until the
                                      // library has sent them, after the handler has returned.
                                      return sink.write(bytes->data() + offset, length);
                                  });
}

void CompressedReplies::finish(const httplib::Request& request, httplib::Response& response) {
    if (response.body.empty() || response.has_header("Content-Encoding")) return;
    // A copy, because send() erases the header it came from.
    const std::string type = response.get_header_value("Content-Type");
    if (!TextCompression::compressible(type)) return;
    auto body = std::make_shared<std::string>(std::move(response.body));
    if (body->size() >= TextCompression::kMinBytes &&
        TextCompression::accepted(request.get_header_value("Accept-Encoding")).gzip)
        return send(response, std::make_shared<const std::string>(TextCompression::gzip(*body, 1)), type,
                    "gzip");
    send(response, std::move(body), type, "");
}

// Brotli goes before gzip, and gzip before the plain bytes. Only `gzip` and `brotli` may be null;
// `identity` is what remains and send() dereferences it.
void CompressedReplies::sendBest(const httplib::Request& request, httplib::Response& response,
                                 const std::string& type, std::shared_ptr<const std::string> identity,
                                 std::shared_ptr<const std::string> gzip,
                                 std::shared_ptr<const std::string> brotli) {
    auto accepted = TextCompression::accepted(request.get_header_value("Accept-Encoding"));
    if (brotli && accepted.brotli) return send(response, std::move(brotli), type, "br");
    if (gzip && accepted.gzip) return send(response, std::move(gzip), type, "gzip");
    send(response, std::move(identity), type, "");
}
