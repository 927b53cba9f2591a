/*
 * Keeps media as plain files below one root, with the key as relative path. Both put calls feed a
 * single write routine through a source that hands out pieces; it fills a dot-named working file,
 * syncs it and then links or renames it to its final name. Each method that takes a key or prefix
 * checks its form before building a path from it. Listing hides the working files, and
 * removeAbandoned clears out old ones.
 */
#include "FolderMediaStore.h"

#include "DiskSpace.h"
#include "Secrets.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
class FileReader : public MediaReader {
public:
    // The reader takes over the descriptor and closes it when destroyed. The size is the one
    // measured at opening, so bytes appended later are not served.
    FileReader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~FileReader() override { ::close(fd_); }
    std::uint64_t size() const override { return size_; }
    long long read(std::uint64_t offset, char* into, std::size_t length) override {
        // Besides answering 0 at the end, this keeps size_ - offset below from wrapping round to a
        // huge unsigned length.
        if (offset >= size_) return 0;
        while (true) {
            ssize_t n = ::pread(fd_, into, std::min<std::uint64_t>(length, size_ - offset),
                                static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }

private:
    int fd_;
    std::uint64_t size_;
};

// A used-up quota counts as full too, so callers see one outcome for both.
bool isFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

void syncFolder(const std::string& folder) {
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
} // namespace

// The path is made absolute once, so a later change of working directory does not move the store.
// Trailing slashes go because paths are built as root, slash, key; a root of "/" alone is kept.
FolderMediaStore::FolderMediaStore(std::string root) : root_(fs::absolute(root).lexically_normal().string()) {
    while (root_.size() > 1 && root_.back() == '/')
        root_.pop_back();
    std::error_code ec;
    fs::create_directories(root_, ec);
}

std::optional<std::string> FolderMediaStore::localPath(const std::string& key) const {
    if (!isKey(key)) return std::nullopt;
    return root_ + "/" + key;
}

// The source returns true with a piece to write and false when it is done; a false with readError
// set means it broke off, and the working file is then dropped. The key must pass isKey before any
// path is made.
template <class Source>
MediaStore::Outcome FolderMediaStore::write(const std::string& key, Write mode, std::string& error,
                                            Source next) {
    if (!isKey(key)) {
        error = "not a media key: " + key;
        return Outcome::failed;
    }
    const std::string path = root_ + "/" + key;
    const std::string folder = path.substr(0, path.find_last_of('/'));
    // The error is not looked at here: if the folder could not be made, creating the working file
    // in it fails and reports why.
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A working name no key can have (it begins with a dot), unique to this write.
    const std::string part = folder + "/.part-" + Secrets::randomHex(8);
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
    if (fd < 0) {
        int code = errno;
        error = std::string("cannot create file: ") + std::strerror(code);
        return isFull(code) ? Outcome::full : Outcome::failed;
    }
    // The code is passed as a value because close and unlink may change errno before the outcome
    // is chosen. This helper closes the descriptor, so it must not be used once close has been
    // called.
    auto fail = [&](const char* what, int code) {
        error = std::string(what) + std::strerror(code);
        ::close(fd);
        ::unlink(part.c_str());
        return isFull(code) ? Outcome::full : Outcome::failed;
    };
    std::string_view piece;
    int readError = 0;
    while (next(piece, readError)) {
        for (std::size_t done = 0; done < piece.size();) {
            ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A write that accepts nothing sets no errno, so it is reported as a full disk.
            if (n <= 0) return fail("cannot write file: ", n < 0 ? errno : ENOSPC);
            done += static_cast<std::size_t>(n);
        }
    }
    if (readError != 0) return fail("cannot read file: ", readError);
    if (::fsync(fd) != 0) return fail("cannot sync file: ", errno);
    if (::close(fd) != 0) {
        int code = errno;
        ::unlink(part.c_str());
        error = std::string("cannot write file: ") + std::strerror(code);
        return isFull(code) ? Outcome::full : Outcome::failed;
    }
    Outcome outcome = Outcome::stored;
    // rename would silently replace an existing file, so a new name is claimed with a hard link
    // instead. On success the file briefly has two names, and unlinking the working one leaves the
    // key; on failure the same unlink discards the data.
    if (mode == Write::create) {
        // link() fails when the name is taken, on a local disk and on NFS alike.
        if (::link(part.c_str(), path.c_str()) != 0) {
            int code = errno;
            outcome = code == EEXIST ? Outcome::taken : isFull(code) ? Outcome::full : Outcome::failed;
            error = code == EEXIST ? "the name is taken"
                                   : std::string("cannot link file: ") + std::strerror(code);
        }
        ::unlink(part.c_str());
    } else if (::rename(part.c_str(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(part.c_str());
        error = std::string("cannot rename file: ") + std::strerror(code);
        return isFull(code) ? Outcome::full : Outcome::failed;
    }
    syncFolder(folder);
    return outcome;
}

MediaStore::Outcome FolderMediaStore::put(const std::string& key, std::string_view data, Write mode,
                                          std::string& error) {
    return write(key, mode, error, WholeSource{data});
}

MediaStore::Outcome FolderMediaStore::putFile(const std::string& key, const std::string& localPath,
                                              Write mode, std::string& error) {
    // The source has already put the reason into error when it could not open the file.
    FileSource source(localPath, error);
    if (!source.opened()) return Outcome::failed;
    // The source owns a descriptor and write takes its source by value, so a lambda holding a
    // reference is passed instead of the source itself.
    return write(key, mode, error,
                 [&](std::string_view& piece, int& readError) { return source(piece, readError); });
}

std::unique_ptr<MediaReader> FolderMediaStore::open(const std::string& key) {
    if (!isKey(key)) return nullptr;
    int fd = ::open((root_ + "/" + key).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat facts {};
    // A folder can also be opened read-only, so the type is checked to refuse a key that names
    // one.
    if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileReader>(fd, static_cast<std::uint64_t>(facts.st_size));
}

std::optional<std::uint64_t> FolderMediaStore::size(const std::string& key) {
    if (!isKey(key)) return std::nullopt;
    struct stat facts {};
    if (::stat((root_ + "/" + key).c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(facts.st_size);
}

bool FolderMediaStore::remove(const std::string& key) {
    if (!isKey(key)) return false;
    // A file that is already gone counts as removed, so repeating the call is harmless.
    return ::unlink((root_ + "/" + key).c_str()) == 0 || errno == ENOENT;
}

int FolderMediaStore::removeAll(const std::string& prefix) {
    if (!isPrefix(prefix)) return 0;
    // The prefix loses its final slash: "a/b/" becomes the folder "a/b" under the root. Files are
    // counted before the removal, since nothing is left to count afterwards; the count covers
    // subfolders and working files.
    const std::string folder = root_ + "/" + prefix.substr(0, prefix.size() - 1);
    int files = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) ++files;
    fs::remove_all(folder, ec);
    return files;
}

std::vector<std::string> FolderMediaStore::list(const std::string& prefix) {
    std::vector<std::string> names;
    if (!isPrefix(prefix)) return names;
    std::error_code ec;
    // A folder that does not exist gives an empty list, not an error. Only direct entries are
    // named, without the prefix.
    for (const auto& entry : fs::directory_iterator(root_ + "/" + prefix, ec)) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') continue; // a write under way
        names.push_back(std::move(name));
    }
    return names;
}

int FolderMediaStore::removeAbandoned(const std::string& prefix, std::int64_t seconds) {
    if (!isPrefix(prefix)) return 0;
    int removed = 0;
    std::error_code ec;
    // Age is judged by the last modification, which moves on with each write, so a long upload
    // still receiving data is newer than the cutoff. Files whose time cannot be read are left
    // alone.
    const auto before = fs::file_time_type::clock::now() - std::chrono::seconds(seconds);
    for (const auto& entry : fs::directory_iterator(root_ + "/" + prefix, ec)) {
        if (entry.path().filename().string().rfind(".part-", 0) != 0) continue;
        std::error_code timeError;
        auto modified = fs::last_write_time(entry.path(), timeError);
        if (!timeError && modified < before && fs::remove(entry.path(), timeError)) ++removed;
    }
    return removed;
}

bool FolderMediaStore::hasRoom(std::uint64_t bytes, std::uint64_t minFreeMegabytes) {
    return DiskSpace::enough(root_, bytes, minFreeMegabytes);
}
