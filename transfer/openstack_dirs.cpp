// Folders, the upload of a set of files below a folder, and the account-level
// calls. Folders of the store are implicit: one exists once an object lies
// below it, so creating one only checks that no file holds its name.

#include <string>

#include "base/error_code.h"
#include "base/json_util.h"
#include "base/path/path_util.h"
#include "transfer/openstack_log.h"
#include "transfer/operation_trace.h"
#include "transfer/transfer_agent_openstack.h"
#include "transfer/transfer_response.h"

namespace OVRE {
namespace Backup {

namespace {

// If putContainer fails with this code (HTTP Accepted), createContainer reports
// ERR_CONTAINER_ACCEPTED instead of the general conversion.
constexpr int kContainerAccepted = 202;

// The "Name" of every element of the reply's array `key`, appended in order.
// False, with nothing appended, for a name that is not text.
bool appendNames(const Json::Value& reply, const char* key, std::list<std::string>& out)
{
    // A missing key, or a key that is not an array, is an empty list, not a failure.
    if (!reply.isMember(key) || !reply[key].isArray()) {
        return true;
    }
    std::list<std::string> names;
    for (const Json::Value& element : reply[key]) {
        // Elements that are not objects, or that have no "Name", are skipped silently.
        if (!element.isObject() || !element.isMember("Name")) {
            continue;
        }
        // If the conversion throws, the whole call fails.
        try {
            names.push_back(Json::asString(element["Name"]));
        } catch (const std::exception&) {
            return false;
        }
    }
    // Names are collected in a local list and spliced in only at the end, so a failure midway
    // leaves out unchanged. Example: out holds two names and the reply three good ones, so out
    // ends with five.
    out.splice(out.end(), names);
    return true;
}

}  // namespace

bool TransferAgentOpenStack::createDir(const std::string& path)
{
    OperationTrace trace(*this, "createDir", path);
    // An empty container or an invalid path fails before any request is sent.
    if (getContainer().empty() || !isValidRelativePath(path, false)) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    if (cancelRequested()) {
        return false;
    }
    FileInfo info(path);
    // remote_stat failing with ERR_NOT_EXIST still counts as success. Any other failure is
    // returned as false, with the error remote_stat set.
    if (!remote_stat(path, info, true)) {
        // It comes into being with the first object stored below it.
        return getError() == ERR_NOT_EXIST;
    }
    if (info.isDirType()) {
        return true;
    }
    // A regular file already holds the folder's name.
    setError(ERR_NOT_DIR);
    return false;
}

bool TransferAgentOpenStack::sendDirRecursive(const std::string& localDir, const std::string& remoteDir,
                                              ProgressCallback progress,
                                              const std::map<std::string, std::string>& files,
                                              std::list<FileInfo>& results)
{
    OperationTrace trace(*this, "sendDirRecursive", localDir, remoteDir);
    if (getContainer().empty() || !isValidLocalPath(localDir, false) || !isValidRelativePath(remoteDir, false)) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    // Every pair is checked before anything is sent, so one invalid pair leaves results untouched
    // and uploads nothing.
    for (const auto& entry : files) {
        if (!isValidFileRelativePath(entry.first, false) || !isValidFileRelativePath(entry.second, false)) {
            setError(ERR_INVALID_PARAM);
            return false;
        }
    }
    results.clear();
    // Files are sent one at a time in the map's key order. The first failure stops the loop, and
    // results then holds only the files sent before it.
    for (const auto& entry : files) {
        FileInfo info(entry.second);
        if (!send_file(Path::join(localDir, entry.first), Path::join(remoteDir, entry.second), progress, false,
                       info)) {
            return false;
        }
        results.push_back(info);
    }
    return true;
}

bool TransferAgentOpenStack::listAccountNames(const char* command, const char* key, const char* operation,
                                              std::list<std::string>& out)
{
    // A single client is enough for one account-level request.
    if (!checkAndCreateClient(1u)) {
        return false;
    }
    Json::Value request(Json::objectValue);
    request["fn"] = command;
    Json::Value reply;
    if (!getClient()->send(request, reply)) {
        // The conversion sets the agent's error, and its return value becomes this call's result.
        return openstackConvertTargetResponse(reply, __FILE__, __LINE__, operation);
    }
    // Names are appended after anything out already holds.
    if (!appendNames(reply, key, out)) {
        OPENSTACK_LOG("%s: a name in the reply is not text: %s", operation, Json::toString(reply).c_str());
        setError(ERR_TRANSFER_UNKNOWN);
        return false;
    }
    return true;
}

bool TransferAgentOpenStack::listRegion(std::list<std::string>& regions)
{
    OperationTrace trace(*this, "listRegion");
    return listAccountNames("listRegions", "region", "listRegion", regions);
}

bool TransferAgentOpenStack::listContainer(std::list<std::string>& containers)
{
    OperationTrace trace(*this, "listContainer");
    return listAccountNames("listContainers", "container", "listContainer", containers);
}

bool TransferAgentOpenStack::createContainer(const std::string& name)
{
    OperationTrace trace(*this, "createContainer", name);
    if (name.empty()) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    if (!checkAndCreateClient(1u)) {
        return false;
    }
    Json::Value request(Json::objectValue);
    request["fn"] = "putContainer";
    request["container"] = name;
    Json::Value reply;
    if (getClient()->send(request, reply)) {
        return true;
    }
    // Code 202 gets its own error and returns false without the conversion or the log below.
    if (res_err_code(reply) == kContainerAccepted) {
        setError(ERR_CONTAINER_ACCEPTED);
        return false;
    }
    OPENSTACK_LOG("createContainer(%s) failed: %s", name.c_str(), Json::toString(reply).c_str());
    return openstackConvertTargetResponse(reply, __FILE__, __LINE__, "createContainer");
}

}  // namespace Backup
}  // namespace OVRE
