/*
 * Holds at most one page body per account, handed out as a shared pointer, so a body dropped here
 * lives on for whoever still holds it.
 */
#include "ListPageCache.h"

std::shared_ptr<const CompressedText> ListPageCache::find(std::int64_t account, std::int64_t version,
                                                          const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto found = kept_.find(account);
    if (found == kept_.end() || found->second.version != version || found->second.name != name)
        return nullptr;
    return found->second.body;
}

void ListPageCache::keep(std::int64_t account, std::int64_t version, const std::string& name,
                         std::shared_ptr<const CompressedText> made) {
    // Turned away before anything is dropped, so the account's earlier entry stays.
    if (made->text.size() > budget_) return;
    std::lock_guard lock(mutex_);
    auto found = kept_.find(account);
    if (found != kept_.end()) {
        if (found->second.version > version) return;
        used_ -= found->second.body->text.size();
        kept_.erase(found);
    }
    // Drops whatever the map lists first, not the oldest: with budget 100, 90 used and 20 to add,
    // until 80 or less is used.
    while (used_ + made->text.size() > budget_ && !kept_.empty()) {
        used_ -= kept_.begin()->second.body->text.size();
        kept_.erase(kept_.begin());
    }
    used_ += made->text.size();
    kept_.emplace(account, Kept{version, name, std::move(made)});
}
