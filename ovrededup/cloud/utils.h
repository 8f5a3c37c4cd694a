#pragma once
// Small services shared by the units of the cloud image cache: the context
// checks, the mapping between the local cache image (<repo>/<target id>) and
// remote object names (<target id>/<relative path>, without the sequence-id
// suffix), parent folders inside a local folder, removal of bucket pairs and
// single files, the readers of one-line and JSON control files, and a few
// predicates. Results are Result values unless said otherwise.

#include <json/json.h>

#include <string>

#include "backup/repository.h"
#include "backup/task.h"
#include "ovrededup/cloud/cloud_context.h"
#include "ovrededup/cloud/result.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {
namespace Utils {

struct PATH_CONTEXT {
    std::string repoPath;
    std::string targetId;
    int32_t debugLevel = -1;
};

// Agent set and valid; repo path, target id and target name not empty.
bool checkCloudCtx(const CLOUD_CONTEXT& ctx);
// A valid target path and a target name.
bool checkLocalCtx(const LOCAL_CONTEXT& ctx);

class Path {
public:
    static PATH_CONTEXT ToPathContext(const CLOUD_CONTEXT& ctx);
    static PATH_CONTEXT ToPathContext(const LOCAL_CONTEXT& ctx);

    // Takes the fields as they are: callers check their context first.
    bool init(const PATH_CONTEXT& ctx);

    std::string getTargetId() const { return targetId_; }
    // <repo>/<target id>[/<rel>]; empty before init or for a bad target path.
    std::string getLocalPath(const std::string& rel) const;
    // <target id>[/<rel>]; empty before init.
    std::string getCloudPath(const std::string& rel) const;
    // A local path below the local cache image: its remote name and its
    // target-relative path.
    bool getCloudPath(const std::string& localPath, std::string& cloudPath, std::string& rel) const;
    // A file of the cache image named as the cloud's target holds it, by its
    // remote name: the target's damage or loss is never the user's cache. A
    // bucket file of a restore cache is named as the pool's. Any text not
    // below the cache image comes back as it is.
    std::string nameInCloud(const std::string& localPath) const;
    // The target-relative path of a remote name that begins with the target id
    // (works before init, with an empty target id).
    bool getTrgRelativePath(const std::string& cloudPath, std::string& rel) const;
    // <repo>/<target id>/Control[/<name>] and its remote name.
    std::string getLocalControlPath(const std::string& name) const;
    std::string getCloudControlPath(const std::string& name) const;

private:
    std::string repoPath_;
    std::string targetId_;
    int32_t debugLevel_ = -1;  // kept, not consulted
    bool inited_ = false;
};

struct ParamRemoveBucket {
    int32_t bucketId = 0;
    int32_t debugLevel = -1;
    // The folder the bucket files lie under; empty: the target's own Pool.
    std::string restorePath;
    std::string repoPath;
    std::string targetId;
};

// Creates each missing folder (mode 0750) between `base` and the folder that
// will hold `path`, which must lie below `base`.
Result prepareLocalParentDir(const std::string& base, const std::string& path);
// unlink; a missing file is success.
Result removeSingleFile(const std::string& path);
// The bucket's ".bucket" and ".index" files; missing ones are success.
Result removeBucketPair(const ParamRemoveBucket& param);
// The bucket's path (Pool/<a>/<b>/<c>, or the same levels below restorePath)
// with `suffix`.
bool toLocalBucketPath(const std::string& repoPath, const std::string& targetId, int bucketId,
                       const std::string& suffix, const std::string& restorePath, std::string& out);

// The first line as read, line end included; an empty file gives "".
Result readFile(const std::string& path, std::string& line);
Result readJson(const std::string& path, Json::Value& value);

// Not empty, ASCII digits only.
bool isNumber(const std::string& text);
bool IsTailMatch(const std::string& text, const std::string& tail);
// 0 neither, 1 only second, 2 only first, 3 both.
int getSyncStatus(bool first, bool second);
Result checkTimeout(long start, long now, long limit, bool& expired);

struct SigAction {
    static bool isCanceled() { return false; }
};

bool loadTaskRepo(int taskId, OVRE::Backup::Task& task, OVRE::Backup::Repository& repo);
// Repo path, target id and target name from a keep-alive option map.
bool setLocalCtx(const std::string& json, int debugLevel, LOCAL_CONTEXT& ctx);

}  // namespace Utils
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
