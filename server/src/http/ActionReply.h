#pragma once

#include <nlohmann/json.hpp>

#include <string>

// The server reply: a JSON object with "success" and, on failure, an "error" for people and,
// for the login actions, a "msg" that names a text of the app's language file.
class ActionReply {
public:
    // The refusal of a request the server has no room for now; it goes out as HTTP 503.
    static constexpr const char* kBusy = "the server is busy; try again in a moment";
    static nlohmann::json busy() { return failure(kBusy, "alert_network_error"); }
    static bool isBusy(const nlohmann::json& reply) {
        return !isSuccess(reply) && reply.value("error", std::string()) == kBusy;
    }
    // The reply to a request the database could not serve.
    static nlohmann::json storageFailure(bool diskFull) {
        return failure(diskFull ? "the server's disk is full; try again later"
                                : "the server's database cannot be reached; try again in a moment");
    }
    static nlohmann::json success() { return nlohmann::json{{"success", true}}; }
    static nlohmann::json failure(const std::string& error, const std::string& msg = {}) {
        nlohmann::json reply{{"success", false}, {"error", error}};
        if (!msg.empty()) reply["msg"] = msg;
        return reply;
    }
    static bool isSuccess(const nlohmann::json& reply) {
        auto found = reply.find("success");
        return found != reply.end() && found->is_boolean() && found->get<bool>();
    }
};
