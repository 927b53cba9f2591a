#pragma once

#include "ServerReply.h"
#include "platform/HttpClient.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <source_location>

class Clock;
class DebugExtended;
class SendByteArrayToPHP;
class URLLoad;

// The actions of the studio server's script endpoint, one method each. A screen owns its own
// client and runs one request at a time on it.
class StudioServerClient {
public:
    using Where = std::source_location;

    // The reply text (empty on a transport failure), read by the one rule of ServerReply when
    // the screen still wants it: a text that cannot be read is then reported, with the place of
    // the request that asked for it; a reply a screen ignores reports nothing.
    struct Reply {
        QString text;
        DebugExtended* debug = nullptr;
        ServerReply::Report report = ServerReply::Report::Error;
        Where where;
        ServerReply decode() const { return ServerReply::decode(text, debug, report, where); }
    };
    using Done = std::function<void(const Reply&)>;

    // The login the online export's requests carry.
    struct Account {
        QString name;
        QString password;
    };

    StudioServerClient(HttpClient& http, Clock& clock, QString scriptPath, DebugExtended* debug);
    ~StudioServerClient();
    StudioServerClient(const StudioServerClient&) = delete;
    StudioServerClient& operator=(const StudioServerClient&) = delete;

    // The tutorial films' list.
    void filmbrowser(Done done, Where where = Where::current());
    // "login", "create" or "forgot"; an unreadable reply goes to the console only.
    void loginAction(const QString& action, const QString& name, const QString& password,
                     const QString& email, Done done, Where where = Where::current());

    // Server rendering, under the temporary user; folder is the one "apptmp_project" gave.
    void tmpProject(const QString& user, Done done, Where where = Where::current());
    void tmpSound(const QString& user, const QString& folder, const QByteArray& wav, Done done,
                  Where where = Where::current());
    void tmpImage(const QString& user, const QString& folder, int imgNum, const QByteArray& jpeg, Done done,
                  Where where = Where::current());
    void tmpRender(const QString& user, const QString& folder, int fps, Done done,
                   Where where = Where::current());

    // Online export, under the user's account.
    void projectNew(const Account& account, const QString& title, const QString& format, Done done,
                    Where where = Where::current());
    void sceneNew(const Account& account, int projectID, const QString& title, Done done,
                  Where where = Where::current());
    void soundSave(const Account& account, int catID, const QString& title, const QByteArray& wav, Done done,
                   Where where = Where::current());
    void imageSave(const Account& account, const QString& format, int projectID, int sceneID,
                   const QByteArray& jpeg, Done done, Where where = Where::current());
    struct ProjectSave {
        int ID = 0;
        int userID = 0;
        QString title;
        QByteArray timeline;
        QString format;
    };
    void projectSave(const Account& account, const ProjectSave& project, Done done,
                     Where where = Where::current());

    // The "ID" of the decoded reply's object field, 0 when the reply is not a success.
    static int objectID(const Reply& reply, const QString& field);

    // Drops the running request; its reply does not follow.
    void destroy();
    bool busy() const;
    // How long a request may go unanswered before it fails like a transport failure.
    void setTimeoutMs(int ms);

private:
    void send(const HttpFields& variables, Done done, Where where,
              ServerReply::Report report = ServerReply::Report::Error);
    void upload(const HttpFields& param, const QByteArray& bytes, Done done, Where where);
    static HttpFields withAccount(const Account& account, const QString& action, const HttpFields& variables);

    QString m_scriptPath;
    DebugExtended* m_debug;
    std::unique_ptr<URLLoad> m_load;
    std::unique_ptr<SendByteArrayToPHP> m_upload;
};
