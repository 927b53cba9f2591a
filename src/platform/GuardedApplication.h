#pragma once

#include "EventGuard.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <exception>
#include <optional>

// The last net under every event of an application (Base: QGuiApplication or QApplication): an
// exception that escaped its handler is reported and the application runs on.
template <class Base> class GuardedApplication : public Base {
public:
    using Base::Base;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return Base::notify(receiver, event);
        } catch (const std::exception& e) {
            EventGuard::report(QString::fromUtf8(e.what()));
        } catch (...) {
            EventGuard::report(QStringLiteral("unknown error"));
        }
        return false;
    }
};

// The application directory: the one given, else the installed one (installed, relative to the
// program's folder), else, in a build that knows its source tree, the tree's assets.
inline QString findAssets(const QString& given, const QString& installed) {
    if (!given.isEmpty()) return QFileInfo(given).absoluteFilePath();
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/") + installed;
#ifdef VIDORA_ASSETS_DIR
    if (QFileInfo::exists(beside + "/json")) return QFileInfo(beside).canonicalFilePath();
    return QStringLiteral(VIDORA_ASSETS_DIR);
#else
    return QFileInfo(beside).absoluteFilePath();
#endif
}

// Names the application and reads its command line (Options: parse(), usage(), help, error)
// before the window system is asked for, so that --help and a mistyped option answer also without
// a display. Gives the exit code when the program ends here: 0 after the help, 2 after a mistake.
template <class Options>
std::optional<int> readCommandLine(int argc, char** argv, const QString& applicationName, Options& options) {
    QCoreApplication::setOrganizationName(QStringLiteral("VIDORA"));
    QCoreApplication::setApplicationName(applicationName);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    options = Options::parse(arguments);
    if (!options.help && options.error.isEmpty()) return std::nullopt;
    QTextStream(options.help ? stdout : stderr)
        << (options.error.isEmpty() ? "" : options.error + "\n") << Options::usage();
    return options.help ? 0 : 2;
}
