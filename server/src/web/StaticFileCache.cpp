#include "StaticFileCache.h"

#include "TextCompression.h"
#include "WebReplies.h"

#include <sys/stat.h>

namespace {
std::shared_ptr<const std::string> smaller(std::string made, const std::string& than) {
    if (made.empty() || made.size() >= than.size()) return nullptr;
    return std::make_shared<const std::string>(std::move(made));
}
} // namespace

std::optional<StaticFileCache::File> StaticFileCache::get(const std::string& path, bool compress) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    auto same = [&](const Kept& kept) {
        return kept.size == info.st_size && kept.changed.tv_sec == info.st_mtim.tv_sec &&
               kept.changed.tv_nsec == info.st_mtim.tv_nsec;
    };
    {
        std::lock_guard lock(mutex_);
        auto found = kept_.find(path);
        if (found != kept_.end() && same(found->second)) return found->second.file;
    }
    // Made outside the lock: two first requests may both make it, none waits behind the other.
    std::string body;
    if (!WebReplies::readFile(path, body)) return std::nullopt;
    Kept made;
    made.changed = info.st_mtim;
    made.size = info.st_size;
    if (compress && body.size() >= TextCompression::kMinBytes) {
        made.file.gzip = smaller(TextCompression::gzip(body, 9), body);
        made.file.brotli = smaller(TextCompression::brotli(body), body);
    }
    made.file.identity = std::make_shared<const std::string>(std::move(body));
    // A file changed while it was read is read again at the next request.
    if (static_cast<long long>(made.file.identity->size()) != made.size) return made.file;
    std::lock_guard lock(mutex_);
    kept_[path] = made;
    return made.file;
}
