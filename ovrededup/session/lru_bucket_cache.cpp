/*
 * Keeps ids in a list ordered newest first, indexed by a map from id to list position. insert
 * pushes ids to the front, and clean trims the back until count_ fits capacity_.
 */
#include "ovrededup/session/lru_bucket_cache.h"

namespace Protocol {

std::set<int32_t> LRUCache::insert(const std::set<int32_t>& ids)
{
    for (int32_t id : ids) {
        // Re-inserting an id that is already held drops its old position first, so count_ stays
        // exact.
        erase(id);
        recency_.push_front(id);
        index_[id] = recency_.begin();
        ++count_;
    }
    return clean();
}

std::set<int32_t> LRUCache::clean()
{
    std::set<int32_t> evicted;
    while (count_ > capacity_ && !recency_.empty()) {
        const int32_t id = recency_.back();
        evicted.insert(id);
        index_.erase(id);
        recency_.pop_back();
        --count_;
    }
    return evicted;
}

void LRUCache::erase(int32_t id)
{
    auto it = index_.find(id);
    if (it == index_.end()) {
        return;
    }
    recency_.erase(it->second);
    index_.erase(it);
    --count_;
}

}  // namespace Protocol
