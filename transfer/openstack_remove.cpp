// Removal of objects, of lists of objects and of everything below a folder.
// A list goes out as one request; objects the helper no longer finds may be
// large objects whose manifest went while their segments stayed, so the
// segments below such names are looked for and removed as well.

#include <memory>
#include <set>
#include <string>

#include "backup/agent_client_dispatcher.h"
#include "base/error_code.h"
#include "base/json_util.h"
#include "base/path/path_util.h"
#include "transfer/openstack_job_remove.h"
#include "transfer/openstack_log.h"
#include "transfer/operation_trace.h"
#include "transfer/transfer_agent_openstack.h"

namespace OVRE {
namespace Backup {

namespace {

std::string bracketList(const std::list<std::string>& paths)
{
    std::string text = "[";
    for (const std::string& path : paths) {
        text += (text.size() > 1 ? ", " : "") + path;
    }
    return text + "]";
}

}  // namespace

bool TransferAgentOpenStack::removeFile(const std::string& path)
{
    OperationTrace trace(*this, "removeFile", path);
    if (getContainer().empty() || !isValidFileRelativePath(path, false)) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    if (!checkContainerAndClients(1u)) {
        return false;
    }
    AuthInfoRefresh refresh(*this);
    refresh.arm();
    if (cancelRequested()) {
        return false;
    }
    return remove_file_list({path}, true);
}

bool TransferAgentOpenStack::removeFileList(const std::list<std::string>& paths)
{
    OperationTrace trace(*this, "removeFileList");
    return remove_file_list(paths, true);
}

bool TransferAgentOpenStack::remove_file_list(std::list<std::string> paths, bool segmentCheck)
{
    OperationTrace trace(*this, "remove_file_list", std::to_string(paths.size()), bracketList(paths));
    if (getContainer().empty() || paths.empty()) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    for (const std::string& path : paths) {
        if (!isValidFileRelativePath(path, false)) {
            setError(ERR_INVALID_PARAM);
            return false;
        }
    }
    if (cancelRequested()) {
        return false;
    }
    if (!checkContainerAndClients(1u)) {
        return false;
    }
    AuthInfoRefresh refresh(*this);
    refresh.arm();

    Json::Value names(Json::arrayValue);
    for (const std::string& path : paths) {
        names.append(getObjectPath(path, false));
    }
    const auto job = std::make_shared<OpenStackJobRemove>(getContainer(), names);
    std::list<std::shared_ptr<AgentClientJob>> jobs{job};
    AgentClientDispatcher dispatcher({getClient()}, cancelHook);
    if (cancelRequested()) {
        return false;
    }
    bool ok = false;
    std::shared_ptr<AgentClientJob> failedJob;
    if (!dispatcher.execRequest(jobs, ok, failedJob)) {
        OPENSTACK_LOG("execRequest failed");
        return false;
    }
    if (!ok) {
        const Json::Value reply = failedJob ? failedJob->getResponse() : Json::Value();
        closeIfMidReply(*getClient(), reply);
        return convertTransferResponse(false, reply, true, __FILE__, __LINE__, "remove_file_list");
    }
    if (!segmentCheck) {
        return true;
    }
    return removeLeftoverSegments(job->getCheckSegmentList(), names);
}

// Segments lie directly below their object's name, four components deep; the
// listing is recursive so that nothing else below the name can pass for one.
bool TransferAgentOpenStack::removeLeftoverSegments(const std::list<std::string>& missingNames,
                                                    const Json::Value& requestedNames)
{
    std::set<std::string> requested;
    for (const Json::Value& name : requestedNames) {
        requested.insert(Json::asString(name));
    }
    std::list<std::string> segments;
    for (const std::string& name : missingNames) {
        // Only names of this request: an empty or foreign one would have the
        // listing sweep the segments of intact large objects elsewhere.
        if (requested.count(name) == 0) {
            OPENSTACK_LOG("not found object [%s] is not one of the request", name.c_str());
            continue;
        }
        const std::string rpath = getRemoteRpath(name);
        std::string marker;
        do {
            std::list<FileInfo> page;
            if (!list_dir_ex(rpath, page, marker, true, true)) {
                OPENSTACK_LOG("list segment candidate failed");
                return false;
            }
            if (cancelRequested()) {
                return false;
            }
            for (const FileInfo& entry : page) {
                if (!entry.isDirType() && is_ovre_segment_format(entry.getRpath())) {
                    segments.push_back(Path::join(rpath, entry.getRpath()));
                }
            }
        } while (!marker.empty());
    }
    if (cancelRequested()) {
        return false;
    }
    if (segments.empty()) {
        return true;
    }
    if (!remove_file_list(segments, false)) {
        OPENSTACK_LOG("remove segment failed");
        return false;
    }
    return true;
}

bool TransferAgentOpenStack::removeDirRecursive(const std::string& path)
{
    OperationTrace trace(*this, "removeDirRecursive", path);
    if (getContainer().empty() || !isValidRelativePath(path, false)) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    if (!checkContainerAndClients(1u)) {
        return false;
    }
    AuthInfoRefresh refresh(*this);
    refresh.arm();

    std::list<std::string> removals;
    bool listedAny = false;
    std::string marker;
    do {
        std::list<FileInfo> page;
        if (!list_dir_ex(path, page, marker, true, false)) {
            return false;
        }
        if (cancelRequested()) {
            return false;
        }
        listedAny = listedAny || !page.empty();
        for (const FileInfo& entry : page) {
            if (!entry.isDirType()) {
                removals.push_back(Path::join(path, entry.getRpath()));
            }
        }
    } while (!marker.empty());
    if (cancelRequested()) {
        return false;
    }
    if (!removals.empty() && !remove_file_list(removals, false)) {
        OPENSTACK_LOG("remove file list failed");
        return false;
    }
    if (listedAny) {
        return true;
    }
    // Nothing below: a missing folder is as good as removed; a file is no folder.
    FileInfo info(path);
    if (!remote_stat(path, info, true)) {
        return getError() == ERR_NOT_EXIST;
    }
    if (info.isDirType()) {
        return true;
    }
    setError(ERR_NOT_DIR);
    return false;
}

}  // namespace Backup
}  // namespace OVRE
