/*
 * Runs an action and turns an exception from it into text for one program-wide handler, or for the
 * log while none is set.
 */
#include "EventGuard.h"

#include <QDebug>

#include <exception>

EventGuard::Handler& EventGuard::handler() {
    // Built on first use, so setHandler() works even during static initialisation.
    static Handler installed;
    return installed;
}

void EventGuard::setHandler(Handler h) {
    handler() = std::move(h);
}

void EventGuard::report(const QString& text) {
    if (handler())
        handler()(text);
    else
        qWarning().noquote() << "uncaught error:" << text;
}

void EventGuard::run(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("unknown error"));
    }
}
