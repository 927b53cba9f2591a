#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class Clock;
class ClockTimer;

// The device's web browser. Opening returns at once; the application does not wait for the page.
class Browser {
public:
    using Variables = QList<QPair<QString, QString>>;

    // How long the browser has to read a hand-off page before it is removed.
    static constexpr int HANDOFF_PAGE_LIFETIME_MS = 60'000;

    Browser();
    // Removes the last hand-off page: none stays behind when the studio ends.
    virtual ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    virtual void openUrl(const QUrl& url) = 0;
    // The clock on which a hand-off page is removed after HANDOFF_PAGE_LIFETIME_MS. Without one,
    // a page stays until the next hand-off or the end of this object.
    void setClock(Clock* clock);

    // Opens url in the browser as a POST of the variables. Browsers take only an address, so the
    // POST goes through a local page that submits its form at once; the page of the previous
    // call is removed. False when the page could not be written.
    bool openPost(const QUrl& url, const Variables& variables);
    // The auto-submitting page: one hidden input per variable, names and values HTML-escaped.
    static QString postFormPage(const QUrl& url, const Variables& variables);

private:
    void removePage();

    QString m_lastPage;
    Clock* m_clock = nullptr;
    std::unique_ptr<ClockTimer> m_pageRemoval;
};

// QDesktopServices.
class QtBrowser : public Browser {
public:
    void openUrl(const QUrl& url) override;
};
