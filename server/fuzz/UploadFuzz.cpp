// libFuzzer harness for what the server reads from clients before anything else: upload bodies
// (JPEG and WAV checks), form bodies, and the patterns that guard ids and paths.
#include "FormBody.h"
#include "InputRules.h"
#include "MediaCheck.h"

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
    return 0;
}
