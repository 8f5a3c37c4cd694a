#pragma once
// What a restore session works on (RestoreContext), what it restores where and
// how it treats what exists (RestoreParameter), and, for a cloud repository,
// everything the cloud road needs (cloud_restore_util). Plain values filled by
// the image file manager; the session keeps its own copy of the context.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backup/task.h"
#include "backup/transfer_agent.h"
#include "ovrededup/cloud/cloud_context.h"
#include "ovrededup/cloud/restore_cache.h"
#include "ovrededup/cloud/restore_scheduler.h"
#include "ovrededup/core/img_local_db_info.h"
#include "ovrededup/core/restore_key.h"
#include "ovrededup/image/relink.h"
#include "ovrededup/protocol/progress_helper.h"
#include "ovrededup/protocol/protocol_cloud_downloader.h"
#include "ovrededup/protocol/restore_paths.h"
#include "ovrededup/restore/client_restore.h"
#include "ovrededup/session/img_repo_info.h"

namespace Protocol {

struct RestoreContext {
    enum RepoType : int32_t { REPO_LOCAL = 0, REPO_CLOUD = 1 };

    OVRE::Backup::Task task;
    // Must be above 0 when a session starts.
    int32_t versionId = -1;
    // Shared, never cloned; may be empty.
    std::shared_ptr<ProgressHelper> progress;
    ImgRepoInfo repoInfo;
    // The repository's options as compact JSON, for the cloud road.
    std::string repoJson;
    // Empty when the task's data is not encrypted.
    RestoreKey restoreKey;
    // Empty for a local repository.
    std::shared_ptr<OVRE::Backup::TransferAgent> transferAgent;
    int32_t repoType = REPO_LOCAL;
    // The download worker of a cloud restore; empty: the vantry beside this
    // program (tests name another).
    std::string workerProgram;
    // The same list as the parameter's.
    std::vector<RestorePathInfo> paths;
};

struct RestoreParameter {
    // Recreate an entry's missing parent folders first, outermost first.
    bool parentCreate = true;
    // Then give them their stored metadata.
    bool parentMeta = true;
    IMG_OVERWRITE_OPT overwrite = IMG_OVERWRITE_SKIP;
    // Restore stored metadata; without it only the times.
    bool metaData = true;
    bool recursive = true;
    // Drop an item whose data turns out inconsistent instead of committing it.
    bool skipInconFile = true;
    // Tolerated failures mark one entry failed and the restore partial.
    bool enablePartial = false;
    std::vector<RestorePathInfo> paths;
};

// One item of a file-index request: a path of a share, alone or with its subtree.
struct CloudDownloadFileIndexInfo {
    bool isTraverse = false;
    IMG_LOCAL_DB_INFO db;
    std::string path;
};

// One download item: a bucket id in decimal, or a target-relative file path.
struct CloudDownloadFileInfo {
    bool isBucket = false;
    std::string name;
};

struct cloud_restore_util {
    // The worker's state bits, workerFlags.
    static constexpr int32_t WORKER_END_SENT = 0x01;
    static constexpr int32_t WORKER_END_ANSWERED = 0x02;
    static constexpr int32_t WORKER_TERMINATED = 0x04;
    static constexpr int32_t WORKER_BEGUN = 0x08;
    static constexpr int32_t WORKER_CONNECTED = 0x10;
    static constexpr int32_t WORKER_DOWNLOADING = 0x20;

    OVRE::Dedup::Cloud::RestoreScheduler::RestoreSchedulerWriter scheduler;
    OVRE::Dedup::Cloud::CLOUD_CONTEXT cloudCtx;
    OVRE::Dedup::Cloud::Relink::Relink relink;
    OVRE::Dedup::Cloud::Utils::PathRestoreCache restoreCache;
    ProtocolCloudDownloader downloader;
    // The share whose entries the schedule executes now.
    IMG_LOCAL_DB_INFO curDb;
    // The task has no id of its own: file indexes come through the worker.
    bool restoreFromOther = false;
    // Whether the entry being restored was skipped; reset when the schedule starts.
    bool lastSkipped = false;
    std::string firstPath;
    // The reader control id's uuid; names the restore cache.
    std::string uuid;
    // The private folder of the worker's parameter file.
    std::string paramFolder;
    // The worker's local status folder, from its begin answer.
    std::string localStatusPath;
    // The reader's control folder in the cloud cache, where the schedules and
    // the folder metadata of this restore lie; it goes when the worker ends.
    std::string controlFolder;
    int32_t workerPid = -1;
    int32_t workerFlags = 0;
};

}  // namespace Protocol
