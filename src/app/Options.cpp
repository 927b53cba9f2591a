#include "Options.h"

Options Options::parse(const QStringList& arguments) {
    Options o;
    o.server = qEnvironmentVariable("VIDORA_SERVER");
    o.moreInfo = qEnvironmentVariable("VIDORA_MORE_INFO");
    for (int i = 1; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        QString value;
        const int eq = arg.indexOf('=');
        const bool inlineValue = arg.startsWith("--") && eq > 0;
        if (inlineValue) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
        }
        auto take = [&](QString& field) {
            if (inlineValue) {
                field = value;
            } else if (i + 1 < arguments.size()) {
                field = arguments[++i];
            } else {
                o.error = arg + " needs a value";
            }
        };
        if (arg == "--help" || arg == "-h") o.help = true;
        else if (arg == "--storage") take(o.storage);
        else if (arg == "--server") take(o.server);
        else if (arg == "--more-info") take(o.moreInfo);
        else if (arg == "--camera") take(o.camera);
        else if (arg == "--assets") take(o.assets);
        else if (arg == "--tour") take(o.tour);
        else if (arg == "--native-video") {
            take(o.nativeVideo);
            if (o.error.isEmpty() && o.nativeVideo != "on" && o.nativeVideo != "off")
                o.error = "--native-video takes on or off";
        }
        else if (arg == "--report-startup") o.reportStartup = true;
        else o.error = "unknown option " + arg;
        if (!o.error.isEmpty()) break;
    }
    while (o.server.endsWith('/')) o.server.chop(1);
    return o;
}

QString Options::usage() {
    return QStringLiteral(
        "usage: vidora [options]\n"
        "  --storage DIR      keep settings, films and frames in DIR (default: the app data folder)\n"
        "  --server URL       the studio server's base address (or VIDORA_SERVER;\n"
        "                     default http://127.0.0.1:8377, the local vidora-server)\n"
        "  --more-info URL    the page of the more-films button (or VIDORA_MORE_INFO)\n"
        "  --camera CAMERA    camera by name or index, or 'testpattern' for the synthetic camera\n"
        "  --assets DIR       the application's assets folder (default: the one shipped with the build)\n"
        "  --native-video on|off  play films on the native video surface beneath the page (default off:\n"
        "                     films play inside the page)\n"
        "  --tour DIR         run headless and write a PNG of every page into DIR\n"
        "  --report-startup   once the start page is first drawn, print \"startup ms=M display_frames=N\"\n"
        "                     (ms since the process started, display frames since the first) and quit\n");
}
