/*
 * Two std::maps answer lookups in each direction. insert adds the pair to both maps, but emplace
 * leaves an existing key's value in place, so the first insert for a key wins. The queries copy
 * out the stored value and return false, with outputs untouched, on a miss; clear empties both
 * maps.
 */
#include "ovrededup/filelist/fs_data_cache.h"

void FsDataCache::insert(int64_t fsId, uint64_t device, const std::string& fsUuid)
{
    FsData data{device, fsUuid};
    byData_.emplace(data, fsId);
    byId_.emplace(fsId, data);
}

bool FsDataCache::queryFsId(uint64_t device, const std::string& fsUuid, int64_t& fsId) const
{
    auto it = byData_.find(FsData{device, fsUuid});
    if (it == byData_.end()) {
        return false;
    }
    fsId = it->second;
    return true;
}

bool FsDataCache::queryDevFsUuid(int64_t fsId, uint64_t& device, std::string& fsUuid) const
{
    auto it = byId_.find(fsId);
    if (it == byId_.end()) {
        return false;
    }
    device = it->second.device;
    fsUuid = it->second.fsUuid;
    return true;
}

bool FsDataCache::isFsIdExist(int64_t fsId) const
{
    return byId_.count(fsId) != 0;
}

bool FsDataCache::isDevFsUuidExist(uint64_t device, const std::string& fsUuid) const
{
    return byData_.count(FsData{device, fsUuid}) != 0;
}

void FsDataCache::clear()
{
    byData_.clear();
    byId_.clear();
}
