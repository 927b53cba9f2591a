#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

// The device's web browser. Opening returns at once; the application does not wait for the page.
class Browser {
public:
    using Variables = QList<QPair<QString, QString>>;

    virtual ~Browser() = default;
    virtual void openUrl(const QUrl& url) = 0;

    // Opens url in the browser as a POST of the variables. Browsers take only an address, so the
    // POST goes through a local page that submits its form at once; the page of the previous
    // call is removed. False when the page could not be written.
    bool openPost(const QUrl& url, const Variables& variables);
    // The auto-submitting page: one hidden input per variable, names and values HTML-escaped.
    static QString postFormPage(const QUrl& url, const Variables& variables);

private:
    QString m_lastPage;
};

// QDesktopServices.
class QtBrowser : public Browser {
public:
    void openUrl(const QUrl& url) override;
};
