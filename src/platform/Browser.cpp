/*
 * Opens addresses in the desktop's browser and sends form posts through it by way of a temporary
 * page that submits itself. At most one such page is remembered; it is deleted by a timer, by the
 * next post or by the destructor.
 */
#include "Browser.h"

#include "Clock.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

QString Browser::postFormPage(const QUrl& url, const Variables& variables) {
    QString page =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>VIDORA</title></head>\n"
                       "<body onload=\"document.forms[0].submit()\">\n"
                       "<form method=\"post\" action=\"%1\">\n")
            .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped());
    // Escaping keeps a quote in a value from ending its attribute. Passing both texts to one arg
    // call keeps a "%2" inside a name from being replaced.
    for (const auto& [name, value] : variables)
        page += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">\n")
                    .arg(name.toHtmlEscaped(), value.toHtmlEscaped());
    page +=
        QStringLiteral("<noscript><button type=\"submit\">OK</button></noscript>\n</form>\n</body></html>\n");
    return page;
}

Browser::Browser() = default;

Browser::~Browser() {
    removePage();
}

void Browser::setClock(Clock* clock) {
    m_clock = clock;
    // The timer came from the earlier clock, so the next post makes a new one.
    m_pageRemoval.reset();
}

void Browser::removePage() {
    // A timer still running for the old page must not delete the next one early.
    if (m_pageRemoval) m_pageRemoval->stop();
    if (m_lastPage.isEmpty()) return;
    QFile::remove(m_lastPage);
    m_lastPage.clear();
}

bool Browser::openPost(const QUrl& url, const Variables& variables) {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vidora-post-XXXXXX.html"));
    // The page has to outlive this object, so the failure path below removes it by hand.
    file.setAutoRemove(false);
    if (!file.open()) return false;
    const QByteArray page = postFormPage(url, variables).toUtf8();
    if (file.write(page) != page.size() || !file.flush()) {
        file.remove();
        return false;
    }
    file.close();
    // The earlier page goes only once the new one is written, so a failed post leaves it and its
    // timer alone.
    removePage();
    m_lastPage = file.fileName();
    openUrl(QUrl::fromLocalFile(m_lastPage));
    // The browser reads the page soon after it opens; it holds the render's folder, so it does
    // not stay in the temporary folder.
    if (m_clock) {
        if (!m_pageRemoval) {
            m_pageRemoval = m_clock->createTimer();
            m_pageRemoval->onTimeout([this] { removePage(); });
        }
        m_pageRemoval->start(HANDOFF_PAGE_LIFETIME_MS);
    }
    // True means the page was written and handed over, not that a browser showed it.
    return true;
}

void QtBrowser::openUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}
