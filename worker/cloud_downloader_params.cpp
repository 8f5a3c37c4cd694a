/*
 * Reads the worker's one-line JSON parameter file, deleting it before parsing, and renders
 * parameters for the log with secret keys masked. ReadParamFile logs through ParamsForLog only
 * when the debug level is at least zero.
 */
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

// Keys ParamsForLog masks; a key added here is hidden in every log line.
const char* const kSecretKeys[] = {"task_json", "repo_json"};

struct FileClose {
    void operator()(FILE* f) const { fclose(f); }
};

struct FreeLine {
    void operator()(char* p) const { free(p); }
};

}  // namespace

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
    // getline buffers with malloc, possibly even when it fails, so FreeLine frees it on every
    // path.
    std::unique_ptr<char, FreeLine> line(raw);
    // Closed before the unlink.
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
    // Parses exactly `got` bytes, trailing newline included; valid JSON that is not an object,
    // such as an array, also fails.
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
    // A copy, so the caller's params keep their real values.
    Json::Value shown = params;
    for (const char* key : kSecretKeys) {
        if (shown.isMember(key)) {
            shown[key] = "<hidden>";
        }
    }
    Json::FastWriter writer;
    std::string text = writer.write(shown);
    // FastWriter ends its text with a newline; dropping it keeps the log entry on one line.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

}  // namespace Protocol
