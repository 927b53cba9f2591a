#include "ListPageCache.h"

std::shared_ptr<const std::string> ListPageCache::find(std::int64_t account, std::int64_t version,
                                                       const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto found = kept_.find(account);
    if (found == kept_.end() || found->second.version != version || found->second.name != name) return nullptr;
    return found->second.body;
}

void ListPageCache::keep(std::int64_t account, std::int64_t version, const std::string& name, std::string body) {
    auto made = std::make_shared<const std::string>(std::move(body));
    std::lock_guard lock(mutex_);
    auto found = kept_.find(account);
    if (found != kept_.end()) {
        if (found->second.version > version) return;
        found->second = Kept{version, name, std::move(made)};
        return;
    }
    if (capacity_ == 0) return;
    if (kept_.size() >= capacity_) kept_.erase(kept_.begin());
    kept_.emplace(account, Kept{version, name, std::move(made)});
}
