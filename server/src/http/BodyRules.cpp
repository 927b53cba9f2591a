/*
 * Picks the kind and size limit of a request's body from its path, method, query action and
 * declared length. Uploads are settled first; anything else is treated as a form or, for a voice
 * path, gets the limit of a sound.
 */
#include "BodyRules.h"

#include "ServerConfig.h"

bool BodyRules::isUploadAction(const std::string& action) {
    return action == "apptmp_sound" || action == "apptmp_imagesave" || action == "soundsave" ||
           action == "imagesave";
}

bool BodyRules::isVoicePath(const std::string& path) {
    // /vidora/api/films/ID/voice: the browser studio's recording, as large as the app's
    const std::string prefix = "/vidora/api/films/", suffix = "/voice";
    // The size check comes first so that the subtractions below cannot wrap, and it demands at
    // least one character of ID: prefix and suffix make 24, so the shortest match has 25.
    if (path.size() <= prefix.size() + suffix.size() || path.rfind(prefix, 0) != 0 ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    std::string id = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    return id.find_first_not_of("0123456789") == std::string::npos;
}

BodyPlan BodyRules::plan(const RequestHead& head, const ServerConfig& config) {
    BodyPlan plan;
    std::string action = head.queryValue("action");
    if (head.path == "/scripts/data.php" && head.method == "POST" && isUploadAction(action)) {
        bool sound = action == "apptmp_sound" || action == "soundsave";
        plan.kind = BodyPlan::Kind::Upload;
        plan.action = action;
        plan.limit = sound ? config.maxWavBytes : config.maxFrameBytes;
        // A length equal to the limit still passes. The status keeps its default of 200 here,
        // unlike the 413 for the other bodies, so the refusal shows in the error text.
        if (head.contentLength > plan.limit) {
            // The same reply the action gives a body over its limit.
            plan.kind = BodyPlan::Kind::Refused;
            plan.error = std::string(sound ? "sound" : "frame") + " too large (at most " +
                         std::to_string(plan.limit) + " bytes)";
        }
        return plan;
    }
    // Also reached by requests to this path that are not a POST or name no upload action in the
    // query string.
    plan.limit = head.path == "/scripts/data.php" ? kMaxFormBytes
                 : isVoicePath(head.path)         ? config.maxWavBytes
                                                  : kMaxSmallFormBytes;
    if (head.contentLength > plan.limit) {
        plan.kind = BodyPlan::Kind::Refused;
        plan.status = 413;
        plan.error = "request too large";
    }
    return plan;
}
