#include "ovrededup/cloud/sequence_id_mapping_generator.h"

#include <dirent.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/path/path_util.h"
#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/cloud/manage_target.h"
#include "ovrededup/cloud/sequence_id_mapping.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

namespace {

const int kFolderCapacity = 8;

struct DirCloser {
    void operator()(DIR* dir) const
    {
        if (dir) {
            closedir(dir);
        }
    }
};

// Decimal digits only; too many of them saturate, which is above any committed id.
long long seqValue(const std::string& digits)
{
    errno = 0;
    long long v = strtoll(digits.c_str(), nullptr, 10);
    return errno == ERANGE ? LLONG_MAX : v;
}

std::string seqPath(const std::string& folder, const std::string& name, int seq)
{
    return OVRE::Backup::Path::join(folder, name) + "." + std::to_string(seq);
}

}  // namespace

std::shared_ptr<SeqIdFolderMap> SeqIdLRUCache::get(const std::string& folder)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == folder) {
            entries_.splice(entries_.end(), entries_, it);
            return entries_.back().second;
        }
    }
    return nullptr;
}

void SeqIdLRUCache::put(const std::string& folder, std::shared_ptr<SeqIdFolderMap> map)
{
    if (count_ >= capacity_ && !entries_.empty()) {
        entries_.pop_front();
        --count_;
    }
    entries_.emplace_back(folder, std::move(map));
    ++count_;
}

SequenceIdMapCache::SequenceIdMapCache(int committedSeqId)
    : committedSeqId_(committedSeqId), cache_(kFolderCapacity)
{
}

int SequenceIdMapCache::getFileSeqID(const std::string& path, std::string& realPath, bool& notExist)
{
    if (committedSeqId_ <= 0 || path.empty()) {
        CLOUD_ERR("BUG: bad parameter: [%d], [%s]", committedSeqId_, path.c_str());
        return -1;
    }
    const std::string name = OVRE::Backup::Path::basename(path);
    const std::string folder = OVRE::Backup::Path::dirname(path);

    std::shared_ptr<SeqIdFolderMap> cached = cache_.get(folder);
    if (cached) {
        auto hit = cached->find(name);
        if (hit != cached->end()) {
            realPath = seqPath(folder, name, hit->second);
            return hit->second;
        }
    }

    // Not held, or held without the name: the writer may have added it since.
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        if (errno == ENOENT) {
            notExist = true;
        } else {
            CLOUD_ERR("Error: opening dir for %s failed, errno=[%m]", path.c_str());
        }
        return -1;
    }
    auto listing = std::make_shared<SeqIdFolderMap>();
    while (struct dirent* entry = readdir(dir.get())) {
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..") {
            continue;
        }
        std::string base;
        std::string seq;
        if (!SeqIDMapping::parseSeqID(entryName, base, seq)) {
            continue;
        }
        const long long value = seqValue(seq);
        if (value > committedSeqId_) {
            continue;
        }
        auto it = listing->find(base);
        if (it == listing->end()) {
            listing->emplace(base, static_cast<int>(value));
        } else if (it->second < value) {
            it->second = static_cast<int>(value);
        }
    }

    int result = -1;
    auto found = listing->find(name);
    if (found == listing->end()) {
        CLOUD_ERR("Error: failed to find seq_id for [%s]", path.c_str());
        notExist = true;
    } else {
        result = found->second;
        realPath = seqPath(folder, name, result);
        cache_.put(folder, listing);
    }
    if (closedir(dir.release()) != 0) {
        CLOUD_ERR("failed to closeDir[%s], errno=[%m]", path.c_str());
        return -1;
    }
    return result;
}

SeqIdQueryFunc makeLocalSeqIdQuery(const std::string& repoPath, const std::string& targetId)
{
    auto cache = std::make_shared<SequenceIdMapCache>(getLocalCommitedSeqId(repoPath, targetId));
    return [cache](const std::string& path, std::string& realPath, bool& notExist) {
        return cache->getFileSeqID(path, realPath, notExist);
    };
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
