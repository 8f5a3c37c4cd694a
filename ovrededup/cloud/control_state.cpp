// The readers of a party's legacy control files (one value per file) and of
// the keep-alive report:
//
//   sequence_id[.temp]      decimal text                the callers convert it
//   stage, status           one name, no line end       compared byte for byte
//   actioning_version       {"version_id":["3",...]}    decimal strings above 0
//   keepalive_error_report  {"error":<Result code>}     first line only

#include <json/json.h>
#include <unistd.h>

#include <cerrno>

#include "base/json_util.h"
#include "base/temp_manager/scoped_temp_file.h"
#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/cloud/control.h"
#include "ovrededup/cloud/process_ctx.h"
#include "ovrededup/core/convert.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

namespace {

// Appends each entry of value["version_id"] to versions without clearing it first. The first
// non-string or non-positive entry stops the loop with RESULT_ERROR and leaves the ids before it
// appended. For {"version_id":["3","0"]}, "3" is kept and "0" fails StrToInt(text) <= 0.
Result ver_id_from_json(const Json::Value& value, std::vector<OVRE::Backup::VersionId>& versions)
{
    if (!value.isObject() || !value["version_id"].isArray()) {
        CLOUD_ERR("BUG: value is not array");
        return Result::of(Result::RESULT_ERROR);
    }
    for (const Json::Value& element : value["version_id"]) {
        if (!element.isString()) {
            CLOUD_ERR("BUG: version is not string");
            return Result::of(Result::RESULT_ERROR);
        }
        const std::string text = Json::asString(element);
        if (!Utils::isNumber(text) || StrToInt(text) <= 0) {
            CLOUD_ERR("BUG: bad version id [%s]", text.c_str());
            return Result::of(Result::RESULT_ERROR);
        }
        versions.emplace_back(text);
    }
    return Result::ok();
}

// A stage or status text: RESULT_OK only for a known name other than "none".
template <typename T>
Result convertState(const std::string& text, T& value, bool (*toNum)(const std::string&, T&))
{
    // value is written on every path: the parsed number when the name is known, even if it is 0,
    // else 0. So on RESULT_UNKNOWN_STATE the caller always holds the zero state.
    T parsed = static_cast<T>(0);
    if (toNum(text, parsed)) {
        value = parsed;
        if (parsed != 0) {
            return Result::ok();
        }
    } else {
        value = static_cast<T>(0);
    }
    return Result::of(Result::RESULT_UNKNOWN_STATE);
}

// The remote file through a temporary that never outlives the call.
struct RemoteFetch {
    OVRE::Backup::ScopedTempFile temp{"", true};
    std::string remotePath;
    // Set by fetchRemote on every path; callers test it before using temp or remotePath.
    Result result;
};

void fetchRemote(const std::string& name, Control& control, FileTransfer& transfer, RemoteFetch& fetch)
{
    // Both checks run before any transfer: an empty cloud path or an unusable temporary gives
    // RESULT_ERROR without calling the agent.
    fetch.remotePath = control.getCloudStatusPath(name);
    if (fetch.remotePath.empty() || !fetch.temp.isValid()) {
        CLOUD_ERR("bad parameter");
        fetch.result = Result::of(Result::RESULT_ERROR);
        return;
    }
    // The download's own code, RESULT_NOT_FOUND included, is stored unchanged, so each caller
    // decides what absence means.
    fetch.result = transfer.download(fetch.remotePath, Utils::ProcessCtx::perm, fetch.temp.getPath(), nullptr);
}

}  // namespace

// Fetches one control file by name into a temporary and reads it into text. RESULT_NOT_FOUND comes
// back unlogged, because the readers turn it into a default or pass it on. Other failures are
// logged with both paths.
Result download_read(const std::string& name, Control& control, FileTransfer& transfer, std::string& text)
{
    RemoteFetch fetch;
    fetchRemote(name, control, transfer, fetch);
    if (!fetch.result) {
        if (fetch.result.get() != Result::RESULT_NOT_FOUND) {
            CLOUD_ERR("Failed to download from [%s] to [%s], retInt=[%d]", fetch.remotePath.c_str(),
                      fetch.temp.getPath().c_str(), fetch.result.get());
        }
        return fetch.result;
    }
    Result r = Utils::readFile(fetch.temp.getPath(), text);
    if (!r) {
        CLOUD_ERR("failed to read file [%s], errno: [%m]", fetch.temp.getPath().c_str());
        return r;
    }
    return Result::ok();
}

// With temp set, the suffix goes on the full local path, so the file read is the sequence id
// file's name plus strTempSuffix_ in the same folder. Unlike stage and status, a missing file is
// returned as RESULT_NOT_FOUND, not turned into a default.
Result Control::getLocalSeqID(bool temp, std::string& seqId) const
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return Result::of(Result::RESULT_ERROR);
    }
    std::string path = getLocalStatusPath(seqIDFile_);
    if (temp) {
        path += strTempSuffix_;
    }
    Result r = Utils::readFile(path, seqId);
    if (!r && r.get() != Result::RESULT_NOT_FOUND) {
        CLOUD_ERR("failed to read file [%s], errno: [%d]", path.c_str(), r.get());
    }
    return r;
}

Result Control::getCloudSeqID(bool temp, std::string& seqId)
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return Result::of(Result::RESULT_ERROR);
    }
    // The suffix is added to the name before getCloudStatusPath maps it, mirroring the local
    // suffixing.
    const std::string name = temp ? seqIDFile_ + strTempSuffix_ : seqIDFile_;
    Result r = download_read(name, *this, transfer_, seqId);
    if (!r && r.get() != Result::RESULT_NOT_FOUND) {
        CLOUD_ERR("Failed to download read [%s]", name.c_str());
    }
    return r;
}

Result Control::getLocalStage(STAGE& stage) const
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return Result::of(Result::RESULT_ERROR);
    }
    const std::string path = getLocalStatusPath(stageFile_);
    std::string text;
    Result r = Utils::readFile(path, text);
    // An absent stage file counts as STAGE_NONE with RESULT_OK. A file whose name converts to 0
    // gives RESULT_UNKNOWN_STATE, so absence and an explicit zero state stay distinct.
    if (r.get() == Result::RESULT_NOT_FOUND) {
        stage = STAGE_NONE;
        return Result::ok();
    }
    if (!r) {
        CLOUD_ERR("failed to read file [%s]", path.c_str());
        return r;
    }
    return convertState(text, stage, &StrStageToNum);
}

Result Control::getCloudStage(STAGE& stage)
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return Result::of(Result::RESULT_ERROR);
    }
    std::string text;
    Result r = download_read(stageFile_, *this, transfer_, text);
    // Same defaulting as the local reader: an absent remote file means STAGE_NONE and RESULT_OK.
    if (r.get() == Result::RESULT_NOT_FOUND) {
        stage = STAGE_NONE;
        return Result::ok();
    }
    if (!r) {
        CLOUD_ERR("Failed to download read [%s], errno:[%d]", stageFile_.c_str(), r.get());
        return r;
    }
    return convertState(text, stage, &StrStageToNum);
}

Result Control::getLocalStatus(CLOUD_STATUS& status) const
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return Result::of(Result::RESULT_ERROR);
    }
    const std::string path = getLocalStatusPath(statusFile_);
    std::string text;
    Result r = Utils::readFile(path, text);
    if (r.get() == Result::RESULT_NOT_FOUND) {
        status = STATUS_NONE;
        return Result::ok();
    }
    if (!r) {
        CLOUD_ERR("failed to read file [%s]", path.c_str());
        return r;
    }
    r = convertState(text, status, &StrStatusToNum);
    if (!r) {
        CLOUD_ERR("failed to StrStatusToNum");
    }
    return r;
}

Result Control::getCloudStatus(CLOUD_STATUS& status)
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return Result::of(Result::RESULT_ERROR);
    }
    RemoteFetch fetch;
    fetchRemote(statusFile_, *this, transfer_, fetch);
    if (fetch.result.get() == Result::RESULT_NOT_FOUND) {
        status = STATUS_NONE;
        return Result::ok();
    }
    if (!fetch.result) {
        CLOUD_ERR("Failed to download from [%s] to [%s]", fetch.remotePath.c_str(), fetch.temp.getPath().c_str());
        return fetch.result;
    }
    std::string text;
    // A failed read of the downloaded temporary is reported as plain RESULT_ERROR instead of the
    // read's own code.
    if (!Utils::readFile(fetch.temp.getPath(), text)) {
        CLOUD_ERR("failed to read file [%s], errno: [%m]", fetch.temp.getPath().c_str());
        return Result::of(Result::RESULT_ERROR);
    }
    Result r = convertState(text, status, &StrStatusToNum);
    if (!r) {
        CLOUD_ERR("failed to StrStatusToNum");
    }
    return r;
}

Result Control::getLocalActionVersionID(std::vector<OVRE::Backup::VersionId>& versions) const
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return Result::of(Result::RESULT_ERROR);
    }
    const std::string path = getLocalStatusPath(actionVersionIDFile_);
    Json::Value value;
    Result r = Utils::readJson(path, value);
    // No action version file leaves versions as the caller passed it and returns RESULT_OK.
    if (r.get() == Result::RESULT_NOT_FOUND) {
        return Result::ok();
    }
    if (!r) {
        CLOUD_ERR("failed to read file [%s], errno=[%d]", path.c_str(), r.get());
        return r;
    }
    r = ver_id_from_json(value, versions);
    if (!r) {
        CLOUD_ERR("failed to parse json [%s]", path.c_str());
    }
    return r;
}

Result Control::getCloudActionVersionID(std::vector<OVRE::Backup::VersionId>& versions)
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return Result::of(Result::RESULT_ERROR);
    }
    RemoteFetch fetch;
    fetchRemote(actionVersionIDFile_, *this, transfer_, fetch);
    if (fetch.result.get() == Result::RESULT_NOT_FOUND) {
        return Result::ok();
    }
    if (!fetch.result) {
        CLOUD_ERR("Failed to download from [%s] to [%s]", fetch.remotePath.c_str(), fetch.temp.getPath().c_str());
        return fetch.result;
    }
    Json::Value value;
    Result r = Utils::readJson(fetch.temp.getPath(), value);
    if (!r) {
        CLOUD_ERR("failed to parse json [%s], ret:[%d]", fetch.temp.getPath().c_str(), r.get());
        return r;
    }
    r = ver_id_from_json(value, versions);
    if (!r) {
        CLOUD_ERR("failed to parse json [%s]", fetch.temp.getPath().c_str());
    }
    return r;
}

// Checks no init flag, unlike the other readers; only an empty local path is refused. A missing
// report file sets error to RESULT_OK, meaning nothing is reported.
Result Control::getKeepAliveError(Result& error) const
{
    const std::string path = getLocalStatusPath(keepAliveErrorReportFile_);
    if (path.empty()) {
        CLOUD_ERR("failed to get local status path [%s]", keepAliveErrorReportFile_.c_str());
        return Result::of(Result::RESULT_ERROR);
    }
    if (access(path.c_str(), F_OK) != 0) {
        // errno is saved right after access and restored just before CLOUD_ERR. This way the %m in
        // the log prints access's error whatever happens in between.
        const int err = errno;
        if (err == ENOENT) {
            error.set(Result::RESULT_OK);
            return Result::ok();
        }
        Result r;
        r.setErrno(err);
        errno = err;
        CLOUD_ERR("failed to access [%s], err:[%m]", keepAliveErrorReportFile_.c_str());
        return r;
    }
    // The report is the first line of the file, as JSON.
    std::string line;
    Json::Value value;
    Json::Reader reader;
    if (!Utils::readFile(path, line) || !reader.parse(line, value, false) || !value.isObject()) {
        CLOUD_ERR("failed to parse json file [%s]", path.c_str());
        return Result::of(Result::RESULT_ERROR);
    }
    // Written by a process outside this system: an "error" that is no integer
    // counts as a report that does not parse rather than ending the program.
    const Json::Value& code = value["error"];
    int number = 0;
    // A report without "error" gives code 0. A string code is taken only when it is numeric and
    // under ten characters: "123456789" passes and "1234567890" is refused, so StrToInt never sees
    // a value too wide for int.
    if (code.isNull()) {
        number = 0;
    } else if (code.isInt()) {
        number = Json::asInt(code);
    } else if (code.isString() && Utils::isNumber(Json::asString(code)) && Json::asString(code).size() < 10) {
        number = StrToInt(Json::asString(code));
    } else {
        CLOUD_ERR("failed to parse json file [%s]", path.c_str());
        return Result::of(Result::RESULT_ERROR);
    }
    error.set(static_cast<Result::RESULT>(number));
    return Result::ok();
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
