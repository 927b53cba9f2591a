#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One stored object being read: its size, then its bytes piece by piece, as they were when it
// was opened (a write meanwhile puts a new object in its place and leaves this one whole).
class MediaReader {
public:
    virtual ~MediaReader() = default;
    virtual std::uint64_t size() const = 0;
    // Up to `length` bytes from `offset` into `into`; how many, 0 at the end; -1 on a failure.
    virtual long long read(std::uint64_t offset, char* into, std::size_t length) = 0;
};

// Where frames, voice recordings, thumbnails, rendered films and render folders are kept, apart
// from any one server process: every process on every machine that shares the store sees every
// object. Keys are relative paths of [A-Za-z0-9._-] parts joined by "/" ("media/images/F.jpg",
// "render/FOLDER/frames/1.jpg"). Every write is durable and atomic: a reader sees the whole old
// object or the whole new one, never a piece; a failed write leaves what was there.
class MediaStore {
public:
    virtual ~MediaStore() = default;

    enum class Write {
        replace, // the new object takes the key's place
        create,  // only when the key is free: two writers of one new name never overwrite
    };
    // How a write ended. `taken`: the key was there and Write::create kept it.
    enum class Outcome { stored, taken, full, failed };

    virtual Outcome put(const std::string& key, std::string_view data, Write mode, std::string& error) = 0;
    // Stores a file of this machine (a rendered film), read in pieces, never whole in memory.
    virtual Outcome putFile(const std::string& key, const std::string& localPath, Write mode,
                            std::string& error) = 0;
    // Null when the object is missing or cannot be read.
    virtual std::unique_ptr<MediaReader> open(const std::string& key) = 0;
    virtual std::optional<std::uint64_t> size(const std::string& key) = 0;
    bool exists(const std::string& key) { return size(key).has_value(); }
    // Removes the object; true when it is gone (also when it was never there).
    virtual bool remove(const std::string& key) = 0;
    // Removes every object whose key begins with `prefix` (which ends in "/"); gives how many.
    virtual int removeAll(const std::string& prefix) = 0;
    // The names directly under `prefix` (which ends in "/"): objects and deeper folders alike.
    virtual std::vector<std::string> list(const std::string& prefix) = 0;
    // False when an object of `bytes` would leave less than `minFreeMegabytes` free where the
    // store keeps it; a store that cannot tell says true and lets the write fail.
    virtual bool hasRoom(std::uint64_t bytes, std::uint64_t minFreeMegabytes) = 0;
    // The object as a plain file of this machine, for a program that reads files (ffmpeg);
    // empty when the store keeps none (then fetch() copies it into a working file).
    virtual std::optional<std::string> localPath(const std::string& key) const = 0;
    // Removes what writes under `prefix` (which ends in "/") left when their process died, older
    // than `seconds`; gives how many. A store whose writes leave nothing says 0.
    virtual int removeAbandoned(const std::string& prefix, std::int64_t seconds) {
        (void)prefix;
        (void)seconds;
        return 0;
    }
    // What the store is, for the operator's log ("folder /srv/vidora", "database").
    virtual std::string describe() const = 0;

    // The whole object, for small ones (a frame, a stamp); empty when it is missing.
    std::optional<std::string> read(const std::string& key);
    // Copies the object to a file of this machine, written whole or not at all.
    bool fetch(const std::string& key, const std::string& localPath, std::string& error);
    // A write under a fresh random name ending in `extension` (".jpg") beside `folder`
    // ("media/images/"): the name, or empty with `error` (and `full` set when there is no room).
    std::string putNew(const std::string& folder, const std::string& extension, std::string_view data,
                       std::string& error, bool* full = nullptr);

    static bool isKey(std::string_view key);
    static bool isPrefix(std::string_view prefix);
    static constexpr std::size_t kPieceBytes = 256 * 1024;

protected:
    // What a backend's write takes its bytes from, a piece a call: false when there are no more
    // (and, for a file, `readError` set when reading failed).
    // All of `data`, as one piece.
    struct WholeSource {
        std::string_view data;
        bool given = false;
        bool operator()(std::string_view& piece, int&) {
            if (given) return false;
            given = true;
            piece = data;
            return true;
        }
    };
    // A file of this machine in whole pieces of kPieceBytes (the last one shorter), so that a
    // piece's number gives its offset.
    class FileSource {
    public:
        FileSource(const std::string& path, std::string& error);
        ~FileSource();
        FileSource(const FileSource&) = delete;
        FileSource& operator=(const FileSource&) = delete;
        bool opened() const { return fd_ >= 0; }
        bool operator()(std::string_view& piece, int& readError);

    private:
        int fd_;
        std::string buffer_;
    };
};
