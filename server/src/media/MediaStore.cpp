/*
 * Holds what is common to media stores: the rules for keys, and whole-object reads, downloads to a
 * local file and storing under fresh names. These are built on the store's own open and put, so
 * they work through whichever implementation supplies those. Copies move in pieces of kPieceBytes,
 * and FileSource supplies such pieces from a local file in the other direction.
 */
#include "MediaStore.h"

#include "AtomicFile.h"
#include "Secrets.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
bool isPart(std::string_view part) {
    // No part begins with a dot: the stores' own working names do, so no key meets them.
    if (part.empty() || part.size() > 128 || part[0] == '.') return false;
    for (char c : part)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}
} // namespace

// Every part between slashes must pass isPart, so empty parts are refused as well: "a/b.jpg" is a
// key, while "/a", "a//b", "a/" and "../a" are not. This keeps a key from climbing out of a folder
// it is appended to.
bool MediaStore::isKey(std::string_view key) {
    if (key.empty() || key.size() > 512) return false;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = key.find('/', start);
        if (!isPart(key.substr(start, slash == std::string_view::npos ? slash : slash - start))) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

bool MediaStore::isPrefix(std::string_view prefix) {
    // The shortest prefix is one character and a slash; without its last slash it must be a valid
    // key.
    return prefix.size() >= 2 && prefix.back() == '/' && isKey(prefix.substr(0, prefix.size() - 1));
}

std::optional<std::string> MediaStore::read(const std::string& key) {
    auto reader = open(key);
    if (!reader) return std::nullopt;
    std::string body(static_cast<std::size_t>(reader->size()), '\0');
    std::uint64_t done = 0;
    while (done < body.size()) {
        long long got = reader->read(done, body.data() + done, body.size() - done);
        // An object that ends before its announced size gives nothing rather than a body padded
        // with zeros.
        if (got <= 0) return std::nullopt;
        done += static_cast<std::uint64_t>(got);
    }
    return body;
}

bool MediaStore::fetch(const std::string& key, const std::string& localPath, std::string& error) {
    auto reader = open(key);
    if (!reader) {
        error = "missing in the media store: " + key;
        return false;
    }
    // The pieces go to a file of our own first, so a reader of `localPath` never sees part.
    const std::string part = localPath + ".fetch-" + Secrets::randomHex(6);
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
    if (fd < 0) {
        error = std::string("cannot create file: ") + std::strerror(errno);
        return false;
    }
    std::string piece(kPieceBytes, '\0');
    bool ok = true;
    for (std::uint64_t offset = 0; ok && offset < reader->size();) {
        long long got = reader->read(offset, piece.data(), piece.size());
        if (got <= 0) {
            error = "cannot read " + key + " from the media store";
            ok = false;
            break;
        }
        // The inner loop finishes writing one piece before the offset moves on, since a write may
        // accept just part of it.
        for (long long written = 0; ok && written < got;) {
            ssize_t n = ::write(fd, piece.data() + written, static_cast<std::size_t>(got - written));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = std::string("cannot write file: ") + std::strerror(errno);
                ok = false;
            } else {
                written += n;
            }
        }
        offset += static_cast<std::uint64_t>(got);
    }
    // The descriptor is closed on the failure path too, but an error from closing is reported only
    // if nothing went wrong earlier, so the first cause is kept.
    if (::close(fd) != 0 && ok) {
        error = std::string("cannot write file: ") + std::strerror(errno);
        ok = false;
    }
    if (ok && ::rename(part.c_str(), localPath.c_str()) != 0) {
        error = std::string("cannot rename file: ") + std::strerror(errno);
        ok = false;
    }
    // After a successful rename the working name no longer exists, so it is removed only on
    // failure.
    if (!ok) ::unlink(part.c_str());
    return ok;
}

std::string MediaStore::putNew(const std::string& folder, const std::string& extension, std::string_view data,
                               std::string& error, bool* full) {
    if (full) *full = false;
    // 128 random bits make a clash between processes a thing of theory; Write::create makes
    // even that one lose nothing.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::string name = Secrets::randomHex(16) + extension;
        Outcome outcome = put(folder + name, data, Write::create, error);
        if (outcome == Outcome::stored) return name;
        // Only a taken name is worth another try with new random digits; other failures end the
        // loop at once.
        if (outcome == Outcome::taken) continue;
        // The flag lets the caller tell a full store from other failures, as both return an empty
        // name. The name returned on success leaves out the folder.
        if (full) *full = outcome == Outcome::full;
        return {};
    }
    error = "no free name in the media store";
    return {};
}

MediaStore::FileSource::FileSource(const std::string& path, std::string& error)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), buffer_(kPieceBytes, '\0') {
    if (fd_ < 0) error = std::string("cannot open ") + path + ": " + std::strerror(errno);
}

MediaStore::FileSource::~FileSource() {
    if (fd_ >= 0) ::close(fd_);
}

// Fills the buffer as far as it can, so pieces are full-sized except perhaps the last. The view
// points into the buffer and is overwritten by the next call, so each piece must be used up first.
bool MediaStore::FileSource::operator()(std::string_view& piece, int& readError) {
    std::size_t filled = 0;
    while (filled < buffer_.size()) {
        ssize_t n = ::read(fd_, buffer_.data() + filled, buffer_.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readError = errno;
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
    }
    piece = std::string_view(buffer_.data(), filled);
    // When reading fails, bytes already gathered in this round are not handed on; the caller tells
    // that from a normal end by readError.
    return filled > 0 && readError == 0;
}
