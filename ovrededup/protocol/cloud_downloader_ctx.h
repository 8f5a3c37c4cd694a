#pragma once
// The download worker's start parameters as the desktop program writes them
// and the worker reads them: one line of compact JSON in a parameter file.
//
//   key              JSON type  meaning
//   "task_json"      string     the task's options; not empty
//   "repo_json"      string     the repository's options; not empty
//   "repo_path"      string     the local cache image's repository folder
//   "restore_cache"  string     this restore's cache folder
//   "uuid"           string     the reader control id's uuid
//   "task_id"        integer    >= 1 load the task from the configuration
//   "version_id"     integer    the version restored
//   "sock_control"   integer    the inherited socket's descriptor
//   "is_write_prog"  boolean    kept, unused

#include <json/json.h>

#include <cstdint>
#include <string>

namespace Protocol {

struct CLOUD_DOWNLOADER_CTX {
    std::string taskJson;
    std::string repoJson;
    std::string repoPath;
    std::string restoreCache;
    std::string uuid;
    int32_t taskId = -1;
    int32_t versionId = -1;
    int32_t controlSocket = -1;
    bool writeProgress = false;

    // The keys in table order; the first missing or ill-typed one ends the
    // reading with false and a line naming it.
    bool loadFromJson(const Json::Value& params);
    // The nine keys in table order; always true.
    bool toJson(Json::Value& out) const;
};

// The fixed line naming a parameter that is missing or of another type.
void LogBadJsonKey(const char* file, int line, const char* key);

}  // namespace Protocol
