/*
 * Turns the tour's argument list into a filled TourOptions, or into one whose error text says what
 * stopped the reading. A table pairs each option name with the member it sets, so one loop serves
 * both the "--name value" and the "--name=value" spelling. The loop ends at the first error, and a
 * missing folder is reported only if nothing else went wrong and no help was asked for.
 */
#include "TourOptions.h"

#include <algorithm>
#include <utility>

TourOptions TourOptions::parse(const QStringList& arguments) {
    TourOptions o;
    // Set before the loop, so that a --server option overwrites the environment's value.
    o.server = qEnvironmentVariable("VIDORA_SERVER");
    const QList<std::pair<QString, QString TourOptions::*>> valued = {
        {QStringLiteral("--storage"), &TourOptions::storage},
        {QStringLiteral("--server"), &TourOptions::server},
        {QStringLiteral("--camera"), &TourOptions::camera},
        {QStringLiteral("--assets"), &TourOptions::assets},
    };
    for (int i = 1; i < arguments.size() && o.error.isEmpty(); ++i) {
        QString arg = arguments[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        if (!arg.startsWith('-')) {
            if (!o.folder.isEmpty()) o.error = "one folder only, " + arg + " is a second";
            o.folder = arg;
            continue;
        }
        QString value;
        const int eq = arg.indexOf('=');
        // The first '=' splits, so "--camera=a=b" gives the name "--camera" and the value "a=b".
        const bool inlineValue = arg.startsWith("--") && eq > 0;
        if (inlineValue) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
        }
        // Also reached by a lone "-", which matches no row and ends as an unknown option.
        auto field =
            std::find_if(valued.begin(), valued.end(), [&](const auto& row) { return row.first == arg; });
        if (field == valued.end())
            o.error = "unknown option " + arg;
        else if (inlineValue)
            o.*(field->second) = value;
        else if (i + 1 < arguments.size())
            o.*(field->second) = arguments[++i];
        else
            o.error = arg + " needs a value";
    }
    if (o.error.isEmpty() && !o.help && o.folder.isEmpty())
        o.error = QStringLiteral("the folder for the pictures is missing");
    // Done after the loop to cover both sources of the address: "host//" becomes "host".
    while (o.server.endsWith('/'))
        o.server.chop(1);
    return o;
}

QString TourOptions::usage() {
    return QStringLiteral(
        "usage: vidora-tour [options] FOLDER\n"
        "Walks headless through every page of the studio and writes a PNG of each into FOLDER.\n"
        "  --storage DIR       keep the tour's films in DIR (default: a fresh temporary folder, removed\n"
        "                      afterwards)\n"
        "  --server URL        the studio server whose tutorial films the tips page lists (or "
        "VIDORA_SERVER)\n"
        "  --camera CAMERA     camera by name or index (default: the synthetic 'testpattern')\n"
        "  --assets DIR        the application's assets folder (default: the one installed with the "
        "program)\n"
        "  --help              this text\n");
}
