/*
 * Turns each studio action into a list of form fields and sends it to the one script address.
 * Plain actions go through send and a URLLoad, those with sound or picture bytes through upload
 * and a SendByteArrayToPHP. Both paths wrap the answer in a Reply that the callback may decode or
 * ignore. The client keeps no user, folder or ID between calls, so the caller takes them from one
 * reply and passes them to the next action. A second send drops one still running, without its
 * callback.
 */
#include "StudioServerClient.h"

#include "SendByteArrayToPHP.h"
#include "URLLoad.h"

// The debug pointer is not owned and is copied into each Reply, so it must outlive any reply still
// to be decoded.
StudioServerClient::StudioServerClient(HttpClient& http, Clock& clock, QString scriptPath,
                                       DebugExtended* debug)
    : m_scriptPath(std::move(scriptPath)), m_debug(debug), m_load(std::make_unique<URLLoad>(http, clock)),
      m_upload(std::make_unique<SendByteArrayToPHP>(http, clock)) {}

// Defaulted here, where both loader classes are complete; the header only declares them, and
// unique_ptr needs the full type to delete.
StudioServerClient::~StudioServerClient() = default;

void StudioServerClient::filmbrowser(Done done, Where where) {
    // The default for where is evaluated at the screen's call. It is handed on by hand because a
    // new current() in here would name this place instead.
    send({{QStringLiteral("action"), QStringLiteral("filmbrowser")}}, std::move(done), where);
}

void StudioServerClient::loginAction(const QString& action, const QString& name, const QString& password,
                                     const QString& email, Done done, Where where) {
    send({{QStringLiteral("name"), name},
          {QStringLiteral("password"), password},
          {QStringLiteral("email"), email},
          {QStringLiteral("action"), action}},
         std::move(done), where, ServerReply::Report::ConsoleOnly);
}

// Server rendering: the temporary user first, the folder last once the server has given one.

void StudioServerClient::tmpProject(const QString& user, Done done, Where where) {
    send({{QStringLiteral("name"), user}, {QStringLiteral("action"), QStringLiteral("apptmp_project")}},
         std::move(done), where);
}

void StudioServerClient::tmpSound(const QString& user, const QString& folder, const QByteArray& wav,
                                  Done done, Where where) {
    upload({{QStringLiteral("name"), user},
            {QStringLiteral("action"), QStringLiteral("apptmp_sound")},
            {QStringLiteral("folder"), folder}},
           wav, std::move(done), where);
}

void StudioServerClient::tmpImage(const QString& user, const QString& folder, int imgNum,
                                  const QByteArray& jpeg, Done done, Where where) {
    upload({{QStringLiteral("name"), user},
            {QStringLiteral("action"), QStringLiteral("apptmp_imagesave")},
            {QStringLiteral("imgNum"), QString::number(imgNum)},
            {QStringLiteral("folder"), folder}},
           jpeg, std::move(done), where);
}

void StudioServerClient::tmpRender(const QString& user, const QString& folder, int fps, Done done,
                                   Where where) {
    HttpFields variables = {{QStringLiteral("name"), user},
                            {QStringLiteral("action"), QStringLiteral("apptmp_render")},
                            {QStringLiteral("fps"), QString::number(fps)}};
    // Without a folder the field is left out altogether, not sent empty: the request then has
    // name, action and fps alone.
    if (!folder.isEmpty()) variables.append({QStringLiteral("folder"), folder});
    send(variables, std::move(done), where);
}

// Online export: every request carries the account's name and password and then its action.

void StudioServerClient::projectNew(const Account& account, const QString& title, const QString& format,
                                    Done done, Where where) {
    send(withAccount(account, QStringLiteral("projectnew"),
                     {{QStringLiteral("title"), title}, {QStringLiteral("format"), format}}),
         std::move(done), where);
}

void StudioServerClient::sceneNew(const Account& account, int projectID, const QString& title, Done done,
                                  Where where) {
    // The ID is sent unchecked. objectID gives 0 for a failed projectNew, so the caller has to
    // test for that before coming here.
    send(withAccount(
             account, QStringLiteral("scenenew"),
             {{QStringLiteral("projectID"), QString::number(projectID)}, {QStringLiteral("title"), title}}),
         std::move(done), where);
}

void StudioServerClient::soundSave(const Account& account, int catID, const QString& title,
                                   const QByteArray& wav, Done done, Where where) {
    upload(withAccount(account, QStringLiteral("soundsave"),
                       {{QStringLiteral("catID"), QString::number(catID)}, {QStringLiteral("title"), title}}),
           wav, std::move(done), where);
}

void StudioServerClient::imageSave(const Account& account, const QString& format, int projectID, int sceneID,
                                   const QByteArray& jpeg, Done done, Where where) {
    upload(withAccount(account, QStringLiteral("imagesave"),
                       {{QStringLiteral("format"), format},
                        {QStringLiteral("projectID"), QString::number(projectID)},
                        {QStringLiteral("sceneID"), QString::number(sceneID)}}),
           jpeg, std::move(done), where);
}

void StudioServerClient::projectSave(const Account& account, const ProjectSave& project, Done done,
                                     Where where) {
    // The mixer, public and groups fields are the same for every save; the rest comes from the
    // ProjectSave. The timeline bytes must be UTF-8, as they travel as a text field.
    send(withAccount(account, QStringLiteral("projectsave"),
                     {{QStringLiteral("ID"), QString::number(project.ID)},
                      {QStringLiteral("userID"), QString::number(project.userID)},
                      {QStringLiteral("title"), project.title},
                      {QStringLiteral("mixer"), QStringLiteral("[]")},
                      {QStringLiteral("timeline"), QString::fromUtf8(project.timeline)},
                      {QStringLiteral("format"), project.format},
                      {QStringLiteral("public"), QStringLiteral("0")},
                      {QStringLiteral("groups"), QString()}}),
         std::move(done), where);
}

int StudioServerClient::objectID(const Reply& reply, const QString& field) {
    // Decoding can report an unreadable text, so a caller that also decodes the same reply itself
    // may have it reported twice.
    const ServerReply decoded = reply.decode();
    if (!decoded.success) return 0;
    // Going through QVariant accepts the ID as a number or as a string: 12 and "12" both give 12,
    // where a direct toInt on the JSON value would give 0 for the string. A missing field, a
    // missing ID or a non-numeric one ends as 0 too.
    return decoded.reply.value(field).toObject().value(QStringLiteral("ID")).toVariant().toInt();
}

void StudioServerClient::destroy() {
    m_load->destroy();
    m_upload->destroy();
}

// A URLLoad is already idle when its callback runs, so a done handler may start the next send
// straight away.
bool StudioServerClient::busy() const {
    return m_load->busy() || m_upload->busy();
}

void StudioServerClient::setTimeoutMs(int ms) {
    // URLLoad reads the value when a request starts; a send already running keeps its earlier
    // limit.
    m_load->setTimeoutMs(ms);
    m_upload->setTimeoutMs(ms);
}

void StudioServerClient::send(const HttpFields& variables, Done done, Where where,
                              ServerReply::Report report) {
    m_load->startLoad(
        m_scriptPath,
        [this, done = std::move(done), where, report](URLLoad* reply) {
            // A null reply becomes an empty text, so done also runs on failure. It is called
            // without a test and must not be empty.
            done(Reply{reply ? reply->text() : QString(), m_debug, report, where});
        },
        variables);
}

void StudioServerClient::upload(const HttpFields& param, const QByteArray& bytes, Done done, Where where) {
    m_upload->sendToPHP(m_scriptPath, bytes, param,
                        [this, done = std::move(done), where](const QString& text) {
                            done(Reply{text, m_debug, ServerReply::Report::Error, where});
                        });
}

HttpFields StudioServerClient::withAccount(const Account& account, const QString& action,
                                           const HttpFields& variables) {
    HttpFields all = {{QStringLiteral("name"), account.name},
                      {QStringLiteral("password"), account.password},
                      {QStringLiteral("action"), action}};
    // The fields are appended, not merged: a variable called "name" would go out twice. For
    // projectNew the result is name, password, action, title, format.
    all += variables;
    return all;
}
