#pragma once
// The file systems a file-list database names, resolved once per open: two
// maps kept in step, (device, uuid) -> fs id and fs id -> (device, uuid).

#include <cstdint>
#include <map>
#include <string>

class FsDataCache {
public:
    struct FsData {
        uint64_t device = 0;
        std::string fsUuid;

        bool operator<(const FsData& other) const
        {
            return device != other.device ? device < other.device : fsUuid < other.fsUuid;
        }
    };

    // Adds to each map only where its key is new; known entries stay.
    void insert(int64_t fsId, uint64_t device, const std::string& fsUuid);
    // False, outputs untouched, when the key is absent.
    bool queryFsId(uint64_t device, const std::string& fsUuid, int64_t& fsId) const;
    bool queryDevFsUuid(int64_t fsId, uint64_t& device, std::string& fsUuid) const;
    bool isFsIdExist(int64_t fsId) const;
    bool isDevFsUuidExist(uint64_t device, const std::string& fsUuid) const;
    void clear();

private:
    std::map<FsData, int64_t> byData_;
    std::map<int64_t, FsData> byId_;
};
