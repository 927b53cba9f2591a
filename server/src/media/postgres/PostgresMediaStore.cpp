/*
 * Keeps media objects in two PostgreSQL tables through libpq, one naming a key's object and one
 * holding its bytes in numbered pieces. Operations check the key or prefix, borrow a pooled
 * connection through a Lease, run their statements and give the connection back when the Lease
 * ends. put and putFile differ in their byte source and share write(). open returns a small object
 * as a copy in memory and a large one as a PieceReader, which comes back to the store through
 * piece() for its bytes, so the store must outlive its readers.
 */
#include "PostgresMediaStore.h"

#include <libpq-fe.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {
// The statements of this store, apart from the server's other tables. Keys compare in the C
// collation so that a folder's keys are one range of the primary key whatever the database's
// own collation is.
const char* const kSchema = R"(
SELECT pg_advisory_xact_lock(7306582101);
CREATE TABLE IF NOT EXISTS media_objects (
    key text COLLATE "C" PRIMARY KEY,
    object bigint NOT NULL UNIQUE,
    size bigint NOT NULL
);
CREATE TABLE IF NOT EXISTS media_pieces (
    object bigint NOT NULL,
    piece integer NOT NULL,
    data bytea NOT NULL,
    PRIMARY KEY (object, piece)
);
CREATE SEQUENCE IF NOT EXISTS media_object_numbers;
)";
// A sequence is not rolled back with its transaction, so a number drawn by a failed write is not
// handed out again and leaves a harmless gap.
const char* const kNextNumber = "SELECT nextval('media_object_numbers')";
// The parameters are sent without types, so the casts tell the server how to read the numbers,
// while $3 takes its type from the bytea column.
const char* const kInsertPiece =
    "INSERT INTO media_pieces (object, piece, data) VALUES ($1::bigint, $2::integer, $3)";
// A key already present gives zero rows instead of an error. An error would abort the transaction
// and the pieces stored so far with it, whereas write() can count the rows and try again.
const char* const kInsertObject =
    "INSERT INTO media_objects (key, object, size) VALUES ($1, $2::bigint, $3::bigint) "
    "ON CONFLICT (key) DO NOTHING RETURNING object";
// The returned number is needed afterwards: no foreign key ties the pieces to the object, so they
// have to be deleted by that number in the same transaction.
const char* const kRemoveObject = "DELETE FROM media_objects WHERE key = $1 RETURNING object";
const char* const kRemovePieces = "DELETE FROM media_pieces WHERE object = $1::bigint";
const char* const kFindObject = "SELECT object, size FROM media_objects WHERE key = $1";
// The join resolves the key and reads the pieces in one snapshot. The order matters because open()
// appends the rows as they come.
const char* const kWholeObject =
    "SELECT p.data FROM media_objects o JOIN media_pieces p ON p.object = o.object "
    "WHERE o.key = $1 ORDER BY p.piece";
const char* const kOnePiece =
    "SELECT data FROM media_pieces WHERE object = $1::bigint AND piece = $2::integer";
// Everything under a folder: the keys from "F/" up to (not with) "F0", '0' following '/'.
const char* const kRemoveFolder =
    "WITH gone AS (DELETE FROM media_objects WHERE key >= $1 AND key < $2 RETURNING object), "
    "pieces AS (DELETE FROM media_pieces WHERE object IN (SELECT object FROM gone)) SELECT count(*) FROM "
    "gone";
// Cuts the prefix off and keeps what stands before the next slash: under "render/", the key
// "render/A/frames/1.jpg" gives "A". DISTINCT folds the many keys of one folder into a single
// name.
const char* const kListFolder =
    "SELECT DISTINCT split_part(substr(key, length($1) + 1), '/', 1) FROM media_objects "
    "WHERE key >= $1 AND key < $2";

// The end of the range of keys under `prefix` (which ends in "/").
std::string rangeEnd(const std::string& prefix) {
    // "media/images/" becomes "media/images0", which sorts after every key in that folder. back()
    // needs a non-empty string, so callers check isPrefix first.
    std::string end = prefix;
    end.back() = static_cast<char>('/' + 1);
    return end;
}

// Owns one libpq result and clears it once, hence no copying. A null result is handled too: libpq
// reports it as a fatal error, so ok() is false, and PQclear ignores it.
struct Result {
    PGresult* result = nullptr;
    explicit Result(PGresult* made) : result(made) {}
    ~Result() { PQclear(result); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    bool ok() const {
        ExecStatusType status = PQresultStatus(result);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    // Compares the class, the first two characters of the SQLSTATE: 53100 (disk full) counts,
    // 23505 (unique violation) does not. A lost connection may carry no state at all and is then
    // an ordinary failure.
    bool full() const {
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        return state && std::strncmp(state, "53", 2) == 0; // insufficient resources: disk full, out of memory
    }
    int rows() const { return PQntuples(result); }
    // The length comes from libpq and not from a terminating zero, so bytes after a zero are kept.
    // An SQL NULL reads as an empty string.
    std::string text(int row, int column) const {
        return std::string(PQgetvalue(result, row, column),
                           static_cast<std::size_t>(PQgetlength(result, row, column)));
    }
    // For columns fetched in text form; std::stoll throws on anything that does not start with a
    // number.
    std::int64_t integer(int row, int column) const { return std::stoll(text(row, column)); }
};

// A statement with text parameters (one of them may be bytes: `binary` names it), its result
// in text or, with binaryResult, in bytes.
PGresult* run(pg_conn* conn, const char* sql, const std::vector<std::string_view>& values, int binary = -1,
              bool binaryResult = false) {
    // libpq reads text parameters up to a terminating zero and ignores their length, and a
    // string_view need not end in one, so text values are copied here. The binary value is passed
    // by pointer and length without a copy.
    std::vector<std::string> held;
    std::vector<const char*> pointers;
    std::vector<int> lengths, formats;
    // Without the reserve, a growing vector would move its strings, and the pointers already taken
    // to short ones, which live inside the string object, would dangle.
    held.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        held.emplace_back(static_cast<int>(i) == binary ? std::string() : std::string(values[i]));
        pointers.push_back(static_cast<int>(i) == binary ? values[i].data() : held.back().c_str());
        lengths.push_back(static_cast<int>(values[i].size()));
        formats.push_back(static_cast<int>(i) == binary ? 1 : 0);
    }
    // The caller owns the result and wraps it in Result.
    return PQexecParams(conn, sql, static_cast<int>(values.size()), nullptr, pointers.data(), lengths.data(),
                        formats.data(), binaryResult ? 1 : 0);
}

// Must be called before the next statement on the connection, which replaces the message.
std::string message(pg_conn* conn) {
    std::string text = PQerrorMessage(conn);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Holds its own copy of the bytes, so it needs neither a connection nor the rows once it is made.
class MemoryReader : public MediaReader {
public:
    explicit MemoryReader(std::string body) : body_(std::move(body)) {}
    std::uint64_t size() const override { return body_.size(); }
    long long read(std::uint64_t offset, char* into, std::size_t length) override {
        // Checked before the subtraction below, which is unsigned and would wrap. With a body of
        // 10 bytes, a read of 4 at offset 8 gives 2, and one at offset 10 gives 0.
        if (offset >= body_.size()) return 0;
        std::size_t n = std::min<std::uint64_t>(length, body_.size() - offset);
        std::memcpy(into, body_.data() + offset, n);
        return static_cast<long long>(n);
    }

private:
    std::string body_;
};

// A large object, one piece in memory at a time, fetched by its number when it is needed; a
// connection is held only while a piece is fetched.
class PieceReader : public MediaReader {
public:
    PieceReader(PostgresMediaStore& store, std::int64_t object, std::uint64_t size)
        : store_(store), object_(object), size_(size) {}
    std::uint64_t size() const override { return size_; }
    long long read(std::uint64_t offset, char* into, std::size_t length) override {
        if (offset >= size_) return 0;
        // Pieces have a fixed size, so the offset alone tells the number: 600000 / 262144 is piece
        // 2, and the read starts 600000 - 524288 = 75712 bytes into it.
        auto number = static_cast<std::int64_t>(offset / MediaStore::kPieceBytes);
        if (number != held_) {
            auto piece = store_.piece(object_, number);
            // Gone: the object was replaced or removed meanwhile, and this reader ends short.
            if (!piece) return -1;
            // Kept for the next call, so reading forward in small steps queries the database once
            // per piece.
            piece_ = std::move(*piece);
            held_ = number;
        }
        std::uint64_t within = offset - static_cast<std::uint64_t>(number) * MediaStore::kPieceBytes;
        // The object's size promises bytes here, so a piece too short for the offset is a failure;
        // 0 would look like the proper end.
        if (within >= piece_.size()) return -1;
        // A read stops at the end of its piece: 100 bytes asked at offset 262140 give 4. Callers
        // have to go on from the new offset until they get 0.
        std::size_t n = std::min<std::uint64_t>(length, piece_.size() - within);
        std::memcpy(into, piece_.data() + within, n);
        return static_cast<long long>(n);
    }

private:
    PostgresMediaStore& store_;
    std::int64_t object_;
    std::uint64_t size_;
    // No piece has this number, so the first read fetches one.
    std::int64_t held_ = -1;
    std::string piece_;
};

// 2 MiB. An object of exactly this size is still read whole; one byte more makes a PieceReader.
constexpr std::uint64_t kWholeReadBytes = 8 * MediaStore::kPieceBytes;
} // namespace

// The pool holds at least one connection, since with a limit of zero a Lease would wait forever.
PostgresMediaStore::PostgresMediaStore(std::string conninfo, int poolSize)
    : conninfo_(std::move(conninfo)), poolSize_(static_cast<std::size_t>(std::max(1, poolSize))) {
    pg_conn* conn = connect();
    if (!conn) throw std::runtime_error("the media store cannot reach the database");
    // The schema script takes an advisory lock that lasts until the transaction ends, so processes
    // starting together make the tables one after another, and the later ones find them present.
    Result begin(PQexec(conn, "BEGIN"));
    Result schema(PQexec(conn, kSchema));
    bool ok = schema.ok();
    // Taken before the ROLLBACK, which would clear the message.
    std::string why = ok ? std::string() : message(conn);
    Result end(PQexec(conn, ok ? "COMMIT" : "ROLLBACK"));
    if (!ok || !end.ok()) {
        PQfinish(conn);
        throw std::runtime_error("the media store's tables cannot be made: " +
                                 (why.empty() ? message(conn) : why));
    }
    // The connection that made the tables becomes the pool's first. No lock is needed, as no other
    // thread can know the store yet.
    idle_.push_back(conn);
    made_ = 1;
}

// Closes the idle connections; a leased one is not in the list, so leases must have ended before
// the store goes.
PostgresMediaStore::~PostgresMediaStore() {
    for (pg_conn* conn : idle_)
        PQfinish(conn);
}

pg_conn* PostgresMediaStore::connect() {
    // The final 1 lets libpq expand dbname as a whole connection string. Later values win over
    // earlier ones, so a connect_timeout in the conninfo replaces the 10 seconds given before it.
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"10", "vidora-server media", conninfo_.c_str(), nullptr};
    pg_conn* conn = PQconnectdbParams(keys, values, 1);
    // Drops notices such as "relation already exists, skipping", which libpq would otherwise print
    // to stderr.
    if (conn)
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
    // A failed attempt usually still returns a connection object that has to be freed; PQfinish
    // also accepts null.
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        PQfinish(conn);
        return nullptr;
    }
    return conn;
}

// Waits without a time limit for an idle connection or a free slot. A thread holding a Lease must
// not take a second one: with a pool of one it would wait for itself.
PostgresMediaStore::Lease::Lease(PostgresMediaStore& store) : store_(store), conn_(nullptr) {
    std::unique_lock lock(store_.mutex_);
    store_.freed_.wait(lock, [this] { return !store_.idle_.empty() || store_.made_ < store_.poolSize_; });
    if (!store_.idle_.empty()) {
        conn_ = store_.idle_.back();
        store_.idle_.pop_back();
    } else {
        // The slot is counted under the lock but the connection is opened after it is released, so
        // the pool stays within its limit and a slow connect does not hold up other threads.
        ++store_.made_;
    }
    lock.unlock();
    // A connection that the database closed while it was idle is made anew.
    if (conn_) {
        // Reads what has arrived on the socket; without it, a close by the server would not show
        // in the status yet.
        PQconsumeInput(conn_);
        if (PQstatus(conn_) != CONNECTION_OK || PQtransactionStatus(conn_) != PQTRANS_IDLE) {
            PQfinish(conn_);
            conn_ = nullptr;
        }
    }
    // Stays null when the database cannot be reached, so users of a Lease test get() first. The
    // slot is given back by the destructor.
    if (!conn_) conn_ = store_.connect();
}

PostgresMediaStore::Lease::~Lease() {
    std::lock_guard lock(store_.mutex_);
    // A connection still inside a transaction is not reused: closing it makes the server roll
    // back, and the next user does not inherit a half-done write.
    if (conn_ && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE) {
        store_.idle_.push_back(conn_);
    } else {
        if (conn_) PQfinish(conn_);
        --store_.made_;
    }
    // Either an idle connection or a free slot has appeared, enough for one waiting thread.
    store_.freed_.notify_one();
}

// Stores the pieces first and touches the key last, so another writer of the same key is held off
// just for the short final step and not during a long upload. Any return before the COMMIT rolls
// the pieces back.
template <class Source>
MediaStore::Outcome PostgresMediaStore::write(const std::string& key, Write mode, std::string& error,
                                              Source next) {
    if (!isKey(key)) {
        error = "not a media key: " + key;
        return Outcome::failed;
    }
    Lease lease(*this);
    pg_conn* conn = lease.get();
    if (!conn) {
        error = "the media store cannot reach the database";
        return Outcome::failed;
    }
    // Reads the message and the state before the ROLLBACK, which overwrites the connection's
    // message. On a lost connection the ROLLBACK fails too, and the server drops the transaction
    // by itself.
    auto fail = [&](const Result& result) {
        error = "media store: " + message(conn);
        bool full = result.full();
        Result undo(PQexec(conn, "ROLLBACK"));
        return full ? Outcome::full : Outcome::failed;
    };
    Result begin(PQexec(conn, "BEGIN"));
    if (!begin.ok()) return fail(begin);
    Result numbered(PQexec(conn, kNextNumber));
    if (!numbered.ok()) return fail(numbered);
    const std::string object = numbered.text(0, 0);
    std::uint64_t size = 0;
    std::string_view data;
    int readError = 0;
    int number = 0;
    // 600000 bytes become pieces 0, 1 and 2 of 262144, 262144 and 75712 bytes. A source must give
    // full pieces except at its end, because PieceReader computes a piece's number from the
    // offset. Empty data adds no piece and leaves an object row of size 0.
    while (next(data, readError)) {
        // A source may give more than a piece at once (a whole frame): it is cut to pieces here.
        for (std::size_t at = 0; at < data.size(); at += kPieceBytes) {
            std::string_view piece = data.substr(at, kPieceBytes);
            Result stored(run(conn, kInsertPiece, {object, std::to_string(number++), piece}, 2));
            if (!stored.ok()) return fail(stored);
            size += piece.size();
        }
    }
    // The source also stops when reading fails; without this check a cut-off file would be stored
    // as if complete.
    if (readError != 0) {
        error = std::string("cannot read file: ") + std::strerror(readError);
        Result undo(PQexec(conn, "ROLLBACK"));
        return Outcome::failed;
    }
    // Replacing: the old row goes first (its row lock holds off another writer of the key
    // until this one commits); a writer that put the key in meanwhile is replaced in turn.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (mode == Write::replace) {
            Result gone(run(conn, kRemoveObject, {key}));
            if (!gone.ok()) return fail(gone);
            for (int row = 0; row < gone.rows(); ++row) {
                Result pieces(run(conn, kRemovePieces, {gone.text(row, 0)}));
                if (!pieces.ok()) return fail(pieces);
            }
        }
        // Waits if another transaction is inserting the same key. Say two writers replace a free
        // key: both delete nothing, A inserts, B waits. When A commits, B gets zero rows, goes
        // round again, deletes A's row and pieces, and inserts its own.
        Result placed(run(conn, kInsertObject, {key, object, std::to_string(size)}));
        if (!placed.ok()) return fail(placed);
        if (placed.rows() == 1) {
            Result commit(PQexec(conn, "COMMIT"));
            if (!commit.ok()) return fail(commit);
            return Outcome::stored;
        }
        if (mode == Write::create) {
            error = "the name is taken";
            Result undo(PQexec(conn, "ROLLBACK"));
            return Outcome::taken;
        }
    }
    error = "media store: the key keeps changing: " + key;
    Result undo(PQexec(conn, "ROLLBACK"));
    return Outcome::failed;
}

MediaStore::Outcome PostgresMediaStore::put(const std::string& key, std::string_view data, Write mode,
                                            std::string& error) {
    return write(key, mode, error, WholeSource{data});
}

MediaStore::Outcome PostgresMediaStore::putFile(const std::string& key, const std::string& localPath,
                                                Write mode, std::string& error) {
    // write() takes its source by value and a FileSource cannot be copied, so a lambda passes it
    // on by reference.
    FileSource source(localPath, error);
    if (!source.opened()) return Outcome::failed;
    return write(key, mode, error,
                 [&](std::string_view& piece, int& readError) { return source(piece, readError); });
}

std::unique_ptr<MediaReader> PostgresMediaStore::open(const std::string& key) {
    if (!isKey(key)) return nullptr;
    Lease lease(*this);
    if (!lease.get()) return nullptr;
    Result found(run(lease.get(), kFindObject, {key}));
    if (!found.ok() || found.rows() != 1) return nullptr;
    const std::int64_t object = found.integer(0, 0);
    const auto size = static_cast<std::uint64_t>(found.integer(0, 1));
    // The reader gets the object's number and not its key, so it cannot slip over to the pieces of
    // a newer object halfway.
    if (size > kWholeReadBytes) return std::make_unique<PieceReader>(*this, object, size);
    // A frame or a sound: all its pieces in one statement, one snapshot.
    Result whole(run(lease.get(), kWholeObject, {key}, -1, true));
    if (!whole.ok()) return nullptr;
    // The query goes by key, so a replacement since the first statement yields the new object's
    // bytes. MemoryReader takes its size from the body and therefore agrees with them.
    std::string body;
    for (int row = 0; row < whole.rows(); ++row)
        body.append(PQgetvalue(whole.result, row, 0),
                    static_cast<std::size_t>(PQgetlength(whole.result, row, 0)));
    if (whole.rows() == 0 && size != 0) return nullptr; // replaced between the two statements
    return std::make_unique<MemoryReader>(std::move(body));
}

// Leases a connection per call, so a slow reader of a film does not keep one from the pool between
// pieces. A failed query gives the same empty answer as a missing piece.
std::optional<std::string> PostgresMediaStore::piece(std::int64_t object, std::int64_t number) {
    Lease lease(*this);
    if (!lease.get()) return std::nullopt;
    Result found(run(lease.get(), kOnePiece, {std::to_string(object), std::to_string(number)}, -1, true));
    if (!found.ok() || found.rows() != 1) return std::nullopt;
    return std::string(PQgetvalue(found.result, 0, 0),
                       static_cast<std::size_t>(PQgetlength(found.result, 0, 0)));
}

// A bad key, an unreachable database and a missing object all give an empty answer, so exists() is
// false for each.
std::optional<std::uint64_t> PostgresMediaStore::size(const std::string& key) {
    if (!isKey(key)) return std::nullopt;
    Lease lease(*this);
    if (!lease.get()) return std::nullopt;
    Result found(run(lease.get(), kFindObject, {key}));
    if (!found.ok() || found.rows() != 1) return std::nullopt;
    return static_cast<std::uint64_t>(found.integer(0, 1));
}

bool PostgresMediaStore::remove(const std::string& key) {
    if (!isKey(key)) return false;
    Lease lease(*this);
    pg_conn* conn = lease.get();
    if (!conn) return false;
    Result begin(PQexec(conn, "BEGIN"));
    Result gone(run(conn, kRemoveObject, {key}));
    bool ok = begin.ok() && gone.ok();
    // At most one row, as the key is unique. For a key that was not there the loop does nothing
    // and the empty transaction commits, which counts as removed.
    for (int row = 0; ok && row < gone.rows(); ++row) {
        Result pieces(run(conn, kRemovePieces, {gone.text(row, 0)}));
        ok = pieces.ok();
    }
    Result end(PQexec(conn, ok ? "COMMIT" : "ROLLBACK"));
    return ok && end.ok();
}

// One statement is atomic by itself, so there is no BEGIN here. PostgreSQL runs the "pieces"
// deletion in it to the end although the final SELECT does not read from it. A failure gives 0,
// like an empty folder.
int PostgresMediaStore::removeAll(const std::string& prefix) {
    if (!isPrefix(prefix)) return 0;
    Lease lease(*this);
    if (!lease.get()) return 0;
    Result gone(run(lease.get(), kRemoveFolder, {prefix, rangeEnd(prefix)}));
    return gone.ok() && gone.rows() == 1 ? static_cast<int>(gone.integer(0, 0)) : 0;
}

// The names come in no promised order, and a failure gives an empty list.
std::vector<std::string> PostgresMediaStore::list(const std::string& prefix) {
    std::vector<std::string> names;
    if (!isPrefix(prefix)) return names;
    Lease lease(*this);
    if (!lease.get()) return names;
    Result found(run(lease.get(), kListFolder, {prefix, rangeEnd(prefix)}));
    if (!found.ok()) return names;
    for (int row = 0; row < found.rows(); ++row)
        names.push_back(found.text(row, 0));
    return names;
}
