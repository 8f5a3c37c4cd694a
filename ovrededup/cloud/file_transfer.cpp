/*
 * Implements FileTransfer's binding to a cloud context and the shared helpers behind its agent
 * calls. guarded brackets one call between pre_action and post_action on the bound agent. The path
 * helpers turn a target-relative path into a remote object name and a local cache path, using
 * path_, which only a successful init sets up. A download path also needs the relative path's
 * sequence id from a SeqIDMapping, appended to the remote name.
 */
#include "ovrededup/cloud/file_transfer.h"

#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/cloud/file_transfer_action.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

FileTransfer::FileTransfer() = default;

FileTransfer::~FileTransfer() = default;

FileTransfer::FileTransfer(const FileTransfer& other)
{
    *this = other;
}

FileTransfer& FileTransfer::operator=(const FileTransfer& other)
{
    if (this != &other) {
        ctx_ = other.ctx_;
        path_ = other.path_;
        bound_ = other.bound_;
    }
    return *this;
}

Result FileTransfer::init(const CLOUD_CONTEXT& ctx)
{
    Result ret;
    // ret becomes RESULT_OK only at the end, so each early return hands back ret as
    // default-constructed, and bound_ is set only after the path mapping is ready.
    if (!ctx.agent) {
        CLOUD_ERR("BUG: TA is NULL");
        return ret;
    }
    ctx_ = ctx;
    if (!Utils::checkCloudCtx(ctx)) {
        CLOUD_ERR("BUG: Parameter error");
        return ret;
    }
    if (!path_.init(Utils::Path::ToPathContext(ctx))) {
        CLOUD_ERR("Error: path init failed");
        return ret;
    }
    bound_ = true;
    ret.set(Result::RESULT_OK);
    return ret;
}

std::string FileTransfer::getTransferType() const
{
    return ctx_.repository.getTransferType();
}

void FileTransfer::toCloudErr(OVRE::Backup::ErrorCode code, Result& out)
{
    out.set(code);
}

bool FileTransfer::debugOn(int level) const
{
    return ctx_.debugLevel >= level;
}

Result FileTransfer::guarded(const std::function<Result()>& call, const std::function<void(const Result&)>& preFailed,
                             const std::function<void(const Result&)>& postFailed)
{
    ActionParam param;
    const Result pre = pre_action(param, ctx_.agent);
    if (!pre) {
        preFailed(pre);
        return pre;
    }
    const Result result = call();
    const Result post = post_action(param, ctx_.agent, result);
    const Result::RESULT code = post.get();
    // A suspend or cancel from post_action outranks the call's own result and skips postFailed, so
    // a call that finished still reports the signal.
    if (code == Result::RESULT_SUSPEND || code == Result::RESULT_CANCEL) {
        return post;
    }
    if (!post) {
        postFailed(post);
        return post;
    }
    return result;
}

bool FileTransfer::relativeToTransferPath(const std::string& rel, const std::string& seqId, std::string& localPath,
                                          std::string& remoteName) const
{
    remoteName = path_.getCloudPath(rel);
    if (remoteName.empty()) {
        CLOUD_ERR("failed to get cloud path by [%s]", rel.c_str());
        return false;
    }
    if (!seqId.empty()) {
        // appendSeqID writes into remoteName, so the plain name is copied first and input and
        // output never share storage. An empty seqId leaves the plain name as the object name.
        const std::string plain = remoteName;
        if (!SeqIDMapping::appendSeqID(plain, seqId, remoteName)) {
            CLOUD_ERR("failed to append path: [%s] with seq_id [%s]", plain.c_str(), seqId.c_str());
            return false;
        }
    }
    localPath = path_.getLocalPath(rel);
    if (localPath.empty()) {
        CLOUD_ERR("failed to get local path: [%s]", rel.c_str());
        return false;
    }
    return true;
}

Result FileTransfer::getDownloadPath(const std::string& rel, SeqIDMapping& mapping, std::string& remoteName,
                                     std::string& localPath) const
{
    Result ret;
    std::string seq;
    bool found = false;
    if (!mapping.search(rel, seq, found)) {
        CLOUD_ERR("failed to search for sequence id of file [%s]", rel.c_str());
        return ret;
    }
    // A search that works but finds nothing is still an error, since a download needs a recorded
    // sequence id to name the object.
    if (!found) {
        CLOUD_ERR("Not found of sequence id for the file [%s]", rel.c_str());
        return ret;
    }
    if (!relativeToTransferPath(rel, seq, localPath, remoteName)) {
        CLOUD_ERR("failed to relative_to_transfer_path: [%s] with seq_id [%s]", rel.c_str(), seq.c_str());
        return ret;
    }
    ret.set(Result::RESULT_OK);
    return ret;
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
