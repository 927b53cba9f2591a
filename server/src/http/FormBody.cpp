/*
 * Reads a POST body up to a limit, then gives the handler a copy of the request with the body and
 * its form variables filled in. reader() checks the declared length first and the received length
 * as pieces arrive. parse() cuts the body into pairs, and decode() turns each name and value into
 * plain bytes.
 */
#include "FormBody.h"

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

// A "%" without two hexadecimal digits after it stays as it is: "%41+b" gives "A b", "100%" stays
// "100%".
std::string FormBody::decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+')
            out += ' ';
        else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                 hexValue(text[i + 2]) >= 0) {
            // "%C3" gives 12 * 16 + 3 = 195, one byte; UTF-8 letters come together from several of
            // these.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else
            out += c;
    }
    return out;
}

// "a=1&&b&c=x=y" gives a = "1", b = "" and c = "x=y": empty pairs are skipped and only the first
// "=" divides. A repeated name keeps each of its values.
void FormBody::parse(const std::string& body, httplib::Params& params) {
    // Views into the body: a timeline of a megabyte is decoded once, never copied first.
    std::string_view rest(body);
    while (!rest.empty()) {
        std::size_t end = rest.find('&');
        std::string_view pair = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (pair.empty()) continue;
        std::size_t eq = pair.find('=');
        std::string name = decode(pair.substr(0, eq));
        std::string value = eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1));
        params.emplace(std::move(name), std::move(value));
    }
}

httplib::Server::HandlerWithContentReader FormBody::reader(std::size_t maxBytes, Handler handler,
                                                           TooLarge tooLarge) {
    return [maxBytes, handler, tooLarge](const httplib::Request& request, httplib::Response& response,
                                         const httplib::ContentReader& content) {
        std::size_t declared = 0;
        try {
            declared = static_cast<std::size_t>(std::stoull(
                request.has_header("Content-Length") ? request.get_header_value("Content-Length") : "0"));
        } catch (const std::exception&) {
        }
        if (declared > maxBytes) {
            // The body is left unread, so the connection cannot carry another request.
            response.set_header("Connection", "close");
            tooLarge(response);
            return;
        }
        std::string body;
        // Reserved only after the check above, so a declared length cannot claim more than
        // maxBytes.
        body.reserve(declared);
        bool fits = content([&](const char* data, std::size_t length) {
            body.append(data, length);
            return body.size() <= maxBytes;
        });
        if (!fits || body.size() > maxBytes) {
            response.set_header("Connection", "close");
            tooLarge(response);
            return;
        }
        httplib::Request complete = request;
        complete.body = std::move(body);
        // Tests the start only, since a charset may follow the type.
        if (complete.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
            parse(complete.body, complete.params);
        handler(complete, response);
    };
}
