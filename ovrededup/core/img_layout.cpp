/*
 * Builds the relative and absolute paths of a backup target's files. These cover the configuration
 * databases and version files, the pool with its file pool, buckets and chunk index, the control
 * keys, and the per-share version-list databases. The forms without a repository give paths inside
 * a target. The forms taking a repository and target prefix them with both after checking the pair
 * with isTargetPathValid. Every invalid input is logged and yields the empty string. Pool files
 * and index parts are spread over numbered layer folders derived from their ids, and
 * ParseVersionListDbPath reverses the version-list naming.
 */
#include "ovrededup/core/img_layout.h"

#include <climits>
#include <vector>

#include "backup/target_path.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"

using OVRE::Backup::Path::join;

namespace {

const char kTargetInfoDb[] = "target_info.db";
const char kVersionInfoDb[] = "version_info.db";
const char kTargetVerJson[] = "target_ver.json";
const char kIndexVerJson[] = "index_ver.json";
const char kRecoverInfo[] = "target_recover.info";
const char kMirrorLog[] = "must.mirror_log";
const char kLinkKey[] = "link_key";
const char kUniqueKey[] = "unique_key";
const char kVkeyDb[] = "vkey.db";
const char kRepoInfoDb[] = "repository_info.db";
const char kAppConfig[] = "@AppConfig";
const char kAppSharePrefix[] = "@AppShare_";
const char kChunkIndexName[] = "chunk_index";
const char kFilePool[] = "file_pool";
const char kFilePoolTmp[] = "file_pool_tmp";
const char kPoolFileSuffix[] = ".file";
// Index parts 0 to 4095 sit in the given folder itself; each further block of 4096 ids gets its
// own layer path.
const long long kPartsPerFolder = 4096;  // index parts directly in a folder
// Each layer uses 10 bits of the group number.
const int kLayerBits = 10;               // each layer folder holds 1024 names

// The layer folders of a pool file or an index part, outermost first.
std::vector<std::string> layerFolders(long long group)
{
    // Example: group 5000 gives 5000 & 1023 = 904, then 5000 >> 10 = 4, so the layers read "4"
    // then "904". Group 0 gives no layers at all.
    std::vector<std::string> layers;
    for (long long g = group; g != 0; g >>= kLayerBits) {
        layers.push_back(std::to_string(g & ((1LL << kLayerBits) - 1)));
    }
    // The layers are collected innermost first, hence the reversal.
    return std::vector<std::string>(layers.rbegin(), layers.rend());
}

bool pairValid(const std::string& repo, const std::string& target)
{
    if (!OVRE::Backup::isTargetPathValid(repo, target)) {
        IMGERR(0, "Invalid input %s:%s", repo.c_str(), target.c_str());
        return false;
    }
    return true;
}

// A share-folder name is one path component or nothing.
bool shareSafe(const std::string& share)
{
    // The NUL test matters because a std::string can hold '\0', which would cut the path short
    // once it is used as a C string. An empty name passes this check.
    return share != "." && share != ".." && share.find('/') == std::string::npos &&
           share.find('\0') == std::string::npos;
}

std::string shareFolder(const std::string& share)
{
    return join(STR_CONFIG_FOLDER_NAME, STR_VERSION_SHARE_FOLDER_NAME, share);
}

std::string listDbName(int id)
{
    // Example: id 12 gives "12" followed by the version-list postfix.
    return IntToStr(id) + STR_VERSION_LIST_DB_POSTFIX;
}

}  // namespace

std::string RepoConfPath()
{
    return STR_CONFIG_FOLDER_NAME;
}

std::string RepoPoolPath()
{
    return STR_POOL_FOLDER_NAME;
}

std::string TargetIndexVerPath()
{
    return join(STR_CONFIG_FOLDER_NAME, kIndexVerJson);
}

std::string VersionInfoDbPath()
{
    return join(STR_CONFIG_FOLDER_NAME, kVersionInfoDb);
}

std::string VkeyDbPath()
{
    return join(STR_POOL_FOLDER_NAME, kVkeyDb);
}

std::string VersionShareFolderPath(const std::string& share)
{
    if (!shareSafe(share)) {
        IMGERR(0, "Invalid input %s", share.c_str());
        return std::string();
    }
    return shareFolder(share);
}

std::string VersionListDbPath(const std::string& share, int id)
{
    if (!shareSafe(share)) {
        IMGERR(0, "Invalid input %s:%d", share.c_str(), id);
        return std::string();
    }
    return join(shareFolder(share), listDbName(id));
}

std::string VersionCompleteDbPath(const std::string& share)
{
    if (!shareSafe(share)) {
        IMGERR(0, "Invalid input %s", share.c_str());
        return std::string();
    }
    return join(shareFolder(share), STR_VERSION_COMPLETE_LIST_DB_NAME);
}

std::string VirtualFileIndexPath()
{
    return join(RepoConfPath(), STR_VIRTUAL_FILE_INDEX_NAME);
}

std::string FileChunkIndexName(int id)
{
    return STR_FILE_CHUNK_INDEX_NAME + std::to_string(id) + STR_FILE_CHUNK_INDEX_NAME_EXTENSION;
}

std::string FileChunkIndexPath(int id)
{
    return join(RepoConfPath(), FileChunkIndexName(id));
}

std::string ChunkIndexPath()
{
    return join(RepoPoolPath(), kChunkIndexName);
}

std::string TargetFilePoolPath(bool tmp)
{
    return join(RepoPoolPath(), tmp ? kFilePoolTmp : kFilePool);
}

std::string BucketLevelsPath(int bucketId)
{
    // Negative ids are refused; the three levels together cover all 31 value bits of a
    // non-negative int.
    if (bucketId < 0) {
        IMGERR(0, "Error: invalid input %d", bucketId);
        return std::string();
    }
    // Bits 21 to 30, 11 to 20 and 0 to 10 make the three levels. For example, bucket 3000000 gives
    // 1, 440 and 1728.
    return join(std::to_string((bucketId >> 21) & 1023), std::to_string((bucketId >> 11) & 1023),
                std::to_string(bucketId & 2047));
}

std::string BucketRelPath(int bucketId)
{
    const std::string levels = BucketLevelsPath(bucketId);
    // An invalid id stays empty instead of becoming the pool folder itself.
    return levels.empty() ? levels : join(RepoPoolPath(), levels);
}

std::string PoolFileRelPath(long long fileId)
{
    if (fileId < 0) {
        IMGERR(0, "Error: invalid file id %lld", fileId);
        return std::string();
    }
    std::vector<std::string> parts{TargetFilePoolPath(false)};
    // fileId >> 12 groups files by 4096, the same block size as kPartsPerFolder. File 5000 has
    // group 1 and lands under folder "1" as "5000.file", while files 0 to 4095 sit in file_pool
    // directly.
    const std::vector<std::string> layers = layerFolders(fileId >> 12);
    parts.insert(parts.end(), layers.begin(), layers.end());
    parts.push_back(std::to_string(fileId) + kPoolFileSuffix);
    return join(parts);
}

std::string SubIndexPath(const std::string& folder, long long id)
{
    if (id < 0 || folder.empty()) {
        IMGERR(0, "Error: invalid input");
        return std::string();
    }
    std::vector<std::string> parts{folder};
    // Example: id 10000 gives group 2, so the part is the folder, then "2", then "10000" with the
    // sub-index tail.
    const std::vector<std::string> layers = layerFolders(id / kPartsPerFolder);
    parts.insert(parts.end(), layers.begin(), layers.end());
    parts.push_back(std::to_string(id) + STR_SUB_INDEX_TAIL);
    return join(parts);
}

std::string RepoTargetPath(const std::string& repo, const std::string& target)
{
    if (!pairValid(repo, target)) {
        return std::string();
    }
    return join(repo, target);
}

std::string RepoConfPath(const std::string& repo, const std::string& target)
{
    if (!pairValid(repo, target)) {
        return std::string();
    }
    return join(repo, target, STR_CONFIG_FOLDER_NAME);
}

std::string RepoPoolPath(const std::string& repo, const std::string& target)
{
    if (!pairValid(repo, target)) {
        return std::string();
    }
    return join(repo, target, STR_POOL_FOLDER_NAME);
}

std::string RepoControlPath(const std::string& repo, const std::string& target)
{
    if (!pairValid(repo, target)) {
        return std::string();
    }
    return join(repo, target, STR_CONTROL_FOLDER_NAME);
}

std::string TargetInfoDbPath(const std::string& repo, const std::string& target)
{
    if (!pairValid(repo, target)) {
        return std::string();
    }
    return join(repo, target, STR_CONFIG_FOLDER_NAME, kTargetInfoDb);
}

// The fixed name alone would be a path relative to wherever the process runs:
// an invalid pair gives the empty string instead.
std::string TargetDbVerPath(const std::string& repo, const std::string& target)
{
    // Going through RepoConfPath checks the pair once and logs there if it is invalid.
    std::string conf = RepoConfPath(repo, target);
    return conf.empty() ? std::string() : join(conf, kTargetVerJson);
}

std::string TargetIndexVerPath(const std::string& repo, const std::string& target)
{
    if (!pairValid(repo, target)) {
        return std::string();
    }
    // The part inside the target comes from the no-argument form, so both forms always name the
    // same file.
    return join(repo, target, TargetIndexVerPath());
}

std::string TargetRecoverInfoPath(const std::string& repo, const std::string& target)
{
    std::string conf = RepoConfPath(repo, target);
    return conf.empty() ? std::string() : join(conf, kRecoverInfo);
}

std::string MustUploadMirrorLogPath(const std::string& repo, const std::string& target)
{
    // Empty names are refused here, before the pair check in RepoConfPath runs.
    if (repo.empty() || target.empty()) {
        IMGERR(0, "Invalid input %s:%s", repo.c_str(), target.c_str());
        return std::string();
    }
    std::string conf = RepoConfPath(repo, target);
    return conf.empty() ? std::string() : join(conf, kMirrorLog);
}

std::string TargetLinkKeyPath(const std::string& repo, const std::string& target)
{
    if (repo.empty() || target.empty()) {
        IMGERR(0, "Invalid input %s:%s", repo.c_str(), target.c_str());
        return std::string();
    }
    std::string control = RepoControlPath(repo, target);
    return control.empty() ? std::string() : join(control, kLinkKey);
}

std::string TargetUniKeyPath(const std::string& repo, const std::string& target)
{
    if (repo.empty() || target.empty()) {
        IMGERR(0, "Invalid input %s:%s", repo.c_str(), target.c_str());
        return std::string();
    }
    std::string control = RepoControlPath(repo, target);
    return control.empty() ? std::string() : join(control, kUniqueKey);
}

std::string VersionInfoDbPath(const std::string& repo, const std::string& target)
{
    if (!pairValid(repo, target)) {
        return std::string();
    }
    // The no-argument form supplies the part inside the target, keeping both forms in step.
    return join(repo, target, VersionInfoDbPath());
}

std::string VkeyDbPath(const std::string& repo, const std::string& target)
{
    if (!pairValid(repo, target)) {
        return std::string();
    }
    return join(repo, target, VkeyDbPath());
}

std::string VersionShareFolderPath(const std::string& repo, const std::string& target,
                                   const std::string& share)
{
    if (!OVRE::Backup::isTargetPathValid(repo, target) || !shareSafe(share)) {
        IMGERR(0, "Invalid input %s:%s:%s", repo.c_str(), target.c_str(), share.c_str());
        return std::string();
    }
    return join(repo, target, shareFolder(share));
}

// Example: repository r, target t, share s and id 3 give r, t, the share folder for s, then "3"
// with the version-list postfix.
std::string VersionListDbPath(const std::string& repo, const std::string& target,
                              const std::string& share, int id)
{
    // Unlike the repository-less form, this one also refuses an empty share and an id of 0 or
    // below.
    if (id <= 0 || !OVRE::Backup::isTargetPathValid(repo, target) || share.empty() || !shareSafe(share)) {
        IMGERR(0, "Invalid input %s:%s:%s:%d", repo.c_str(), target.c_str(), share.c_str(), id);
        return std::string();
    }
    return join(repo, target, shareFolder(share), listDbName(id));
}

std::string VersionCompleteDbPath(const std::string& repo, const std::string& target,
                                  const std::string& share)
{
    // An empty repository or share is refused here, on top of the pair and share checks.
    if (repo.empty() || share.empty() || !OVRE::Backup::isTargetPathValid(repo, target) ||
        !shareSafe(share)) {
        IMGERR(0, "Invalid input %s:%s:%s", repo.c_str(), target.c_str(), share.c_str());
        return std::string();
    }
    return join(repo, target, shareFolder(share), STR_VERSION_COMPLETE_LIST_DB_NAME);
}

std::string RepoInfoDbPath(const std::string& repo)
{
    if (repo.empty()) {
        IMGERR(0, "Invalid input %s", repo.c_str());
        return std::string();
    }
    return join(repo, kRepoInfoDb);
}

// Example: a path ending in "Share1/" followed by "12" and the version-list postfix gives id 12
// and share "Share1".
int ParseVersionListDbPath(const std::string& path, std::string& share, int& id)
{
    std::string name = OVRE::Backup::Path::basename(path);
    // A name without the version-list postfix is not a version list.
    if (StrTailCmp(name.c_str(), STR_VERSION_LIST_DB_POSTFIX.c_str()) != 0) {
        return -1;
    }
    std::string stem = name.substr(0, name.size() - STR_VERSION_LIST_DB_POSTFIX.size());
    // The stem must start with a digit, so an empty stem, a sign or a letter is refused before
    // conversion.
    if (stem.empty() || stem[0] < '0' || stem[0] > '9') {
        return -1;
    }
    long long value = StrToInt64(stem);
    // Values above INT_MAX are refused before the cast to int below.
    if (value > INT_MAX) {
        return -1;  // not a version this system can name
    }
    std::string folder = OVRE::Backup::Path::dirname(path);
    PathStrip(folder);
    // id and share are written only on success, so a -1 return leaves them as they were.
    id = static_cast<int>(value);
    share = OVRE::Backup::Path::basename(folder);
    return 0;
}

bool getLocalDBShareName(const IMG_LOCAL_DB_INFO& db, std::string& out)
{
    // Only TYPE_UNKNOWN and TYPE_OTHER are logged; any other unlisted value fails silently.
    switch (db.type) {
    case IMG_LOCAL_DB_INFO::TYPE_SHARE:
    case IMG_LOCAL_DB_INFO::TYPE_APP_SHARE:
        out = db.share.getName();
        return true;
    case IMG_LOCAL_DB_INFO::TYPE_APP_CONFIG:
        out = kAppConfig;
        return true;
    case IMG_LOCAL_DB_INFO::TYPE_UNKNOWN:
    case IMG_LOCAL_DB_INFO::TYPE_OTHER:
        IMGERR(0, "Error: unknown backup type %d", db.type);
        return false;
    default:
        return false;
    }
}

int getBackupTypeByShareName(const std::string& share)
{
    if (share == kAppConfig) {
        return IMG_LOCAL_DB_INFO::TYPE_APP_CONFIG;
    }
    // sizeof minus 1 drops the terminating NUL, so only the prefix's own characters are compared.
    // A name shorter than the prefix just compares unequal.
    if (share.compare(0, sizeof(kAppSharePrefix) - 1, kAppSharePrefix) == 0) {
        return IMG_LOCAL_DB_INFO::TYPE_APP_SHARE;
    }
    // Every other name, the empty one included, counts as a plain share.
    return IMG_LOCAL_DB_INFO::TYPE_SHARE;
}
