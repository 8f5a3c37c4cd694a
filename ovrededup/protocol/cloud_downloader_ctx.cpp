/*
 * Reads and writes the download worker's start parameters between a JSON object and
 * CLOUD_DOWNLOADER_CTX. loadFromJson first checks that it has an object, then reads each key
 * through readString or readInt, and stops at the first key that is missing or has another type.
 * Each such stop logs the key through LogBadJsonKey. toJson writes the same nine keys back.
 */
#include "ovrededup/protocol/cloud_downloader_ctx.h"

#include <unistd.h>

#include "base/filelog.h"
#include "base/json_util.h"
#include "base/logging.h"

namespace Protocol {

namespace {

// Fills `out` only when the key exists and holds a string; on failure `out` keeps its old value.
// `line` is the caller's line, so the log shows where the key was asked for.
bool readString(const Json::Value& params, const char* key, std::string& out, int line)
{
    if (!params.isMember(key) || !params[key].isString()) {
        LogBadJsonKey(ovreSourceName(__FILE__), line, key);
        return false;
    }
    out = Json::asString(params[key]);
    return true;
}

// Same rule for an integer key; a string, or a number that isInt rejects, fails here.
bool readInt(const Json::Value& params, const char* key, int32_t& out, int line)
{
    if (!params.isMember(key) || !params[key].isInt()) {
        LogBadJsonKey(ovreSourceName(__FILE__), line, key);
        return false;
    }
    out = Json::asInt(params[key]);
    return true;
}

}  // namespace

void LogBadJsonKey(const char* file, int line, const char* key)
{
    // The file and line are printed twice, with the process id between them.
    filelog(3, "%s:%d (%u) %s:%d Error: json has no [%s] or type is illegal\n", file, line,
            static_cast<unsigned>(getpid()), file, line, key);
}

bool CLOUD_DOWNLOADER_CTX::loadFromJson(const Json::Value& params)
{
    if (!params.isObject()) {
        LogBadJsonKey(ovreSourceName(__FILE__), __LINE__, "task_json");
        return false;
    }
    // The || chain stops at the first failure. Fields read before it keep their new values, and
    // later ones keep their defaults.
    if (!readString(params, "task_json", taskJson, __LINE__) ||
        !readString(params, "repo_json", repoJson, __LINE__) ||
        !readString(params, "repo_path", repoPath, __LINE__) ||
        !readString(params, "restore_cache", restoreCache, __LINE__) || !readString(params, "uuid", uuid, __LINE__) ||
        !readInt(params, "task_id", taskId, __LINE__) || !readInt(params, "version_id", versionId, __LINE__) ||
        !readInt(params, "sock_control", controlSocket, __LINE__)) {
        return false;
    }
    // Checked separately because it is the only boolean key; it is read last.
    if (!params.isMember("is_write_prog") || !params["is_write_prog"].isBool()) {
        LogBadJsonKey(ovreSourceName(__FILE__), __LINE__, "is_write_prog");
        return false;
    }
    writeProgress = Json::asBool(params["is_write_prog"]);
    return true;
}

bool CLOUD_DOWNLOADER_CTX::toJson(Json::Value& out) const
{
    out["task_json"] = taskJson;
    out["repo_json"] = repoJson;
    out["repo_path"] = repoPath;
    out["restore_cache"] = restoreCache;
    out["uuid"] = uuid;
    out["task_id"] = taskId;
    out["version_id"] = versionId;
    out["sock_control"] = controlSocket;
    out["is_write_prog"] = writeProgress;
    return true;
}

}  // namespace Protocol
