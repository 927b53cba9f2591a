#pragma once

#include <QString>
#include <QStringList>

// The command line of the studio.
struct Options {
    QString storage;            // --storage DIR
    QString server;             // --server URL, else VIDORA_SERVER, else the local server
    QString moreInfo;           // --more-info URL, else VIDORA_MORE_INFO
    QString camera;             // --camera NAME|INDEX|testpattern
    QString assets;             // --assets DIR, else the assets/ shipped with the build
    QString nativeVideo;        // --native-video on|off: the native video surface, else the default (off)
    bool reportStartup = false; // --report-startup: print the start-up time and quit
    bool help = false;
    QString error;

    static Options parse(const QStringList& arguments);
    static QString usage();
    // The manual page (roff), made from the same table as usage().
    static QString manPage(const QString& version);
};
