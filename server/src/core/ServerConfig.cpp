/*
 * Turns the settings file, the environment and the command line into one ServerConfig, and prints
 * the help text and manual page. The table in options() drives it all: each row pairs a flag and a
 * variable with a function that checks a text and stores it. parse applies the sources from
 * weakest to strongest, so a later one simply overwrites the field. Checks that depend on several
 * fields, and the search for the tutorial films, wait until every source has been read. The first
 * error ends the parse and comes back as text; an empty optional means success.
 */
#include "ServerConfig.h"

#include "DatabaseUrl.h"
#include "TrustedProxies.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// One row of the table. A new row is at once a flag, a variable, a settings file key, a help entry
// and a manual entry, with nothing else to register.
struct Option {
    const char* flag;
    const char* env;
    const char* valueName;
    const char* help;
    // Returns false to refuse the text; the caller then builds the error message, because only it
    // knows which source the value came from.
    std::function<bool(ServerConfig&, const std::string&)> apply;
};

// Accepts a decimal number only when the whole text is used and the value lies in low..high, both
// included. On failure out keeps its old value.
bool toInt(const std::string& text, int low, int high, int& out) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "80x" stops before the end of the text, "99999999999" overflows and sets error, and an empty
    // text has no digits, so all three are refused.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

// Range 1 to 1073741824 (1 << 30), which still fits an int. Zero is refused, so these limits
// cannot be switched off with 0.
bool toSize(const std::string& text, std::size_t& out) {
    int value = 0;
    if (!toInt(text, 1, 1 << 30, value)) return false;
    out = static_cast<std::size_t>(value);
    return true;
}

bool nonEmpty(const std::string& text, std::string& out) {
    if (text.empty()) return false;
    out = text;
    return true;
}

// The order of the rows is the order in --help and the manual, and also the order in which the
// environment is applied.
const std::vector<Option>& options() {
    // Built once, on the first call, and kept until the process ends, so the pointers that
    // optionNamed returns into it stay valid.
    static const std::vector<Option> all = {
        {"--config", "VIDORA_CONFIG", "FILE",
         "settings file of KEY = VALUE lines, the keys named as these options without the dashes; "
         "the environment and the command line win over it",
         [](ServerConfig& c, const std::string& v) { return nonEmpty(v, c.configFile); }},
        {"--port", "VIDORA_PORT", "N", "TCP port to listen on (default 8377; 0 picks a free one)",
         [](ServerConfig& c, const std::string& v) { return toInt(v, 0, 65535, c.port); }},
        {"--bind", "VIDORA_BIND", "ADDR", "address to listen on (default 127.0.0.1, loopback only)",
         [](ServerConfig& c, const std::string& v) { return nonEmpty(v, c.bind); }},
        {"--data", "VIDORA_DATA", "DIR", "data folder: database, media, render folders (required)",
         [](ServerConfig& c, const std::string& v) { return nonEmpty(v, c.dataDir); }},
        {"--database", "VIDORA_DATABASE", "URL",
         "sqlite:PATH or a PostgreSQL connection string, postgresql://USER@HOST/DB (default "
         "sqlite:DIR/vidora.sqlite in the data folder)",
         [](ServerConfig& c, const std::string& v) {
             // Stored before it is checked; a refused value stays in the field, but parse and
             // applyFile stop with an error at that point.
             c.database = v;
             return DatabaseUrl::isValid(v);
         }},
        {"--database-pool", "VIDORA_DATABASE_POOL", "N",
         "PostgreSQL connections this process keeps (default 8)",
         [](ServerConfig& c, const std::string& v) { return toInt(v, 1, 256, c.databasePool); }},
        {"--media-store", "VIDORA_MEDIA_STORE", "KIND",
         "where frames, recordings, thumbnails, films and render folders are kept: folder (default; "
         "the media folder) or database (rows of the PostgreSQL database of --database, for "
         "processes on several machines without a shared filesystem)",
         [](ServerConfig& c, const std::string& v) {
             c.mediaStore = v;
             return v == "folder" || v == "database";
         }},
        {"--media-folder", "VIDORA_MEDIA_FOLDER", "DIR",
         "the folder media store (default: the data folder); processes on several machines mount "
         "one shared network filesystem (NFS, CephFS) here",
         [](ServerConfig& c, const std::string& v) { return nonEmpty(v, c.mediaFolder); }},
        {"--content", "VIDORA_CONTENT", "DIR",
         "tutorial films with manifest.json (default: share/vidora-server beside the installed "
         "program, else server/content of the source tree)",
         [](ServerConfig& c, const std::string& v) { return nonEmpty(v, c.contentDir); }},
        {"--web", "VIDORA_WEB", "DIR",
         "pages, styles, scripts and texts of the web version (default: the ones installed with the server)",
         [](ServerConfig& c, const std::string& v) { return nonEmpty(v, c.webDir); }},
        {"--sounds", "VIDORA_SOUNDS", "DIR",
         "the background tracks sndID.ogg (default: the ones installed with the server, the studio's own)",
         [](ServerConfig& c, const std::string& v) { return nonEmpty(v, c.soundsDir); }},
        {"--public-url", "VIDORA_PUBLIC_URL", "URL",
         "address clients reach this server at, for film links (default http://BIND:PORT)",
         [](ServerConfig& c, const std::string& v) {
             c.publicUrl = v;
             while (!c.publicUrl.empty() && c.publicUrl.back() == '/')
                 c.publicUrl.pop_back();
             return !c.publicUrl.empty();
         }},
        {"--mail-command", "VIDORA_MAIL_COMMAND", "CMD",
         "program (and fixed arguments, split on spaces) run as CMD RECIPIENT with the mail on "
         "stdin, e.g. \"/usr/sbin/sendmail -i\"; unset: reset links go to this log",
         [](ServerConfig& c, const std::string& v) {
             // An empty text is accepted too, so "--mail-command=" on the command line takes back
             // a command set in the file or the environment.
             c.mailCommand = v;
             return true;
         }},
        {"--ffmpeg", "VIDORA_FFMPEG", "PATH", "ffmpeg program (default ffmpeg from PATH)",
         [](ServerConfig& c, const std::string& v) { return nonEmpty(v, c.ffmpeg); }},
        {"--render-workers", "VIDORA_RENDER_WORKERS", "N", "films rendered at the same time (default 2)",
         [](ServerConfig& c, const std::string& v) { return toInt(v, 1, 64, c.renderWorkers); }},
        {"--render-queue", "VIDORA_RENDER_QUEUE", "N", "renders allowed to wait for a worker (default 8)",
         [](ServerConfig& c, const std::string& v) { return toInt(v, 0, 1000, c.renderQueue); }},
        {"--render-timeout", "VIDORA_RENDER_TIMEOUT", "SECONDS", "longest ffmpeg run (default 900)",
         [](ServerConfig& c, const std::string& v) { return toInt(v, 1, 86400, c.renderTimeoutSeconds); }},
        {"--expiry-hours", "VIDORA_EXPIRY_HOURS", "N", "age at which render folders are deleted (default 24)",
         [](ServerConfig& c, const std::string& v) { return toInt(v, 1, 24 * 365, c.expiryHours); }},
        {"--sweep-interval", "VIDORA_SWEEP_INTERVAL", "SECONDS",
         "how often expired render folders are looked for, and whether the daily sweep of idle "
         "accounts is due (default 600)",
         [](ServerConfig& c, const std::string& v) { return toInt(v, 1, 86400, c.sweepSeconds); }},
        {"--encoder-idle", "VIDORA_ENCODER_IDLE", "SECONDS",
         "a folder's frames are encoded as they upload; its encoder stops after this long without a "
         "new frame (default 30; 0: films are rendered only at the render request)",
         [](ServerConfig& c, const std::string& v) { return toInt(v, 0, 3600, c.encoderIdleSeconds); }},
        {"--encoder-helpers", "VIDORA_ENCODER_HELPERS", "N",
         "encoders beside the render workers, shared by all folders, that take later segments of a "
         "folder's frames while they upload (default 4; ffmpeg processes in all: render workers + N)",
         [](ServerConfig& c, const std::string& v) { return toInt(v, 0, 64, c.encoderHelpers); }},
        {"--encoder-segment", "VIDORA_ENCODER_SEGMENT", "N",
         "frames per encoder segment while frames upload, a multiple of 12 (default 96)",
         [](ServerConfig& c, const std::string& v) {
             // 96 passes; 100 is inside the range but leaves 4 when divided by 12 and is refused.
             // The upper bound 1080 is itself a multiple of 12.
             return toInt(v, 12, 1080, c.encoderSegment) && c.encoderSegment % 12 == 0;
         }},
        {"--max-frame-bytes", "VIDORA_MAX_FRAME_BYTES", "N", "largest JPEG frame accepted (default 4194304)",
         [](ServerConfig& c, const std::string& v) { return toSize(v, c.maxFrameBytes); }},
        {"--max-wav-bytes", "VIDORA_MAX_WAV_BYTES", "N", "largest WAV accepted (default 25165824)",
         [](ServerConfig& c, const std::string& v) { return toSize(v, c.maxWavBytes); }},
        {"--max-render-bytes", "VIDORA_MAX_RENDER_BYTES", "N",
         "largest render folder, sound and frames together (default 536870912)",
         [](ServerConfig& c, const std::string& v) { return toSize(v, c.maxRenderBytes); }},
        {"--min-free-mb", "VIDORA_MIN_FREE_MB", "N",
         "free disk space below which uploads are refused (default 256)",
         [](ServerConfig& c, const std::string& v) { return toSize(v, c.minFreeMegabytes); }},
        {"--max-connections-per-address", "VIDORA_MAX_CONNECTIONS_PER_ADDRESS", "N",
         "open connections one client address may hold (default 128; 0: no bound; a trusted proxy's "
         "connections are not bounded)",
         [](ServerConfig& c, const std::string& v) { return toInt(v, 0, 100000, c.connectionsPerAddress); }},
        {"--trusted-proxies", "VIDORA_TRUSTED_PROXIES", "ADDRS",
         "addresses and networks of the reverse proxies in front, e.g. \"127.0.0.1, 10.0.0.0/24\": "
         "only on their connections does X-Forwarded-For (or X-Real-IP) name the client that the "
         "limits per address count and the log shows (default: none, every client is its own "
         "connection's address)",
         [](ServerConfig& c, const std::string& v) {
             // The parsed list serves only as a check here; the config keeps the text as it was
             // given.
             c.trustedProxies = v;
             return TrustedProxies::parse(v).has_value();
         }},
        {"--pupil-password-stock", "VIDORA_PUPIL_PASSWORD_STOCK", "N",
         "pupils' passwords made ahead with their hashes on idle hashing slots, so that a class's "
         "sheet is ready at once; kept in memory only, each handed out once (default 40, at most 80; "
         "0: every password is hashed when the teacher adds the pupils)",
         [](ServerConfig& c, const std::string& v) { return toInt(v, 0, 80, c.pupilPasswordStock); }},
#ifdef VIDORA_SERVER_TEST_OPTIONS
        // Only in the build the tests run: the shipped server neither lists nor accepts them.
        {"--clock-offset-file", "VIDORA_CLOCK_OFFSET_FILE", "FILE",
         "for tests: a file holding seconds that are added to the clock",
         [](ServerConfig& c, const std::string& v) { return nonEmpty(v, c.clockOffsetFile); }},
        {"--hashing-hold-file", "VIDORA_HASHING_HOLD_FILE", "FILE",
         "for tests: while the file exists, a batch of pupils' passwords holds its hashing slots",
         [](ServerConfig& c, const std::string& v) { return nonEmpty(v, c.hashingHoldFile); }},
#endif
    };
    return all;
}

} // namespace

// Depends on dataDir while database is empty, so the result is meaningful only once the data
// folder is known.
std::string ServerConfig::databaseUrl() const {
    return database.empty() ? "sqlite:" + dataDir + "/vidora.sqlite" : database;
}

std::string ServerConfig::baseUrl() const {
    if (!publicUrl.empty()) return publicUrl;
    std::string host = bind == "0.0.0.0" ? "127.0.0.1" : bind;
    return "http://" + host + ":" + std::to_string(port);
}

namespace {

// Exact match on the flag with its dashes, so an abbreviation such as "--rend" finds nothing.
// Returns null for an unknown name.
const Option* optionNamed(const std::string& flag) {
    for (const Option& option : options())
        if (flag == option.flag) return &option;
    return nullptr;
}

std::string trimmed(const std::string& text) {
    // The carriage return is in the set so that a file with Windows line endings reads the same:
    // getline leaves it at the end of each line.
    const char* space = " \t\r";
    std::size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    // For "  a b " first is 2 and the last non-space is at 4, so 3 characters are kept: "a b".
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The file named by --config (or VIDORA_CONFIG), looked for before the other sources are read.
std::string configFileNamed(const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& env) {
    // The flag has to win over the variable here as well, so the variable is only the starting
    // value and the scan of the arguments replaces it.
    std::string file;
    if (auto found = env.find("VIDORA_CONFIG"); found != env.end()) file = found->second;
    // Both spellings count, "--config FILE" and "--config=FILE" (9 characters before the name),
    // and the last one given wins. A "--config" at the very end is passed over here; parse reports
    // its missing value later.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--config" && i + 1 < args.size())
            file = args[i + 1];
        else if (args[i].rfind("--config=", 0) == 0)
            file = args[i].substr(9);
    }
    return file;
}

} // namespace

// Stops at the first bad line and returns its message; the lines before it have already been
// applied to config. A key given twice takes its last value.
std::optional<std::string> ServerConfig::applyFile(ServerConfig& config, std::istream& in,
                                                   const std::string& name) {
    std::string line;
    // Blank lines and comments are counted too, so the number in a message matches what an editor
    // shows.
    for (int number = 1; std::getline(in, line); ++number) {
        line = trimmed(line);
        // Only a '#' at the start of a line makes a comment; further along it belongs to the
        // value.
        if (line.empty() || line[0] == '#') continue;
        const std::string where = name + ":" + std::to_string(number) + ": ";
        // The first '=' divides key and value, so a value may contain more of them, as a
        // connection string ending in "?sslmode=require" does.
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) return where + "expected KEY = VALUE";
        std::string key = trimmed(line.substr(0, eq));
        std::string value = trimmed(line.substr(eq + 1));
        // Quotes keep spaces at the ends of a value, which trimming would remove. One pair is
        // taken off and nothing inside is unescaped; the size check keeps a lone quote from
        // counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Keys are the flags without their dashes, so "port" is looked up as "--port".
        const Option* option = optionNamed("--" + key);
        // "config" is in the table but refused here: the file was chosen before reading began, and
        // a file cannot name another.
        if (!option || key == "config") return where + "unknown key " + key;
        // The value passes through redacted before it is shown, since it may be a database
        // connection string with a password in it.
        if (!option->apply(config, value))
            return where + "bad value for " + key + ": " + DatabaseUrl::redacted(value);
    }
    return std::nullopt;
}

std::string ServerConfig::shippedFolder(const std::string& name, const std::string& inSourceTree) {
    // Installed: <prefix>/bin/vidora-server beside <prefix>/share/vidora-server/<name>.
    std::error_code error;
    // On Linux this link points at the running executable, whatever the working directory or the
    // name it was started by.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // /usr/bin/vidora-server leads to /usr/share/vidora-server/web for the name "web".
    std::filesystem::path installed = program.parent_path().parent_path() / "share" / "vidora-server" / name;
    // The link's error is tested first, because is_directory reuses the same variable and would
    // overwrite it.
    if (!error && std::filesystem::is_directory(installed, error)) return installed.string();
#ifdef VIDORA_SOURCE_ROOT
    // Run from a build of the source tree.
    return std::string(VIDORA_SOURCE_ROOT) + "/" + inSourceTree;
#else
    (void)inSourceTree;
    // With no source tree to fall back on, the installed path is returned even when no such folder
    // exists.
    return installed.string();
#endif
}

std::optional<std::string> ServerConfig::parse(ServerConfig& config, const std::vector<std::string>& args,
                                               const std::map<std::string, std::string>& env) {
    // The tutorial films: see defaultContentDir, once the options are read.
    config.webDir = shippedFolder("web", "server/web");
    // The background tracks are the studio's own files: one source for both.
    config.soundsDir = shippedFolder("sounds", "assets/sounds");
    // The settings file first, then the environment, then the command line: the nearer wins.
    if (std::string file = configFileNamed(args, env); !file.empty()) {
        // A file that was asked for but cannot be opened is an error. With no file named, none is
        // looked for.
        std::ifstream in(file);
        if (!in) return "cannot read the settings file " + file;
        if (auto error = applyFile(config, in, file)) return error;
        config.configFile = file;
    }
    // The variable for --config is applied here as well and only sets configFile; if the command
    // line names another file, the loop over the arguments puts that name back.
    for (const Option& option : options()) {
        auto found = env.find(option.env);
        // A variable that is set but empty counts as given: an empty VIDORA_PORT is a bad value,
        // not a request for the default.
        if (found != env.end() && !option.apply(config, found->second))
            return std::string("bad value in ") + option.env + ": " + DatabaseUrl::redacted(found->second);
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        // Ends the parse at once, before the check for --data, so help needs no other option.
        // Errors in the file, the environment or earlier arguments are still reported first.
        if (flag == "--help" || flag == "-h") {
            config.showHelp = true;
            return std::nullopt;
        }
        std::string value;
        // Tells "--mail-command=" with its empty value from "--mail-command" alone, which takes
        // the next argument.
        bool hasValue = false;
        // Split at the first '=' only, so "--database=URL" may have more of them inside the URL.
        if (auto eq = flag.find('='); eq != std::string::npos && flag.rfind("--", 0) == 0) {
            value = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
            hasValue = true;
        }
        const Option* match = optionNamed(flag);
        if (!match) return "unknown option " + flag + " (see --help)";
        if (!hasValue) {
            if (i + 1 >= args.size()) return flag + " needs a value";
            // Moves past the value so that the loop does not read it as a flag. It is taken as it
            // is, even when it begins with a dash.
            value = args[++i];
        }
        if (!match->apply(config, value))
            return "bad value for " + flag + ": " + DatabaseUrl::redacted(value);
    }
    // Checked only now, because any of the three sources may have supplied it.
    if (config.dataDir.empty()) return std::string("--data DIR (or VIDORA_DATA) is required");
    // Asks databaseUrl() rather than the field, so that a database left at its SQLite default is
    // caught too.
    if (config.mediaStore == "database" && !DatabaseUrl::isPostgres(config.databaseUrl()))
        return std::string("--media-store database keeps the media in PostgreSQL: --database must name one");
    if (config.contentDir.empty()) {
        std::error_code ec;
        // If the link cannot be read the path is empty, and defaultContentDir then leaves out the
        // installed folders.
        config.contentDir = defaultContentDir(std::filesystem::read_symlink("/proc/self/exe", ec).string());
    }
    return std::nullopt;
}

std::string ServerConfig::defaultContentDir(const std::string& executable) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> candidates;
    if (!executable.empty()) {
        fs::path share = fs::path(executable).parent_path().parent_path() / "share" / "vidora-server";
        // The content subfolder is tried before the share folder itself, and both before the
        // source tree.
        candidates.push_back(share / "content");
        candidates.push_back(share);
    }
#ifdef VIDORA_SERVER_SOURCE_CONTENT
    candidates.emplace_back(VIDORA_SERVER_SOURCE_CONTENT);
#endif
    // The first folder holding manifest.json wins. A folder that cannot be examined counts as one
    // without it, since ec is not looked at.
    for (const fs::path& folder : candidates)
        if (fs::is_regular_file(folder / "manifest.json", ec)) return folder.lexically_normal().string();
    return {};
}

std::string ServerConfig::helpText() {
    std::string text = "Usage: vidora-server --data DIR [options]\n\n"
                       "The VIDORA studio server: accounts, online projects, film rendering, tutorial\n"
                       "films and the app's log. Every option can also be set by its environment\n"
                       "variable or in the settings file (--config); a flag wins over the variable,\n"
                       "the variable over the file.\n\n";
    for (const Option& option : options()) {
        std::string left = std::string("  ") + option.flag + " " + option.valueName;
        // "  --port N" is 10 characters and is padded to 28, so with the space after it the help
        // begins after 29 characters, where the "env" line is indented to as well. A longer left
        // side is never cut; it pushes its help to the right.
        if (left.size() < 28) left.resize(28, ' ');
        text += left + " " + option.help + "\n" + std::string(29, ' ') + "env " + option.env + "\n";
    }
    text += "  --help                     this text\n";
    return text;
}

namespace {

// Text for roff: backslashes and dashes escaped, no line beginning a request.
std::string roff(const std::string& text) {
    // Built character by character into a new string, so the backslashes added here are not
    // escaped a second time.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // roff reads a line starting with a dot or an apostrophe as a request; "\&" prints nothing but
    // takes that first place. Only the start of the text is examined, so the text must hold no
    // line breaks.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

} // namespace

std::string ServerConfig::manPage(const std::string& version) {
    std::string page = ".TH VIDORA\\-SERVER 1 \"\" \"vidora-server " + roff(version) +
                       "\" \"VIDORA\"\n"
                       ".SH NAME\n"
                       "vidora\\-server \\- the VIDORA studio server\n"
                       ".SH SYNOPSIS\n"
                       ".B vidora\\-server\n"
                       "\\-\\-data\n"
                       ".I DIR\n"
                       "[\\fIoptions\\fR]\n"
                       ".SH DESCRIPTION\n"
                       "The companion server of the VIDORA stop\\-motion studio: accounts, online projects, "
                       "film rendering with ffmpeg, the tutorial films and the app's log, and the web "
                       "version under /vidora.\n"
                       ".PP\n"
                       "Every option can be given as a flag, as its environment variable, or as a line\n"
                       ".I key = value\n"
                       "of the settings file named by \\-\\-config, the key being the option's name "
                       "without its dashes. A flag wins over the variable, the variable over the file. "
                       "A line of the file that names no option stops the start with the line's number.\n"
                       ".SH OPTIONS\n";
    // .TP sets the flag as the tag of an indented paragraph, and .BI alternates bold and italic,
    // giving a bold flag and an italic value name. The quotes keep the space after the flag inside
    // the first argument.
    for (const Option& option : options()) {
        page += ".TP\n.BI \"" + roff(option.flag) + " \" " + roff(option.valueName) + "\n" +
                roff(option.help) + "\n.br\nEnvironment: \\fB" + roff(option.env) +
                "\\fR; settings file: \\fB" + roff(std::string(option.flag).substr(2)) + "\\fR.\n";
    }
    // --help is written by hand here and in helpText because parse handles it outside the table.
    page += ".TP\n.B \\-\\-help\nThe options and their variables.\n"
            ".SH FILES\n"
            ".TP\n.I /etc/vidora\\-server/vidora\\-server.conf\n"
            "The settings file of the installed service.\n"
            ".TP\n.I /var/lib/vidora\\-server\n"
            "The service's data folder: database, media files, render folders.\n"
            ".SH SIGNALS\n"
            "SIGTERM and SIGINT stop the server after the requests under way are answered.\n"
            ".SH SEE ALSO\n"
            ".BR vidora (1)\n";
    return page;
}
