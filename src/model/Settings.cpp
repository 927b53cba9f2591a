/*
 * Keeps the settings as one JSON object in memory and rewrites the whole file on each save, while
 * the password goes through the credential store. loadSettings fills the object, falling back to
 * defaults when the file is empty or undecodable. In the undecodable case the old bytes wait in
 * m_unreadable, and saveSettings writes nothing until setAside has stored them under another name.
 */
#include "Settings.h"

#include "UnreadableFile.h"

#include "model/FilesReadWrite.h"
#include "platform/Clock.h"
#include "platform/CredentialStore.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {
const QString SETTINGS_FILE = QStringLiteral("settings.json");
}

Settings::Settings(FilesReadWrite& files, CredentialStore& credentials, Clock& clock, ErrorReport report)
    : m_files(files), m_credentials(credentials), m_clock(clock), m_report(std::move(report)) {}

void Settings::setDefaultSettings() {
    oSettings =
        QJsonObject{{"language", "da"}, {"id", 0}, {"name", ""}, {"email", ""}, {LOGIN_EXPIRES_KEY, 0}};
}

void Settings::saveSettings() {
    // An unreadable file holds the login it had: it is kept before anything replaces it.
    if (m_unreadable && !setAside()) return;
    m_files.writeTextFile(FilesReadWrite::APP_STORAGE, SETTINGS_FILE,
                          QString::fromUtf8(QJsonDocument(oSettings).toJson(QJsonDocument::Compact)));
}

void Settings::loadSettings() {
    const QString text = m_files.readTextFile(FilesReadWrite::APP_STORAGE, SETTINGS_FILE);
    if (text.isEmpty()) {
        setDefaultSettings();
        saveSettings();
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString message = error.error != QJsonParseError::NoError ? error.errorString()
                                                                        : QStringLiteral("not a JSON object");
        if (m_report) m_report(QStringLiteral("Settings::loadSettings settings.json"), message);
        // Set before the save below, which would otherwise overwrite the file. The raw bytes are
        // preferred because decoding to text may already have altered invalid UTF-8.
        m_unreadable =
            m_files.readBinFile(FilesReadWrite::APP_STORAGE, SETTINGS_FILE).value_or(text.toUtf8());
        setDefaultSettings();
        saveSettings();
        return;
    }
    oSettings = doc.object();
    // Earlier versions kept the password in the file: move it into the credential store.
    if (oSettings.contains("password")) {
        const QString password = oSettings.value("password").toString();
        // Stored before the key leaves the record, so the password is not dropped from the file
        // first.
        if (!password.isEmpty()) m_credentials.write(PASSWORD_KEY, password);
        oSettings.remove("password");
        saveSettings();
    }
}

bool Settings::setAside() {
    const QString name =
        UnreadableFile::keep(m_files, QStringLiteral("settings"), m_clock.epochMs(), *m_unreadable);
    if (name.isEmpty()) {
        if (m_report)
            m_report(QStringLiteral("Settings::saveSettings"),
                     QStringLiteral("no free name to keep settings.json"));
        return false;
    }
    // Released only after the copy exists; when no name was free, the bytes stay and the next save
    // tries again.
    m_unreadable.reset();
    m_setAsideFile = name;
    return true;
}

QString Settings::getLanguage() const {
    return oSettings.value("language").toString(QStringLiteral("da"));
}

qint64 Settings::nowSeconds() const {
    // Adding 500 before the integer division rounds: 1499 ms gives 1, 1500 ms gives 2.
    return (m_clock.epochMs() + 500) / 1000;
}

void Settings::saveUserData(const QJsonObject& loginReply) {
    // Going through QVariant accepts the id as a number or as numeric text, so 42 and "42" both
    // give 42. Anything unreadable gives 0, which validateUserLogin treats as no login.
    oSettings["id"] = loginReply.value("ID").toVariant().toInt();
    oSettings["name"] = loginReply.value("name").toString();
    oSettings["email"] = loginReply.value("email").toString();
    m_credentials.write(PASSWORD_KEY, loginReply.value("password").toString());
    // A login saved at second 1000 expires at 11800; it still holds at 11800 and is cleared from
    // 11801 on.
    oSettings[LOGIN_EXPIRES_KEY] = double(nowSeconds() + LOGIN_SECONDS);
    saveSettings();
}

void Settings::validateUserLogin() {
    if (getUserID() == 0 || nowSeconds() > loginExpires()) clearLogin();
}

// The expiry stays in the record; id 0 is enough to mark that nobody is logged in.
void Settings::clearLogin() {
    oSettings["id"] = 0;
    oSettings["name"] = "";
    oSettings["email"] = "";
    m_credentials.remove(PASSWORD_KEY);
    saveSettings();
}

int Settings::getUserID() const {
    return oSettings.value("id").toVariant().toInt();
}
QString Settings::getUserName() const {
    return oSettings.value("name").toString();
}
QString Settings::getUserEmail() const {
    return oSettings.value("email").toString();
}
QString Settings::getUserPswd() const {
    return m_credentials.read(PASSWORD_KEY);
}
// A missing expiry reads as 0 and so counts as long past.
qint64 Settings::loginExpires() const {
    return oSettings.value(LOGIN_EXPIRES_KEY).toVariant().toLongLong();
}
