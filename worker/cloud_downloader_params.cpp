#include "worker/cloud_downloader_params.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/filelog.h"
#include "base/json_util.h"
#include "base/logging.h"
#include "ovrededup/protocol/debug_helper.h"
#include "ovrededup/protocol/img_log.h"

namespace Protocol {

namespace {

const char* const kSecretKeys[] = {"task_json", "repo_json"};

struct FileClose {
    void operator()(FILE* f) const { fclose(f); }
};

struct FreeLine {
    void operator()(char* p) const { free(p); }
};

bool readString(const Json::Value& params, const char* key, std::string& out, int line)
{
    if (!params.isMember(key) || !params[key].isString()) {
        LogBadJsonKey(ovreSourceName(__FILE__), line, key);
        return false;
    }
    out = Json::asString(params[key]);
    return true;
}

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
    filelog(3, "%s:%d (%u) %s:%d Error: json has no [%s] or type is illegal\n", file, line,
            static_cast<unsigned>(getpid()), file, line, key);
}

bool CLOUD_DOWNLOADER_CTX::loadFromJson(const Json::Value& params)
{
    if (!params.isObject()) {
        LogBadJsonKey(ovreSourceName(__FILE__), __LINE__, "task_json");
        return false;
    }
    if (!readString(params, "task_json", taskJson, __LINE__) ||
        !readString(params, "repo_json", repoJson, __LINE__) ||
        !readString(params, "repo_path", repoPath, __LINE__) ||
        !readString(params, "restore_cache", restoreCache, __LINE__) || !readString(params, "uuid", uuid, __LINE__) ||
        !readInt(params, "task_id", taskId, __LINE__) || !readInt(params, "version_id", versionId, __LINE__) ||
        !readInt(params, "sock_control", controlSocket, __LINE__)) {
        return false;
    }
    if (!params.isMember("is_write_prog") || !params["is_write_prog"].isBool()) {
        LogBadJsonKey(ovreSourceName(__FILE__), __LINE__, "is_write_prog");
        return false;
    }
    writeProgress = Json::asBool(params["is_write_prog"]);
    return true;
}

bool ReadParamFile(const std::string& path, Json::Value& params)
{
    std::unique_ptr<FILE, FileClose> file(fopen(path.c_str(), "r"));
    if (!file) {
        IMGERR(0, "failed to fopen [%s], errno=[%m]", path.c_str());
        return false;
    }
    char* raw = nullptr;
    size_t capacity = 0;
    const ssize_t got = getline(&raw, &capacity, file.get());
    std::unique_ptr<char, FreeLine> line(raw);
    file.reset();
    // Read or not, the credentials leave the disk now.
    if (unlink(path.c_str()) != 0) {
        IMGERR(0, "failed to unlink param file [%s], errno=[%m]", path.c_str());
        return false;
    }
    if (got < 0) {
        IMGERR(0, "failed to getline param [%s]", path.c_str());
        return false;
    }
    Json::Reader reader;
    if (!reader.parse(std::string(line.get(), static_cast<size_t>(got)), params, true) || !params.isObject()) {
        // The text may hold credentials: only its size is told.
        IMGERR(0, "failed to parse json string of %d bytes in [%s]", static_cast<int>(got), path.c_str());
        return false;
    }
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("Parameters: [%s]", ParamsForLog(params).c_str());
    }
    return true;
}

std::string ParamsForLog(const Json::Value& params)
{
    Json::Value shown = params;
    for (const char* key : kSecretKeys) {
        if (shown.isMember(key)) {
            shown[key] = "<hidden>";
        }
    }
    Json::FastWriter writer;
    std::string text = writer.write(shown);
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

}  // namespace Protocol
