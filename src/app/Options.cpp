/*
 * Turns the command line into an Options value and renders the option table as help text and as a
 * roff page. parse() loads the environment values first, then looks each flag up in the table and
 * writes its value through the row's accessor, so a flag overrides its variable. A new option with
 * a value therefore needs only a table row and an Options member. Parsing stops at the first
 * error, which is left in error for the caller.
 */
#include "Options.h"

#include <functional>
#include <vector>

namespace {

// One row of the command line: --help and the manual page are made from this table.
struct OptionRow {
    const char* flag;
    const char* valueName; // empty: a switch without a value
    const char* help;
    // Returns the member that takes the value. Null marks a switch: parse() knows --help by name
    // and treats every other null row as --report-startup, so a new switch needs its own branch
    // there.
    std::function<QString*(Options&)> field;
};

// Built at the first call and kept for the life of the process, so pointers from rowNamed() stay
// valid.
const std::vector<OptionRow>& rows() {
    static const std::vector<OptionRow> all = {
        {"--storage", "DIR", "keep settings, films and frames in DIR (default: the app data folder)",
         [](Options& o) { return &o.storage; }},
        {"--server", "URL",
         "the studio server's base address (or VIDORA_SERVER; default http://127.0.0.1:8377, the local "
         "vidora-server)",
         [](Options& o) { return &o.server; }},
        {"--more-info", "URL", "the page of the more-films button (or VIDORA_MORE_INFO)",
         [](Options& o) { return &o.moreInfo; }},
        {"--camera", "CAMERA", "camera by name or index, or 'testpattern' for the synthetic camera",
         [](Options& o) { return &o.camera; }},
        {"--assets", "DIR", "the application's assets folder (default: the one installed with the program)",
         [](Options& o) { return &o.assets; }},
        {"--native-video", "on|off",
         "play films on the native video surface beneath the page (default off: films play inside the page)",
         [](Options& o) { return &o.nativeVideo; }},
        {"--report-startup", "",
         "once the start page is first drawn, print \"startup ms=M display_frames=N\" (ms since the process "
         "started, display frames since the first) and quit",
         nullptr},
        {"--help", "", "this text", nullptr},
    };
    return all;
}

// Exact, case-sensitive match; null when no row has the flag.
const OptionRow* rowNamed(const QString& flag) {
    for (const OptionRow& row : rows())
        if (flag == QLatin1String(row.flag)) return &row;
    return nullptr;
}

// Words folded at width, each line after the first indented by indent.
QString folded(const QString& text, int indent, int width) {
    QString out;
    // Starts at indent because the caller has already filled that much of the first line.
    int column = indent;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        // Column equal to indent means the line is still empty, so an overlong word is placed
        // there whole instead of leaving a blank line. At width 100 and column 90, a 9-letter word
        // fits (90 + 1 + 9 = 100) and a 10-letter one wraps.
        if (column > indent && column + 1 + word.size() > width) {
            out += '\n' + QString(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out += word;
        column += int(word.size());
    }
    return out;
}

QString roff(QString text) {
    // Backslashes go first: the hyphen step adds backslashes of its own, which must not be escaped
    // again. "--server" becomes "\-\-server".
    text.replace('\\', QLatin1String("\\e")).replace('-', QLatin1String("\\-"));
    // Roff reads a line that begins with a dot or an apostrophe as a request; the zero-width \& in
    // front keeps it as text.
    if (text.startsWith('.') || text.startsWith('\'')) text.prepend(QLatin1String("\\&"));
    return text;
}

} // namespace

Options Options::parse(const QStringList& arguments) {
    Options o;
    o.server = qEnvironmentVariable("VIDORA_SERVER");
    o.moreInfo = qEnvironmentVariable("VIDORA_MORE_INFO");
    // Starts at 1, past the program name.
    for (int i = 1; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        QString value;
        const int eq = arg.indexOf('=');
        // Splits at the first '=', so the value may hold others: --storage=a=b gives the flag
        // --storage and the value a=b.
        const bool inlineValue = arg.startsWith("--") && eq > 0;
        if (inlineValue) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
        }
        if (arg == "-h") arg = QStringLiteral("--help");
        const OptionRow* row = rowNamed(arg);
        if (!row) {
            o.error = "unknown option " + arg;
            break;
        }
        if (row->field) {
            // Points into o, so assigning to it fills the result, and a repeated flag keeps its
            // last value. Without '=', the next argument is consumed as the value even when it
            // begins with dashes.
            QString& field = *row->field(o);
            if (inlineValue)
                field = value;
            else if (i + 1 < arguments.size())
                field = arguments[++i];
            else
                o.error = arg + " needs a value";
        } else if (arg == "--help") {
            o.help = true;
        } else {
            o.reportStartup = true;
        }
        // Tested only when the flag was given; otherwise nativeVideo stays empty, which is not an
        // error.
        if (o.error.isEmpty() && arg == "--native-video" && o.nativeVideo != "on" && o.nativeVideo != "off")
            o.error = "--native-video takes on or off";
        if (!o.error.isEmpty()) break;
    }
    // Applies to the environment value too. A value made only of slashes becomes empty and so
    // counts as not given.
    while (o.server.endsWith('/'))
        o.server.chop(1);
    return o;
}

QString Options::usage() {
    QString text = QStringLiteral("usage: vidora [options]\n");
    for (const OptionRow& row : rows()) {
        QString left = QStringLiteral("  ") + row.flag;
        if (*row.valueName) left += QStringLiteral(" ") + row.valueName;
        // Twenty columns and a space put the help at column 21. "  --more-info URL" has 17
        // characters and is padded; "  --native-video on|off" has 23, so its help starts on the
        // next line, indented by 21.
        left = left.leftJustified(20);
        if (left.size() > 20)
            left += '\n' + QString(21, ' ');
        else
            left += ' ';
        text += left + folded(QString::fromUtf8(row.help), 21, 100) + '\n';
    }
    return text;
}

QString Options::manPage(const QString& version) {
    // The literals here are escaped by hand; only inserted values pass through roff().
    QString page =
        QStringLiteral(
            ".TH VIDORA 1 \"\" \"vidora %1\" \"VIDORA\"\n"
            ".SH NAME\n"
            "vidora \\- stop\\-motion animation studio for children and school classes\n"
            ".SH SYNOPSIS\n"
            ".B vidora\n"
            "[\\fIoptions\\fR]\n"
            ".SH DESCRIPTION\n"
            "A child points the camera at clay figures and taps the screen to capture each frame, sees the "
            "last frame as an onion skin over the live picture, plays the film back at 1 to 12 frames per "
            "second, records a voice track while it plays, picks background music and sends the film to the "
            "studio's server (\\fBvidora\\-server\\fR(1)), which renders an MP4 or keeps the project in the "
            "web version. The user interface is in Danish.\n"
            ".SH OPTIONS\n")
            .arg(roff(version));
    for (const OptionRow& row : rows()) {
        // .TP makes the next line the tag and the text after it the indented body, so each row
        // must give exactly these lines in this order.
        page += QStringLiteral(".TP\n");
        if (*row.valueName)
            page += QStringLiteral(".BI \"%1 \" %2\n").arg(roff(row.flag), roff(row.valueName));
        else
            page += QStringLiteral(".B %1\n").arg(roff(row.flag));
        page += roff(QString::fromUtf8(row.help)) + '\n';
    }
    page += QStringLiteral(
        ".SH ENVIRONMENT\n"
        ".TP\n.B VIDORA_SERVER\nThe studio server's base address, as \\-\\-server.\n"
        ".TP\n.B VIDORA_MORE_INFO\nThe page of the more\\-films button, as \\-\\-more\\-info.\n"
        ".SH FILES\n"
        ".TP\n.I /usr/share/vidora/assets\nTexts, sounds and films of the studio.\n"
        ".SH SEE ALSO\n"
        ".BR vidora\\-server (1)\n");
    return page;
}
