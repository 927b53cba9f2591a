// libFuzzer harness for what the server reads from clients before anything else: upload bodies
// (JPEG and WAV checks), form bodies, the patterns that guard ids and paths, and the forwarded
// client address of a proxy's request.
#include "FormBody.h"
#include "InputRules.h"
#include "MediaCheck.h"
#include "TrustedProxies.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string input(reinterpret_cast<const char*>(bytes), size);
    MediaCheck::isJpeg(input);
    if (auto size = MediaCheck::jpegSize(input)) {
        if (size->width < 0 || size->height < 0 || size->width > 65535 || size->height > 65535) std::abort();
    }
    if (auto facts = MediaCheck::wavFacts(input)) {
        if (facts->seconds < 0 || facts->channels < 1 || facts->sampleRate < 8000) std::abort();
    }
    httplib::Params params;
    FormBody::parse(input, params);
    for (const auto& [name, value] : params) {
        if (name.size() > input.size() || value.size() > input.size()) std::abort();
        if (InputRules::isSafeRelativePath(value) && value.find("..") != std::string::npos) std::abort();
        if (InputRules::isRenderFolder(value) && value.find('/') != std::string::npos) std::abort();
        if (auto id = InputRules::positiveId(value, 1080); id && (*id < 1 || *id > 1080)) std::abort();
    }
    // X-Forwarded-For, then X-Real-IP after a newline: the client is a canonical address, and only
    // a trusted peer's headers count.
    static const TrustedProxies trusted = *TrustedProxies::parse("127.0.0.1, 10.0.0.0/8, fd00::/8");
    const std::size_t newline = input.find('\n');
    const std::string forwardedFor = input.substr(0, newline);
    const std::string realIp = newline == std::string::npos ? std::string() : input.substr(newline + 1);
    const std::string client = trusted.clientOf("127.0.0.1", forwardedFor, realIp);
    if (TrustedProxies::canonical(client) != client) std::abort();
    if (trusted.clientOf("192.0.2.1", forwardedFor, realIp) != "192.0.2.1") std::abort();
    TrustedProxies::parse(input);
    return 0;
}
