#pragma once

#include "AccountStore.h"
#include "MediaStore.h"
#include "ProjectLoadReplies.h"
#include "ProjectStore.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>

class AccountService;
class Clock;
class OperatorLog;
struct ServerConfig;

// The online export: projects, scenes, sounds, images and timelines, each for its owner only.
// Every request carries name and password; AccountService keeps that check cheap.
class ExportActions {
public:
    ExportActions(ProjectStore& storage, AccountService& accounts, Clock& clock, OperatorLog& log,
                  const ServerConfig& config, MediaStore& media);

    // The reply; "projectload" leaves a successful one, as sent, in `text`.
    nlohmann::json dispatch(const std::string& action, const httplib::Request& request, std::string& text);

    static constexpr std::size_t kMaxTimelineBytes = 1u << 20;

private:
    nlohmann::json projectNew(const UserRecord& user, const httplib::Request& request);
    nlohmann::json sceneNew(const UserRecord& user, const httplib::Request& request);
    nlohmann::json soundSave(const UserRecord& user, const httplib::Request& request);
    nlohmann::json imageSave(const UserRecord& user, const httplib::Request& request);
    nlohmann::json projectSave(const UserRecord& user, const httplib::Request& request);
    nlohmann::json projectLoad(const UserRecord& user, const httplib::Request& request, std::string& text);
    std::optional<ProjectRecord> ownProject(const UserRecord& user, const std::string& idText);
    bool timelineIsOwn(const nlohmann::json& timeline, const UserRecord& user, std::string& error);
    bool storeMedia(const std::string& kind, const std::string& extension, const std::string& body,
                    std::string& file, std::string& error);

    ProjectStore& storage_;
    AccountService& accounts_;
    Clock& clock_;
    OperatorLog& log_;
    const ServerConfig& config_;
    MediaStore& media_;
    ProjectLoadReplies loadReplies_;
};
