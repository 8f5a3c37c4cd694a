#pragma once
// Reading a cloud image kept on a local disk: there every image file is stored
// as {name}.{sequence id}, one file possibly under several ids, and only ids up
// to the writer's committed one count. SequenceIdMapCache turns a plain path
// into the newest committed file's name by listing the path's folder, keeping
// the listings of the 8 folders used last.

#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "ovrededup/core/img_open_manager.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

// File name without suffix -> highest sequence id not above the committed one.
using SeqIdFolderMap = std::map<std::string, int>;

class SeqIdLRUCache {
public:
    explicit SeqIdLRUCache(int capacity) : capacity_(capacity) {}

    // The folder's listing, made the most recently used; null when not held.
    std::shared_ptr<SeqIdFolderMap> get(const std::string& folder);
    // Appends at the most recently used end, dropping the least recently used
    // entry when full. An older entry of the same folder is not looked for.
    void put(const std::string& folder, std::shared_ptr<SeqIdFolderMap> map);

private:
    std::list<std::pair<std::string, std::shared_ptr<SeqIdFolderMap>>> entries_;  // LRU first
    int capacity_;
    int count_ = 0;
};

class SequenceIdMapCache {
public:
    // Taken as given: a committed id of 0 or below makes every lookup fail.
    explicit SequenceIdMapCache(int committedSeqId);

    // The SeqIdQueryFunc contract: the sequence id (realPath = {path}.{id}), or
    // -1 with notExist true when no committed generation exists (or the folder
    // is missing) and notExist untouched when the lookup itself failed.
    int getFileSeqID(const std::string& path, std::string& realPath, bool& notExist);

private:
    int committedSeqId_;
    SeqIdLRUCache cache_;
};

// The lookup every reader of one locally kept cloud target takes: a fresh
// cache at the target's committed sequence id, owned by the function itself
// so that each copy handed down to a reader stays valid.
SeqIdQueryFunc makeLocalSeqIdQuery(const std::string& repoPath, const std::string& targetId);

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
