#pragma once

#include <QJsonObject>
#include <QString>

#include <QByteArray>

#include <functional>
#include <optional>

class Clock;
class CredentialStore;
class FilesReadWrite;

// The settings record in settings.json (language and login) with the remembered password in
// the credential store, never in the file.
class Settings {
public:
    static inline const QString PASSWORD_KEY = QStringLiteral("login-password");
    // The key of the login's expiry in settings.json, spelled as the files already stored have it.
    static inline const QString LOGIN_EXPIRES_KEY = QStringLiteral("login_exipres_date");
    static constexpr qint64 LOGIN_SECONDS = 10800;

    using ErrorReport = std::function<void(const QString& what, const QString& message)>;

    Settings(FilesReadWrite& files, CredentialStore& credentials, Clock& clock, ErrorReport report);

    void loadSettings();
    void saveSettings();
    void setDefaultSettings();

    QString getLanguage() const;
    void saveUserData(const QJsonObject& loginReply);
    void validateUserLogin();
    void clearLogin();
    int getUserID() const;
    QString getUserName() const;
    QString getUserEmail() const;
    QString getUserPswd() const;
    qint64 loginExpires() const;
    // Seconds since 1970, rounded to the nearest second.
    qint64 nowSeconds() const;

    // The file that an undecodable settings.json was kept as, "" when none was.
    QString setAsideFile() const { return m_setAsideFile; }

    QJsonObject oSettings;

private:
    // Keeps the unreadable file under a name of its own; false when no name was free.
    bool setAside();

    FilesReadWrite& m_files;
    CredentialStore& m_credentials;
    Clock& m_clock;
    ErrorReport m_report;
    std::optional<QByteArray> m_unreadable;
    QString m_setAsideFile;
};
