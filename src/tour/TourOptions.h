#pragma once

#include <QString>
#include <QStringList>

// The command line of the screenshot tour:
//   vidora-tour [--storage DIR] [--server URL] [--camera CAMERA] [--assets DIR] FOLDER
struct TourOptions {
    QString folder;  // where the PNGs go
    QString storage; // --storage DIR; empty: a fresh temporary folder, removed afterwards
    QString server;  // --server URL, else VIDORA_SERVER
    QString camera;  // --camera NAME|INDEX|testpattern (default: the test pattern)
    QString assets;  // --assets DIR, else the installed or source tree's assets
    bool help = false;
    QString error;

    static TourOptions parse(const QStringList& arguments);
    static QString usage();
};
