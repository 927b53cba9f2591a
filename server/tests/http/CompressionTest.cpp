// Compressed replies: gzip joined from pieces compressed apart decodes to the texts in order,
// Accept-Encoding is read as browsers and caches mean it, and the real server sends each text in
// an encoding the client takes, with Vary, decoding to exactly the uncompressed reply, on each
// storage backend.
#include "BackendTest.h"
#include "ServerProcess.h"
#include "TextCompression.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdlib.h>

namespace {
// zlib's own reading of a gzip stream, CRC and length checked; "(invalid)" when it fails.
std::string gunzip(const std::string& bytes) {
    // Zeroing the struct matters: zlib reads the allocator fields and next_in during the init
    // call, and null allocators select its own.
    z_stream stream{};
    // 15 is the largest window, and the added 16 makes zlib accept a gzip wrapper alone, so bare
    // deflate or zlib data comes out as invalid.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return "(invalid)";
    // zlib declares its input pointer without const unless told otherwise, but inflate only reads
    // from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    int rc = Z_OK;
    Bytef chunk[4096];
    // The loop ends at the end of the stream or at an error. A truncated stream ends it too: once
    // inflate can make no progress it returns Z_BUF_ERROR, which is not Z_OK.
    while (rc == Z_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        rc = inflate(&stream, Z_NO_FLUSH);
        // avail_out is what inflate left unused, so the difference is what this turn produced. The
        // append comes before rc is tested again, so the last turn's bytes are kept.
        out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - stream.avail_out);
    }
    // Bytes left over after the stream's end make the result invalid. Gzip members simply laid end
    // to end would therefore fail here: the pieces must form one single stream.
    bool whole = rc == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole ? out : "(invalid)";
}

std::string unbrotli(const std::string& bytes) {
    // The one-shot decoder cannot grow its output, so room for 64 MiB is set aside first. A text
    // that decodes to more is reported as invalid.
    std::string out(64 * 1024 * 1024, '\0');
    std::size_t size = out.size();
    // size goes in as the room available and comes back as the decoded length, which the resize
    // below relies on.
    if (BrotliDecoderDecompress(bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                                reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS)
        return "(invalid)";
    out.resize(size);
    return out;
}

// The seed fixes the bytes, since the standard defines mt19937's sequence, so a failure can be
// repeated. Each char takes the low eight bits of one draw.
std::string noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(random());
    return out;
}
} // namespace

TEST(TextCompression, PiecesMadeApartJoinIntoOneGzipStream) {
    // A stored block holds at most 65,535 bytes and deflate refers back at most 32 KiB, so 70,000
    // bytes pass both bounds.
    const std::string page(70 * 1000, 'x'); // longer than a deflate block and than a stored block
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> pieces; // text, level
    };
    const std::vector<Case> cases = {
        {"nothing at all", {}},
        {"one empty piece", {{"", 1}}},
        {"one piece", {{"<p>Hej</p>", 9}}},
        {"a kept body between a fresh head and tail",
         {{"<head>csrf 0123abcd</head>", 1}, {page, 9}, {"<tail>{}</tail>", 1}}},
        {"the same text twice: the second may not refer back into the first", {{page, 1}, {page, 1}}},
        {"empty pieces in between", {{"a", 1}, {"", 9}, {"", 1}, {"b", 9}}},
        {"bytes that do not compress", {{noise(100 * 1000, 1), 9}, {noise(3, 2), 1}}},
    };
    for (const Case& c : cases) {
        // Pointers into this vector are taken only after the loop has filled it, because a
        // push_back may move the pieces made earlier.
        std::vector<TextCompression::Piece> made;
        std::string whole;
        for (const auto& [text, level] : c.pieces) {
            made.push_back(TextCompression::piece(text, level));
            whole += text;
        }
        std::string joined;
        // The number of pointers in a braced list is fixed in the source, so each count has a
        // branch of its own. The default joins exactly four pieces: a row with more needs a new
        // branch, or its last pieces would be left out.
        switch (made.size()) {
        case 0:
            joined = TextCompression::gzip({});
            break;
        case 1:
            joined = TextCompression::gzip({&made[0]});
            break;
        case 2:
            joined = TextCompression::gzip({&made[0], &made[1]});
            break;
        case 3:
            joined = TextCompression::gzip({&made[0], &made[1], &made[2]});
            break;
        default:
            joined = TextCompression::gzip({&made[0], &made[1], &made[2], &made[3]});
        }
        EXPECT_EQ(gunzip(joined), whole) << c.what;
    }
    EXPECT_EQ(gunzip(TextCompression::gzip(page, 9)), page);
    // At most 1,399 bytes for 70,000 equal letters. Decoding correctly is not enough, as a stream
    // of stored blocks would do that too.
    EXPECT_LT(TextCompression::gzip(page, 9).size(), page.size() / 50);
    EXPECT_EQ(unbrotli(TextCompression::brotli(page)), page);
}

TEST(TextCompression, AcceptEncodingIsReadAsClientsMeanIt) {
    struct Case {
        const char* header;
        bool gzip;
        bool brotli;
    };
    const Case cases[] = {
        {"gzip, deflate, br, zstd", true, true}, // a browser
        {"gzip, deflate", true, false},
        {"", false, false},
        {"identity", false, false},
        {"br", false, true},
        {"BR;q=0.5 , GZip", true, true},
        {"gzip;q=0, br", false, true}, // q=0: not acceptable
        {"gzip; q=0.000", false, false},
        {"*", true, true},
        {"*;q=0, gzip", true, false},
        {"x-gzip", true, false},
        {"brotli, gzipped", false, false}, // names, not parts of names
    };
    // Both answers are checked for each header, so a rule for one encoding that leaks into the
    // other is caught. In "*;q=0, gzip" the star refuses brotli, while gzip, being named itself,
    // stays accepted.
    for (const Case& c : cases) {
        auto accepted = TextCompression::accepted(c.header);
        EXPECT_EQ(accepted.gzip, c.gzip) << "'" << c.header << "'";
        EXPECT_EQ(accepted.brotli, c.brotli) << "'" << c.header << "'";
    }
}

class CompressedReplies : public BackendTest {};
VIDORA_ON_EACH_BACKEND(CompressedReplies);

namespace {
// A logged-in browser's Cookie header, after an account with `films` films was made.
std::string loggedIn(ServerProcess& server, int films) {
    // The account comes first, as the films below are made in its name and webSession logs in to
    // it.
    server.action(
        {{"action", "create"}, {"name", "Anna"}, {"password", "annas kode"}, {"email", "a@skole.dk"}});
    for (int i = 0; i < films; ++i)
        server.action({{"action", "projectnew"},
                       {"name", "Anna"},
                       {"password", "annas kode"},
                       {"title", "Film nummer " + std::to_string(i)},
                       {"format", "ipad"}});
    return server.webSession("Anna", "annas kode");
}

struct Fetched {
    // Stays 0 when no reply came, so a caller that expects 200 fails instead of comparing empty
    // texts.
    int status = 0;
    std::string encoding;
    std::string vary;
    std::string text; // decoded
};

// The reply as it travels, decoded here rather than by the HTTP library.
Fetched fetch(ServerProcess& server, const std::string& path, const std::string& cookie,
              const std::string& acceptEncoding) {
    httplib::Client client("127.0.0.1", server.port());
    // Otherwise httplib would decode the body itself, and the bytes sent could not be checked.
    client.set_decompress(false);
    httplib::Headers headers{{"Cookie", cookie}, {"Accept-Encoding", acceptEncoding}};
    auto reply = client.Get(path, headers);
    Fetched fetched;
    if (!reply) return fetched;
    fetched.status = reply->status;
    fetched.encoding = reply->get_header_value("Content-Encoding");
    fetched.vary = reply->get_header_value("Vary");
    // An encoding other than these two leaves the body as it came, and a failed decode gives
    // "(invalid)". Either way the comparison with the plain reply fails.
    fetched.text = fetched.encoding == "gzip" ? gunzip(reply->body)
                   : fetched.encoding == "br" ? unbrotli(reply->body)
                                              : reply->body;
    return fetched;
}
} // namespace

TEST_P(CompressedReplies, EachTextGoesInAnEncodingTheClientTakesAndDecodesToTheSameReply) {
    ServerProcess server(databaseArgs());
    const std::string cookie = loggedIn(server, 40);
    struct Client {
        const char* acceptEncoding;
        const char* page;   // the encoding of the pages around their kept bodies
        const char* script; // and of the served files
    };
    // A browser that takes both gets brotli for the files but gzip for the pages, the format whose
    // pieces can be made apart and joined.
    const Client clients[] = {
        {"gzip, deflate, br, zstd", "gzip", "br"},
        {"gzip, deflate", "gzip", "gzip"},
        {"br", "", "br"},
        {"identity", "", ""},
    };
    const char* paths[] = {"/vidora/mine", "/vidora/film", "/vidora/static/player.js",
                           "/vidora/static/vidora.css"};
    for (const char* path : paths) {
        // The uncompressed reply is the measure for the others. It is fetched with the same cookie
        // and no film changes in between, so the page has to come out the same byte for byte each
        // time.
        Fetched plain = fetch(server, path, cookie, "");
        ASSERT_EQ(plain.status, 200) << path;
        for (const Client& client : clients) {
            const bool file = std::string(path).find("/static/") != std::string::npos;
            Fetched got = fetch(server, path, cookie, client.acceptEncoding);
            EXPECT_EQ(got.encoding, file ? client.script : client.page)
                << path << " " << client.acceptEncoding;
            // Expected of the uncompressed replies as well: a shared cache that stored one without
            // Vary could hand it to clients that asked for something else, and the other way
            // round.
            EXPECT_EQ(got.vary, "Accept-Encoding") << path << " " << client.acceptEncoding;
            EXPECT_EQ(got.text, plain.text) << path << " " << client.acceptEncoding;
        }
    }
    // A change to the list shows at once in the compressed page too (a new list version).
    EXPECT_EQ(fetch(server, "/vidora/mine", cookie, "gzip").text.find("Ny film"), std::string::npos);
    // By now the list has been fetched several times in both forms, so a copy kept from before
    // would still lack this title. The check above makes sure that the title was not there
    // already.
    server.action({{"action", "projectnew"},
                   {"name", "Anna"},
                   {"password", "annas kode"},
                   {"title", "Ny film"},
                   {"format", "ipad"}});
    EXPECT_NE(fetch(server, "/vidora/mine", cookie, "gzip").text.find("Ny film"), std::string::npos);
    // Replies too small to pay go as they are.
    Fetched small = fetch(server, "/vidora/static/logo.svg", cookie, "gzip, br");
    EXPECT_EQ(small.encoding, "");
    EXPECT_EQ(small.vary, "Accept-Encoding");
}

TEST_P(CompressedReplies, AServedFileChangedOnDiskIsSentAnew) {
    // mkdtemp writes the real name over the six X's, so the template has to be a writable string,
    // and folder names the new directory afterwards.
    std::string folder = (std::filesystem::temp_directory_path() / "vidora-web-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(folder.data()));
    // Declared before the server, so it is destroyed after it and the folder outlives the server
    // object. As a destructor it also runs when an ASSERT leaves the test early.
    struct Gone {
        std::string path;
        ~Gone() { std::filesystem::remove_all(path); }
    } gone{folder};
    const std::string web = folder + "/web";
    // The server is given a copy, so the test can change a served file without touching the source
    // tree.
    std::filesystem::copy(std::string(VIDORA_SOURCE_ROOT) + "/server/web", web,
                          std::filesystem::copy_options::recursive);
    ServerProcess server(databaseArgs({"--web", web}));
    // This fetch comes before the change, so the server has already read and compressed the old
    // text when the file grows.
    const std::string before = fetch(server, "/vidora/static/vidora.css", "", "br").text;
    // Rules out an error page or an empty reply as the text that the later ones are measured
    // against.
    ASSERT_NE(before.find("body"), std::string::npos);
    // The temporary stream closes at the end of the statement, so the line is written out before
    // the next fetch. Append mode keeps the old text in front of it.
    std::ofstream(web + "/static/vidora.css", std::ios::app) << "\n.changed-on-disk { color: red; }\n";
    // Each form is asked for by itself, since renewing one says nothing of the others. Brotli
    // comes first, being the form already sent with the old text.
    for (const char* encoding : {"br", "gzip", ""}) {
        Fetched after = fetch(server, "/vidora/static/vidora.css", "", encoding);
        EXPECT_EQ(after.text, before + "\n.changed-on-disk { color: red; }\n") << "'" << encoding << "'";
    }
}
