#pragma once

#include "RequestHead.h"

#include <cstddef>
#include <string>

struct ServerConfig;

// What a request may send as its body, decided from its head alone, before a byte of the body
// is read: uploads name their action in the query string and get that action's limit and a
// check of their folder or account first; every other body is a form and gets what a form
// needs. A body declared larger is refused at once.
struct BodyPlan {
    enum class Kind { Form, Upload, Refused };
    Kind kind = Kind::Form;
    std::size_t limit = 0;
    std::string action; // the upload's action
    int status = 200;   // of a refusal
    std::string error;  // of a refusal, as the JSON reply's "error"
};

class BodyRules {
public:
    // The largest form: a project's timeline (1 MiB of JSON), its mixer and a few names,
    // percent-encoded.
    static constexpr std::size_t kMaxFormBytes = 4u * 1024 * 1024;
    // The small forms: the download page, the reset page, the app's log posts.
    static constexpr std::size_t kMaxSmallFormBytes = 1024 * 1024;

    static BodyPlan plan(const RequestHead& head, const ServerConfig& config);
    static bool isUploadAction(const std::string& action);
    static bool isVoicePath(const std::string& path);
};
