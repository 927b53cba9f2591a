/*
 * Replaces a file in one step by filling a randomly named sibling and renaming it over the target.
 * The rename comes after the data is synced, so the target's name does not point at unsynced
 * content.
 */
#include "AtomicFile.h"

#include "Secrets.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool AtomicFile::write(const std::string& path, std::string_view data, std::string& error) {
    // The temporary name extends the target's own path, which keeps both in one folder, as rename
    // cannot cross filesystems.
    std::string temporary = path + ".part-" + Secrets::randomHex(6);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
    if (fd < 0) {
        error = std::string("cannot create file: ") + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < data.size()) {
        // A write may take fewer bytes than asked, so the loop continues from what was accepted.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::string("cannot write file: ") + std::strerror(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = std::string("cannot sync file: ") + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::string("cannot rename file: ") + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    std::string folder =
        path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    // The new file is already in place here, so a folder that cannot be opened or synced does not
    // turn the result into a failure.
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
