// The fetcher: set-up, the resolution pass, the robust download that follows
// the remote writer to a newer sequence id, the bulk downloads (one list
// first, item by item only after a not-found answer from the server) and the
// downloads that loading, browsing and restoring a version need.

#include "ovrededup/image/relink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "base/error_code.h"
#include "base/path/path_util.h"
#include "base/temp_manager/scoped_temp_folder.h"
#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/cloud/process_ctx.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/image/img_target.h"
#include "ovrededup/image/version.h"
#include "ovrededup/image/version_browser.h"
#include "ovrededup/restore/pool.h"
#include "transfer/transfer_agent_openstack.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {
namespace Relink {

// Permission mode passed to every download made here.
const int kPerm = Utils::ProcessCtx::perm;

// A Result holding only the given code.
Result resultOf(Result::RESULT code)
{
    Result r;
    r.set(code);
    return r;
}

// A failure of this machine, naming what failed.
Result localFailure(Result::RESULT code, const std::string& path)
{
    Result r;
    r.setLocal(code);
    r.setErrorPath(path);
    return r;
}

// A control info with both sequence ids at -1 and serial 0, before it is filled. checkRetry reads
// a negative seqIDTmp as unset and uses seqID instead.
Control::ControlInfo freshInfo()
{
    Control::ControlInfo info;
    info.seqID = -1;
    info.seqIDTmp = -1;
    info.serial = 0;
    return info;
}

// Creates every missing parent folder of a file.
Result makeParents(const std::string& file)
{
    Result r;
    const std::string folder = OVRE::Backup::Path::dirname(file);
    std::string prefix;
    // A file in the current folder or at the root has no parent to make.
    if (folder.empty() || folder == "." || folder == "/") {
        r.set(Result::RESULT_OK);
        return r;
    }
    size_t pos = 0;
    while (pos <= folder.size()) {
        // Each pass takes the prefix up to the next '/' after the current one, so the leading
        // slash of an absolute path never yields an empty name. "/a/b" makes "/a" then "/a/b";
        // "a/b" makes "a" then "a/b".
        const size_t next = folder.find('/', pos + 1);
        prefix = folder.substr(0, next);
        // EEXIST is accepted, so folders that are already there, and repeated calls, pass.
        if (!prefix.empty() && mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            r.setErrno(errno);
            r.setErrorPath(prefix);
            CLOUD_ERR("failed to mkdir [%s], errno=[%m]", prefix.c_str());
            return r;
        }
        if (next == std::string::npos) {
            break;
        }
        pos = next;
    }
    r.set(Result::RESULT_OK);
    return r;
}

// Stops at the first pair whose folders cannot be made; folders already made stay.
Result makeParents(const std::list<FileTransfer::DownloadPair>& pairs)
{
    for (const auto& pair : pairs) {
        Result r = makeParents(pair.second);
        if (!r) {
            return r;
        }
    }
    return resultOf(Result::RESULT_OK);
}

// Both files of a bucket share one base path from the pool. The relative names locate them on the
// cloud and in the mapping, and the isolate names give where they land locally. Each name gets
// ".bucket" or ".index" added.
bool get_bucket_index_path(int id, const std::string& folder, std::string& relBucket, std::string& relIndex,
                           std::string& localBucket, std::string& localIndex)
{
    Pool::BucketPathInfo info;
    if (Pool::BucketRelativePathGet(id, folder, info) < 0) {
        CLOUD_ERR("Failed to get bucket file of id: [%d]", id);
        return false;
    }
    relBucket = info.relativePath + ".bucket";
    relIndex = info.relativePath + ".index";
    localBucket = info.isolatePath + ".bucket";
    localIndex = info.isolatePath + ".index";
    return true;
}

// RESULT_NOT_FOUND (the server's) when the mapping holds no committed copy of
// the file; any other failure is this machine's and names what failed.
Result get_repo_relative_path(const std::string& rel, const Utils::Path& path, SeqIDMapping& mapping,
                              std::string& remote, std::string& local)
{
    std::string seqId;
    bool found = false;
    if (!mapping.search(rel, seqId, found)) {
        CLOUD_ERR("failed to search for sequence id of file [%s]", rel.c_str());
        return localFailure(Result::RESULT_ERROR, mapping.dbPath());
    }
    if (!found) {
        CLOUD_ERR("Not found of sequence id for the file [%s]", rel.c_str());
        Result missing = resultOf(Result::RESULT_NOT_FOUND);
        missing.setErrorPath(rel);
        return missing;
    }
    remote = path.getCloudPath(rel);
    if (remote.empty()) {
        CLOUD_ERR("failed to get cloud path by [%s]", rel.c_str());
        return localFailure(Result::RESULT_ERROR, rel);
    }
    // An empty sequence id leaves the cloud path as it is; otherwise the id is appended to it.
    if (!seqId.empty()) {
        const std::string plain = remote;
        if (!SeqIDMapping::appendSeqID(plain, seqId, remote)) {
            CLOUD_ERR("failed to append path: [%s] with seq_id [%s]", plain.c_str(), seqId.c_str());
            return localFailure(Result::RESULT_ERROR, rel);
        }
    }
    // local is filled only after remote has succeeded.
    local = path.getLocalPath(rel);
    if (local.empty()) {
        CLOUD_ERR("failed to get local path: [%s]", rel.c_str());
        return localFailure(Result::RESULT_ERROR, rel);
    }
    return resultOf(Result::RESULT_OK);
}

namespace {

// Makes under base every folder the virtual dir enumerates, one path component at a time, stopping
// at the first failure. An empty base or a vdir that will not open returns the Result as
// constructed.
Result prepare_local_dir(int debugLevel, const std::string& base, VirtualDir& vdir)
{
    Result result;
    if (base.empty()) {
        CLOUD_ERR("BUG: bad parameter");
        return result;
    }
    if (!vdir.open()) {
        CLOUD_ERR("failed to open vdir");
        return result;
    }
    while (true) {
        std::string folder;
        bool got = false;
        if (!vdir.enumDir(folder, got)) {
            CLOUD_ERR("failed to enum parent dir");
            result.set(Result::RESULT_ERROR);
            break;
        }
        if (!got) {
            result.set(Result::RESULT_OK);
            break;
        }
        std::vector<std::string> parts;
        // An empty folder name gives no parts, so nothing is made for it.
        if (!folder.empty() && !OVRE::Backup::Path::split(folder, parts)) {
            CLOUD_ERR("failed to split [%s]", folder.c_str());
            result.set(Result::RESULT_ERROR);
            break;
        }
        // A debugLevel of 0 or more logs each folder through the error log.
        if (debugLevel >= 0) {
            CLOUD_ERR("create dir [%s]", folder.c_str());
        }
        std::string prefix = base;
        bool failed = false;
        for (const std::string& part : parts) {
            prefix = OVRE::Backup::Path::join(prefix, part);
            if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
                result.setErrno(errno);
                result.setErrorPath(prefix);
                CLOUD_ERR("failed to mkdir [%s], errno=[%m]", prefix.c_str());
                failed = true;
                break;
            }
        }
        if (failed) {
            break;
        }
    }
    // The vdir is closed on every path past open, and a failed close turns even a success into an
    // error.
    if (!vdir.close()) {
        CLOUD_ERR("close vidr failed");
        result.set(Result::RESULT_ERROR);
    }
    return result;
}

// The generator's view of a loaded version.
class VersionLackQueryImpl : public VersionLackQuery {
public:
    // Every argument except the ids and the encryption flag is fixed.
    int load(const std::string& repoPath, const std::string& targetId, int versionId, bool encrypted) override
    {
        TargetEnc enc;
        enc.dataEnc = encrypted;
        return version_.Load(repoPath, targetId, versionId, IMG_REPO_NOT_MIRROR, enc, false, true);
    }
    bool versionNotSupported() const override { return version_.getError() == ::Version::VERSION_ERR_NOT_SUPPORTED; }
    int prepareDataRestoreLackQuery(const IMG_LOCAL_DB_INFO& entry, const std::string& path, int batch, int& cursor,
                                    int& kind) override
    {
        DataRestoreLackType type;
        const int r = version_.prepareDataRestoreLackQuery(entry, path, batch, cursor, type);
        // Only the filePool part of the lack type goes back to the caller.
        kind = type.filePool;
        return r;
    }
    int getDataRestoreLackBucket(std::set<int>& ids, int& cursor, std::list<std::string>& paths) override
    {
        return version_.getDataRestoreLackBucket(ids, cursor, paths);
    }
    int getDataRestoreLackFile(std::list<std::string>& files, std::list<std::string>& more) override
    {
        return version_.getDataRestoreLackFile(files, more);
    }
    std::string getTargetRelativePath(const std::string& absolutePath) override
    {
        return version_.getTargetRelativePath(absolutePath);
    }

private:
    ::Version version_;
};

}  // namespace

// Each call gives a new query object owning its own Version; init hands one to the generator.
std::unique_ptr<VersionLackQuery> makeVersionLackQuery()
{
    return std::unique_ptr<VersionLackQuery>(new VersionLackQueryImpl());
}

Relink::Relink() = default;
Relink::~Relink() = default;

// Sets up, in order: the reader control (from param.readerId, or a new reader id for
// param.versionId), a writer control with id -1, the generator rooted in the reader's status
// folder, the mapping it writes, the transfer, and the path helper. Any failure returns early.
// ctx_, param_ and bound_ are set only once all of these succeed.
Result Relink::init(const CLOUD_CONTEXT& ctx, const Param& param)
{
    Result r;
    if (!Utils::checkCloudCtx(ctx)) {
        CLOUD_ERR("Parameter error");
        return r;
    }
    if (param.readerId != nullptr) {
        if (!reader_.init(*param.readerId, ctx)) {
            CLOUD_ERR("failed to init control reader: [%s]", ctx.repoPath.c_str());
            return r;
        }
    } else {
        Control::ControlID id;
        Result set = id.set(Control::CONTROL_TYPE_READER, param.versionId, "");
        if (!set) {
            CLOUD_ERR("failed to init control id: [%s]", ctx.repoPath.c_str());
            return set;
        }
        if (!reader_.init(id, ctx)) {
            CLOUD_ERR("failed to init control reader: [%s]", ctx.repoPath.c_str());
            return r;
        }
    }
    Control::ControlID writerId;
    Result set = writerId.set(Control::CONTROL_TYPE_WRITER, -1, "");
    if (!set) {
        CLOUD_ERR("failed to set control id [%s]", ctx.repoPath.c_str());
        return set;
    }
    if (!writer_.init(writerId, ctx)) {
        CLOUD_ERR("failed to init control writer: [%s]", ctx.repoPath.c_str());
        return r;
    }
    if (!generator_.init(ctx, reader_.getLocalStatusPath(""))) {
        printf("failed to init seq gr");
        return r;
    }
    generator_.setVersionLackQuery(makeVersionLackQuery());
    // The mapping the generator writes: the mapping file name plus the generate suffix, in the
    // reader's status folder, journaled without sync.
    const std::string mappingPath = reader_.getLocalStatusPath(Control::seqMappingFileName_ + Control::strGenerateSuffix_);
    if (!mapping_.init(mappingPath, SeqIDMapping::JOURNAL_NO_SYNC, ctx.debugLevel)) {
        CLOUD_ERR("Failed to init seq id mapping [%s]", mappingPath.c_str());
        return r;
    }
    if (!transfer_.init(ctx)) {
        CLOUD_ERR("failed to init file transfer [%s]", ctx.repoPath.c_str());
        return r;
    }
    if (!path_.init(Utils::Path::ToPathContext(ctx))) {
        CLOUD_ERR("failed to init Utils::Path");
        return r;
    }
    ctx_ = ctx;
    param_ = param;
    // The caller's reader id pointer is not kept past init.
    param_.readerId = nullptr;
    bound_ = true;
    r.set(Result::RESULT_OK);
    return r;
}

// The first of three calls that must run in order: startPrepareBucket, then prepareBucket for each
// entry, then endPrepareBucket. Needs a positive bound version id.
Result Relink::startPrepareBucket(bool encrypted, const BrowseKey& key)
{
    if (param_.versionId <= 0) {
        CLOUD_ERR("BUG: bad parameter");
        return resultOf(Result::RESULT_ERROR);
    }
    if (!generator_.startSchedule(param_.versionId, encrypted, key)) {
        CLOUD_ERR("failed to start seq-id generator");
        return resultOf(Result::RESULT_ERROR);
    }
    return resultOf(Result::RESULT_OK);
}

Result Relink::prepareBucket(const IMG_LOCAL_DB_INFO& entry, const std::string& path)
{
    if (!generator_.addFile(entry, path)) {
        CLOUD_ERR("failed to add [%s] into sequence id generator", path.c_str());
        return resultOf(Result::RESULT_ERROR);
    }
    return resultOf(Result::RESULT_OK);
}

// Resolves the scheduled files against the writer's committed sequence id into mapping_, then
// makes their local folders. Returns RESULT_NOT_FOUND when some files are missing on the cloud but
// the rest resolved and their folders were made.
Result Relink::endPrepareBucket()
{
    Control::ControlInfo info = freshInfo();
    Result r = writer_.getCloudControlInfo(info);
    if (!r) {
        CLOUD_ERR("failed to get cloud seq id: [%d]", r.get());
        return r;
    }
    VirtualDir* vdir = nullptr;
    const bool resolved = generator_.endSchedule(static_cast<int>(info.seqID), mapping_, &vdir);
    // Files the cloud no longer holds leave the rest resolved: the caller
    // decides whether a restore goes on without them.
    if (!resolved && !generator_.missingOnCloud()) {
        CLOUD_ERR("failed to end schedule of cloud transfer");
        return resultOf(Result::RESULT_ERROR);
    }
    if (vdir == nullptr) {
        CLOUD_ERR("failed to get virtual dir");
        return resultOf(Result::RESULT_ERROR);
    }
    r = prepare_local_dir(ctx_.debugLevel, path_.getLocalPath(""), *vdir);
    if (!r) {
        CLOUD_ERR("failed to prepare local dir");
        return r;
    }
    return resolved ? r : resultOf(Result::RESULT_NOT_FOUND);
}

// Fills info from the writer's cloud control info, then makes the writer's local status folder and
// its parents.
Result Relink::prepare(Control::ControlInfo& info)
{
    Result r = writer_.getCloudControlInfo(info);
    if (!r) {
        CLOUD_ERR("failed to get contorl info: [%d]", r.get());
        return r;
    }
    const std::string folder = writer_.getLocalStatusPath("");
    if (folder.empty()) {
        CLOUD_ERR("failed to get local writer path");
        return resultOf(Result::RESULT_ERROR);
    }
    // An empty cache image has no Control folder yet.
    r = makeParents(folder);
    if (!r) {
        return r;
    }
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        r.setErrno(errno);
        r.setErrorPath(folder);
        CLOUD_ERR("failed to mkdir [%s], errno=[%m]", folder.c_str());
        return r;
    }
    return resultOf(Result::RESULT_OK);
}

Result Relink::missingOnCloud(const std::string& localPath)
{
    // Asked only once something is missing, so a restore that finds all it
    // needs makes no request for it. A folder the cloud holds nothing in
    // lists as not found.
    const std::string target = path_.getCloudPath("");
    std::list<OVRE::Backup::FileInfo> top;
    // The result is always RESULT_NOT_FOUND; only the error path it names differs. Unless listing
    // the target answers not found, the missing file itself is named, in its cloud form.
    Result r = resultOf(Result::RESULT_NOT_FOUND);
    if (!transfer_.listDir(target, top).remoteNotFound()) {
        r.setErrorPath(path_.nameInCloud(localPath));
        return r;
    }
    // The target is gone, or the container that should hold it: a missing
    // container answers its own listing with not found.
    const auto* store = dynamic_cast<const OVRE::Backup::TransferAgentOpenStack*>(ctx_.agent.get());
    const bool containerGone = store != nullptr && transfer_.listDir("", top).remoteNotFound();
    r.setErrorPath(containerGone ? store->getContainer() : target);
    return r;
}

// One download through the mapping, which supplies the sequence id. With an explicit local path
// the file lands there. With none, the transfer's own form is used, and parents are made for
// path_'s local path of cloud.
Result Relink::firstAttempt(const std::string& cloud, const std::string& local, SeqIDMapping& mapping,
                            Progress progress)
{
    const std::string target = local.empty() ? path_.getLocalPath(cloud) : local;
    Result r = makeParents(target);
    if (!r) {
        return r;
    }
    if (!local.empty()) {
        return transfer_.download(cloud, "", local, kPerm, mapping, progress);
    }
    return transfer_.download(cloud, kPerm, mapping, progress);
}

// Only a cancel is looked into. When the reader's keep-alive error holds a failure, that failure
// is returned in place of the cancel. When it cannot be read, or holds no failure, the cancel
// itself is returned.
Result Relink::withKeepAliveError(Result result) const
{
    if (result.get() != Result::RESULT_CANCEL) {
        return result;
    }
    Result error;
    error.set(Result::RESULT_OK);
    Result read = reader_.getKeepAliveError(error);
    if (!read) {
        CLOUD_ERR("failed to getKeepAliveError, ret:[%d]", read.get());
        return result;
    }
    return !error ? error : result;
}

// Sets newer to the writer's latest sequence id when it is past tried, and leaves it empty
// otherwise. STATUS_NONE and STATUS_RELINK_BROWSING give no retry. A failed read of the control
// info is an error.
Result Relink::checkRetry(const std::string& tried, std::string& newer)
{
    newer.clear();
    Control::ControlInfo info = freshInfo();
    Result r = writer_.getCloudControlInfo(info);
    if (!r) {
        CLOUD_ERR("Failed to get cloud status: ret:[%d]", r.get());
        return resultOf(Result::RESULT_ERROR);
    }
    switch (info.status) {
    case Control::STATUS_NONE:
    case Control::STATUS_RELINK_BROWSING:
        return resultOf(Result::RESULT_OK);
    case Control::STATUS_BACKUP:
    case Control::STATUS_DELETE_VERSION:
    case Control::STATUS_ROLLBACK_BACKUP:
    case Control::STATUS_ROLLBACK_DELETE_VERSION:
        break;
    // Unlisted statuses numbered up to 15 are an error; any higher one goes on to the comparison
    // like the four listed.
    default:
        if (static_cast<int>(info.status) <= 15) {
            CLOUD_ERR("BUG: impossible case: since restore should not work with these actions at the same time: "
                      "status:[%d]",
                      static_cast<int>(info.status));
            return resultOf(Result::RESULT_ERROR);
        }
    }
    // Example: tried "7" with seqIDTmp -1 and seqID 9 gives newer "9"; tried "9" with the same
    // info leaves newer empty.
    const long long latest = info.seqIDTmp >= 0 ? info.seqIDTmp : info.seqID;
    if (StrToInt(tried) < static_cast<int>(latest)) {
        newer = IntToStr(latest);
    } else {
        CLOUD_ERR("INFO: seq-id is not changed, which means download error is not caused by delete-version");
    }
    return resultOf(Result::RESULT_OK);
}

// Downloads one or two files at the given sequence id in a single list call. An empty name is
// skipped, and each local path defaults from path_. cloud1 must be set, which also keeps pairs
// non-empty for the log lines.
Result Relink::downloadByLatest(const std::string& cloud1, const std::string& local1, const std::string& cloud2,
                                const std::string& local2, const std::string& seqId, Progress progress)
{
    if (cloud1.empty()) {
        CLOUD_ERR("BUG: bad parameter");
        return resultOf(Result::RESULT_ERROR);
    }
    std::list<FileTransfer::DownloadPair> pairs;
    for (const auto& file : {std::make_pair(cloud1, local1), std::make_pair(cloud2, local2)}) {
        if (file.first.empty()) {
            continue;
        }
        std::string remote;
        if (!SeqIDMapping::appendSeqID(path_.getCloudPath(file.first), seqId, remote)) {
            CLOUD_ERR("failed to append path: [%s] with seq_id [%s]", file.first.c_str(), seqId.c_str());
            return resultOf(Result::RESULT_ERROR);
        }
        pairs.emplace_back(remote, file.second.empty() ? path_.getLocalPath(file.first) : file.second);
    }
    if (ctx_.debugLevel >= 0) {
        CLOUD_ERR("download [%s]:[%s]:[%s] by latest seq-id [%s]", cloud1.c_str(), cloud2.c_str(),
                  pairs.front().second.c_str(), seqId.c_str());
    }
    Result r = makeParents(pairs);
    // The download runs only when every parent folder was made.
    if (!!r) {
        r = transfer_.download(pairs, kPerm, progress);
    }
    if (!r) {
        CLOUD_ERR("download failed. cloud relative path [%s]:[%s]:[%s] by latest seq-id [%s], ret [%d]",
                  cloud1.c_str(), cloud2.c_str(), pairs.back().second.c_str(), seqId.c_str(), r.get());
    }
    return r;
}

Result Relink::withOtherOfPair(const Result& missing, const std::string& cloud, const std::string& local,
                               SeqIDMapping& mapping, Progress progress)
{
    // The other file of the pair still comes, so that the restore meets only
    // what is missing, as it would on a disk.
    const Result other = firstAttempt(cloud, local, mapping, progress);
    // Only a failure other than not found for the other file replaces the result; otherwise the
    // first file's missing result goes back.
    if (!other && !other.remoteNotFound()) {
        CLOUD_ERR("download failed, cloud relative path[%s] [%s], ret: [%d]", cloud.c_str(), local.c_str(),
                  other.get());
        return withKeepAliveError(other);
    }
    return missing;
}

// Downloads a file, or a pair such as a bucket and its index, through the mapping. While the
// server answers not found and the writer has committed a newer sequence id, it retries both files
// at that id. Failures other than not found stop at once, passed through withKeepAliveError.
Result Relink::robustDownload(const std::string& cloud1, const std::string& local1, const std::string& cloud2,
                              const std::string& local2, SeqIDMapping* mapping, Progress progress)
{
    // A null mapping means the generator's mapping_; ownMapping only feeds the logs.
    SeqIDMapping& map = mapping != nullptr ? *mapping : mapping_;
    const int ownMapping = mapping == nullptr ? 1 : 0;
    if (ctx_.debugLevel >= 0) {
        CLOUD_ERR("download [%s] and [%s] into [%s] [%s]", cloud1.c_str(), cloud2.c_str(), local1.c_str(),
                  local2.c_str());
    }
    std::string recorded;
    Result r = firstAttempt(cloud1, local1, map, progress);
    bool secondUntried = false;
    // When the first file fails, the second is never tried. The sequence id the mapping recorded
    // for the failed file is what checkRetry compares against.
    if (!r) {
        secondUntried = !cloud2.empty();
        recorded = FileTransfer::getSeqIDByPath(cloud1, map);
        CLOUD_ERR("download failed, cloud relative path[%s], LocalAbsPath:[%s], ret: [%d]", cloud1.c_str(),
                  local1.c_str(), r.get());
    } else if (!cloud2.empty()) {
        r = firstAttempt(cloud2, local2, map, progress);
        if (!r) {
            recorded = FileTransfer::getSeqIDByPath(cloud2, map);
            CLOUD_ERR("download failed, cloud relative path[%s] [%s]", cloud2.c_str(), local2.c_str());
        }
    }
    if (!!r) {
        return r;
    }
    if (!r.remoteNotFound()) {
        CLOUD_ERR("failed to first download cloud relative path[%s], [%s], org_seq_id: [%s], pseqm is NULL: [%d], "
                  "ret: [%d]",
                  cloud1.c_str(), cloud2.c_str(), recorded.c_str(), ownMapping, r.get());
        return withKeepAliveError(r);
    }
    // Ends when the writer's latest id is no longer past the one tried. For example, recorded "5"
    // and a latest of 8 retry at 8; a second not found records "8", and the next check, still at
    // 8, gives up.
    while (true) {
        std::string newer;
        if (!checkRetry(recorded, newer)) {
            CLOUD_ERR("failed to check whether retry, cloud relative path[%s], [%s], org_seq_id: [%s], pseqm is "
                      "NULL: [%d], ret: [%d]",
                      cloud1.c_str(), cloud2.c_str(), recorded.c_str(), ownMapping, r.get());
            return resultOf(Result::RESULT_ERROR);
        }
        if (newer.empty()) {
            CLOUD_ERR("download failed, cloud relative path[%s]:[%s], pseqm is NULL: [%d], ret: [%d]", cloud1.c_str(),
                      cloud2.c_str(), ownMapping, r.get());
            // Giving up still fetches the second file of the pair when it was never tried.
            return secondUntried ? withOtherOfPair(r, cloud2, local2, map, progress) : r;
        }
        // downloadByLatest fetches both files, so the second no longer counts as untried.
        secondUntried = false;
        r = downloadByLatest(cloud1, local1, cloud2, local2, newer, progress);
        if (!!r) {
            return r;
        }
        CLOUD_ERR("download failed, cloud relative path[%s]: [%s], local_abs_path: [%s]: [%s] , latest_seq_id: [%s], "
                  "pseqm is NULL: [%d], ret: [%d]",
                  cloud1.c_str(), cloud2.c_str(), local1.c_str(), local2.c_str(), newer.c_str(), ownMapping, r.get());
        if (!r.remoteNotFound()) {
            return withKeepAliveError(r);
        }
        recorded = newer;
    }
}

// Makes the folders for all pairs, then one bulk download. Only a not-found answer falls back to
// each, which goes file by file and can follow newer sequence ids. what prefixes the log line of
// any other failure.
Result Relink::listThenEach(const std::list<FileTransfer::DownloadPair>& pairs, Progress progress,
                            const std::function<Result()>& each, const char* what)
{
    Result r = makeParents(pairs);
    if (!!r) {
        r = transfer_.download(pairs, kPerm, progress);
    }
    if (!!r) {
        return r;
    }
    if (!r.remoteNotFound()) {
        CLOUD_ERR("%s, ret[%d]", what, r.get());
        return r;
    }
    return each();
}

// Downloads the bucket and index files of ids into folder. Files whose sequence id cannot be
// mapped are left out. Only buckets with both files mapped are retried one by one after a
// not-found answer.
Result Relink::downloadBucketList(const std::list<int>& ids, const std::string& folder, Progress progress,
                                  SeqIDMapping* mapping)
{
    if (folder.empty()) {
        CLOUD_ERR("BUG: bad parameter: strRestoreCacheTrgAbsPath is empty");
        return resultOf(Result::RESULT_ERROR);
    }
    SeqIDMapping& map = mapping != nullptr ? *mapping : mapping_;
    std::list<FileTransfer::DownloadPair> pairs;
    std::list<int> present;
    std::string firstMissing;
    for (int id : ids) {
        std::string relBucket, relIndex, localBucket, localIndex, unused;
        if (!get_bucket_index_path(id, folder, relBucket, relIndex, localBucket, localIndex)) {
            CLOUD_ERR("Failed to get bucket index target relative path");
            return resultOf(Result::RESULT_ERROR);
        }
        // A file of the pair with no committed copy on the cloud: the other
        // and the other buckets still come, so that the restore meets what
        // is missing as it would meet it on a disk.
        bool whole = true;
        for (const auto& file : {std::make_pair(relBucket, localBucket), std::make_pair(relIndex, localIndex)}) {
            std::string remote;
            const Result found = get_repo_relative_path(file.first, path_, map, remote, unused);
            if (found.remoteNotFound()) {
                CLOUD_ERR("Failed to get repo path of [%s], id [%d]", file.first.c_str(), id);
                // Only the first unmapped file is named in the final result.
                firstMissing = firstMissing.empty() ? file.first : firstMissing;
                whole = false;
                continue;
            }
            if (!found) {
                // The mapping itself failed: a local error, never a missing file.
                CLOUD_ERR("Failed to get repo path of [%s], id [%d]", file.first.c_str(), id);
                return found;
            }
            pairs.emplace_back(remote, file.second);
        }
        if (whole) {
            present.push_back(id);
        }
    }
    const std::string what = "download bucket failed [" + folder + "]";
    const auto each = [&]() { return downloadEachBucket(present, folder, progress, mapping); };
    // With nothing mapped, no request is made.
    Result fetched = pairs.empty() ? resultOf(Result::RESULT_OK) : listThenEach(pairs, progress, each, what.c_str());
    // A failed fetch wins; otherwise any unmapped file turns success into RESULT_NOT_FOUND naming
    // it. Example: ids 3 and 4 with 4's index unmapped fetch three files, then report 4's index.
    if (!fetched || firstMissing.empty()) {
        return fetched;
    }
    Result missing = resultOf(Result::RESULT_NOT_FOUND);
    missing.setErrorPath(firstMissing);
    return missing;
}

// Downloads each bucket robustly. A not-found bucket is passed over and the first such result is
// returned at the end, while any other failure stops at once.
Result Relink::downloadEachBucket(const std::list<int>& ids, const std::string& folder, Progress progress,
                                  SeqIDMapping* mapping)
{
    Result firstGone = resultOf(Result::RESULT_OK);
    for (int id : ids) {
        Result r = downloadBucket(id, folder, progress, mapping);
        if (!r) {
            CLOUD_ERR("Failed to download bucket [%d] [%s], ret[%d]", id, folder.c_str(), r.get());
            if (!r.remoteNotFound()) {
                return r;
            }
            // A bucket the cloud no longer holds costs only the files that need it.
            firstGone = !firstGone ? firstGone : r;
        }
    }
    return firstGone;
}

// Bucket and index go as a pair through robustDownload, with its retries at newer sequence ids.
Result Relink::downloadBucket(int id, const std::string& folder, Progress progress, SeqIDMapping* mapping)
{
    if (folder.empty()) {
        CLOUD_ERR("BUG: bad parameter: bucket_id[%d]", id);
        return resultOf(Result::RESULT_ERROR);
    }
    std::string relBucket, relIndex, localBucket, localIndex;
    if (!get_bucket_index_path(id, folder, relBucket, relIndex, localBucket, localIndex)) {
        CLOUD_ERR("Failed to get bucket index target relative path");
        return resultOf(Result::RESULT_ERROR);
    }
    Result r = robustDownload(relBucket, localBucket, relIndex, localIndex, mapping, progress);
    if (!r) {
        CLOUD_ERR("Failed to robust download [%s]:[%s]:[%s]:[%s]:[%s]", relBucket.c_str(), relIndex.c_str(),
                  localBucket.c_str(), localIndex.c_str(), folder.c_str());
    }
    return r;
}

Result Relink::downloadFile(const std::string& path, Progress progress, SeqIDMapping* mapping)
{
    if (ctx_.debugLevel >= 0) {
        CLOUD_ERR("download file [%s]", path.c_str());
    }
    // No second file and no explicit local path, so the file lands at path_'s local path.
    return robustDownload(path, "", "", "", mapping, progress);
}

// Downloads every path through the mapping in one bulk call. After a not-found answer it falls
// back to robustDownload of each path, stopping at the first failure. Unlike the bucket list, a
// path the mapping lacks is an error here, not a not-found.
Result Relink::downloadFileList(const std::list<std::string>& paths, Progress progress, SeqIDMapping* mapping)
{
    SeqIDMapping& map = mapping != nullptr ? *mapping : mapping_;
    std::list<FileTransfer::DownloadPair> pairs;
    for (const std::string& path : paths) {
        if (ctx_.debugLevel >= 0) {
            CLOUD_ERR("download file [%s]", path.c_str());
        }
        std::string remote, local;
        if (!get_repo_relative_path(path, path_, map, remote, local)) {
            CLOUD_ERR("failed to get repo path of [%s]", path.c_str());
            return resultOf(Result::RESULT_ERROR);
        }
        pairs.emplace_back(remote, local);
    }
    return listThenEach(pairs, progress, [&]() {
        for (const std::string& path : paths) {
            Result r = robustDownload(path, "", "", "", mapping, progress);
            if (!r) {
                CLOUD_ERR("robustDownload [%s] failed", path.c_str());
                return r;
            }
        }
        return resultOf(Result::RESULT_OK);
    }, "download failed");
}

// Maps the missing files' folders at commitSeqId and makes them in the cache.
Result Relink::mapLackFiles(int commitSeqId, const std::set<std::string>& files)
{
    // With -1 no version is scheduled. Files are added as target-relative paths taken from their
    // cache paths.
    if (!generator_.startSchedule(-1)) {
        CLOUD_ERR("failed to start seq-id mapping generator");
        return resultOf(Result::RESULT_ERROR);
    }
    for (const std::string& file : files) {
        std::string remote, rel;
        if (!path_.getCloudPath(file, remote, rel)) {
            CLOUD_ERR("failed to get cloud path_");
            return resultOf(Result::RESULT_ERROR);
        }
        if (!generator_.addFile(rel)) {
            CLOUD_ERR("failed to add trg-relative path_: [%s]", rel.c_str());
            return resultOf(Result::RESULT_ERROR);
        }
    }
    VirtualDir* vdir = nullptr;
    if (!generator_.endSchedule(commitSeqId, mapping_, &vdir)) {
        // When files are missing on the cloud, the result names the first of them through
        // missingOnCloud.
        if (generator_.missingOnCloud()) {
            return missingOnCloud(path_.getLocalPath(generator_.firstMissing()));
        }
        CLOUD_ERR("failed to get seq-id-mapping from scheduling: [%d]", commitSeqId);
        return resultOf(Result::RESULT_ERROR);
    }
    if (vdir == nullptr) {
        CLOUD_ERR("failed to get virtual dir");
        return resultOf(Result::RESULT_ERROR);
    }
    Result r = prepare_local_dir(ctx_.debugLevel, path_.getLocalPath(""), *vdir);
    if (!r) {
        CLOUD_ERR("failed to prepare local dir");
    }
    return r;
}

// The remote object of each missing file and the cache path it lands at.
Result Relink::lackDownloadPairs(const std::set<std::string>& files, bool presentAllowed,
                                 std::list<FileTransfer::DownloadPair>& pairs)
{
    // Needs mapping_ filled by mapLackFiles for the same files. A file already in the cache is
    // skipped when presentAllowed is set and is an error otherwise. The local path the mapping
    // gives is ignored, since the file's own path is where it lands.
    for (const std::string& file : files) {
        if (access(file.c_str(), F_OK) == 0) {
            if (presentAllowed) {
                continue;
            }
            CLOUD_ERR("File should not exist: [%s]", file.c_str());
            return resultOf(Result::RESULT_ERROR);
        }
        std::string remote, rel, local;
        if (!path_.getCloudPath(file, remote, rel)) {
            CLOUD_ERR("Failed to get trg relative path [%s]", rel.c_str());
            return resultOf(Result::RESULT_ERROR);
        }
        if (!get_repo_relative_path(rel, path_, mapping_, remote, local)) {
            CLOUD_ERR("failed to get repo path of [%s]", rel.c_str());
            return resultOf(Result::RESULT_ERROR);
        }
        pairs.emplace_back(remote, file);
    }
    return resultOf(Result::RESULT_OK);
}

// Fetches missing cache files at commitSeqId. It makes the reader's folder, maps the files and
// makes their folders, then runs one bulk download, falling back to each file robustly. An empty
// set returns OK at once, touching nothing.
Result Relink::downloadLackFile(int commitSeqId, const std::set<std::string>& files, bool presentAllowed)
{
    if (files.empty()) {
        return resultOf(Result::RESULT_OK);
    }
    // The generator works in the reader's folder, which a fresh cache image lacks.
    Result r = prepareReaderFolder();
    if (!r) {
        CLOUD_ERR("failed to pre-start cloud action");
        return r;
    }
    std::list<FileTransfer::DownloadPair> pairs;
    r = mapLackFiles(commitSeqId, files);
    if (!r) {
        return r;
    }
    r = lackDownloadPairs(files, presentAllowed, pairs);
    if (!r) {
        return r;
    }
    return listThenEach(pairs, Progress(), [&]() {
        for (const std::string& file : files) {
            std::string remote, rel;
            if (!path_.getCloudPath(file, remote, rel)) {
                CLOUD_ERR("Failed to get trg relative path [%s]", rel.c_str());
                return resultOf(Result::RESULT_ERROR);
            }
            Result one = robustDownload(rel, "", "", "", nullptr, Progress());
            // A file the cloud lacks even at newer sequence ids ends the fetch with
            // RESULT_NOT_FOUND, naming the file, the target or the container.
            if (one.remoteNotFound()) {
                return missingOnCloud(file);
            }
            if (!one) {
                CLOUD_ERR("Failed to download [%s]", rel.c_str());
                return one;
            }
        }
        return resultOf(Result::RESULT_OK);
    }, "download failed");
}

Result Relink::prepareReaderFolder()
{
    // A cache image never fetched into has no folder yet; the control
    // folders are made inside it.
    Result r = makeParents(reader_.getLocalStatusPath(""));
    // The parents first, then the reader's base folder.
    return !r ? r : reader_.prepareLocalBaseDir();
}

Result Relink::lockAndDownload(const std::set<std::string>& files)
{
    // A reader folder made here holds the generator's work and this fetch's
    // paths; a failed fetch leaves nothing of it. One that was there is
    // another fetch's.
    const std::string folder = reader_.getLocalStatusPath("");
    // Whether the reader's folder was absent before this call; only then is it removed after a
    // failure.
    const bool made = !folder.empty() && access(folder.c_str(), F_OK) != 0;
    Result r = prepareReaderFolder();
    if (!r) {
        CLOUD_ERR("failed to pre-start cloud action");
    } else {
        r = prepareAndDownload(files);
    }
    if (!r && made && !OVRE::Backup::removeAll(folder)) {
        CLOUD_ERR("failed to remove [%s]", folder.c_str());
    }
    return r;
}

// Reads the writer's committed sequence id and makes the writer's folder, then fetches the files
// at that id. A file already in the cache is an error here.
Result Relink::prepareAndDownload(const std::set<std::string>& files)
{
    Control::ControlInfo info = freshInfo();
    Result r = prepare(info);
    if (!r) {
        CLOUD_ERR("failed to get prepare");
    } else {
        r = downloadLackFile(static_cast<int>(info.seqID), files, false);
        if (!r) {
            CLOUD_ERR("Failed to download files for loading target [%s], [%s]", ctx_.repoPath.c_str(),
                      ctx_.targetId.c_str());
        }
    }
    // Read while the reader's folder, which holds the report, is still there.
    return withKeepAliveError(r);
}

// Fetches the files that loading the target needs and the cache lacks; with none missing, nothing
// is fetched.
Result Relink::downloadForListShare()
{
    std::set<std::string> files;
    if (ImgTarget::enumTargetLoadLackFile(ctx_.repoPath, ctx_.targetId, files) < 0) {
        CLOUD_ERR("Failed to enum files for loading target [%s]", ctx_.repoPath.c_str());
        return resultOf(Result::RESULT_ERROR);
    }
    if (!files.empty()) {
        Result r = lockAndDownload(files);
        if (!r) {
            CLOUD_ERR("Failed to lock and download app [%s], trg:[%s]", ctx_.repoPath.c_str(), ctx_.targetId.c_str());
            return r;
        }
    }
    return resultOf(Result::RESULT_OK);
}

// Fetches the files that listing a folder of the bound version needs. A not-found whose path lies
// inside the target's cloud folder becomes ERR_TARGET_BROKEN with the same path. A path naming the
// target itself or its container has no "/" after the target folder, so it stays RESULT_NOT_FOUND.
Result Relink::downloadForVersionBrowsing(const IMG_LOCAL_DB_INFO& entry)
{
    std::set<std::string> files;
    if (VersionBrowser::enumListLackFiles(ctx_.repoPath, ctx_.targetId, param_.versionId, entry, files) < 0) {
        CLOUD_ERR("Failed to enum files for ver: [%d], repo [%s], trg:[%s]", param_.versionId, ctx_.repoPath.c_str(),
                  ctx_.targetId.c_str());
        return resultOf(Result::RESULT_ERROR);
    }
    if (!files.empty()) {
        Result r = lockAndDownload(files);
        if (!r) {
            CLOUD_ERR("Failed to lock and download app [%s], trg:[%s], ver_id: [%d]", ctx_.repoPath.c_str(),
                      ctx_.targetId.c_str(), param_.versionId);
        }
        if (r.remoteNotFound() && r.getErrorPath().rfind(path_.getCloudPath("") + "/", 0) == 0) {
            // The version lists the share, and the cloud lacks its list: the
            // target is damaged, as a disk with that list missing is. A target
            // or container gone is named as it is.
            Result damaged;
            damaged.set(OVRE::Backup::ERR_TARGET_BROKEN);
            damaged.setErrorMsg("file list missing");
            damaged.setErrorPath(r.getErrorPath());
            return damaged;
        }
        return r;
    }
    return resultOf(Result::RESULT_OK);
}

// Sets commitSeqId from the writer's committed sequence id, then fetches the files loading a
// version needs, plus the index version file when it is absent. An illegal sequence id returns OK
// with nothing fetched, and commitSeqId still holds it. dataEncrypted is not used.
Result Relink::downloadVersionIndex(bool dataEncrypted, int& commitSeqId)
{
    (void)dataEncrypted;
    Control::ControlInfo info = freshInfo();
    Result r = prepare(info);
    if (!r) {
        CLOUD_ERR("failed to get prepare");
        return r;
    }
    commitSeqId = static_cast<int>(info.seqID);
    if (!Control::isLegalSeqID(commitSeqId)) {
        return resultOf(Result::RESULT_OK);
    }
    std::set<std::string> files;
    if (::Version::enumVersionLoadLackFile(ctx_.repoPath, ctx_.targetId, files) < 0) {
        CLOUD_ERR("Failed to enum lack file for loading version [%s], [%s]", ctx_.repoPath.c_str(),
                  ctx_.targetId.c_str());
        return resultOf(Result::RESULT_ERROR);
    }
    // The index version file lies in Config beside the target's databases:
    // one schedule for all of them lists Config once.
    const std::string indexVer = TargetIndexVerPath(ctx_.repoPath, ctx_.targetId);
    if (access(indexVer.c_str(), F_OK) != 0) {
        // Only ENOENT means the file is absent; any other access failure stops here.
        if (errno != ENOENT) {
            CLOUD_ERR("failed to access[%s]", indexVer.c_str());
            return resultOf(Result::RESULT_ERROR);
        }
        files.insert(indexVer);
    }
    r = downloadLackFile(commitSeqId, files, false);
    if (!r) {
        CLOUD_ERR("Failed to download files for loading version [%s], [%s]", ctx_.repoPath.c_str(),
                  ctx_.targetId.c_str());
    }
    return r;
}

// Repeats enumeration and download until the version reports no more. Each round's files are
// fetched before the next round is enumerated, and an empty round fetches nothing.
Result Relink::downloadIndexStages(::Version& version, bool dataEncrypted, int commitSeqId)
{
    bool more = true;
    while (more) {
        std::set<std::string> files;
        if (version.enumRestoreLackFile(dataEncrypted, files, more) < 0) {
            CLOUD_ERR("Error: enum restore lack files failed");
            return resultOf(Result::RESULT_ERROR);
        }
        Result r = downloadLackFile(commitSeqId, files, false);
        if (!r) {
            CLOUD_ERR("Failed to download files for restoring files [%s], [%s]", ctx_.repoPath.c_str(),
                      ctx_.targetId.c_str());
            return r;
        }
    }
    return resultOf(Result::RESULT_OK);
}

namespace {

// Loads the bound version for an index download; the Result of a failure.
Result loadForIndex(::Version& version, const CLOUD_CONTEXT& ctx, int versionId, bool dataEncrypted)
{
    TargetEnc enc;
    enc.dataEnc = dataEncrypted;
    if (version.Load(ctx.repoPath, ctx.targetId, versionId, IMG_REPO_NOT_MIRROR, enc, false, true) == -1) {
        CLOUD_ERR("failed to load version: [%s/%s/%d]", ctx.repoPath.c_str(), ctx.targetId.c_str(), versionId);
        // VERSION_ERR_NOT_SUPPORTED becomes RESULT_VERSION_NOT_SUPPORT; any other load failure
        // becomes RESULT_ERROR.
        return resultOf(version.getError() == ::Version::VERSION_ERR_NOT_SUPPORTED ? Result::RESULT_VERSION_NOT_SUPPORT
                                                                                  : Result::RESULT_ERROR);
    }
    return resultOf(Result::RESULT_OK);
}

}  // namespace

// Fetches the index files that restoring the given entries needs. A non-positive commitSeqId
// returns OK with nothing fetched, and the bound version id must be positive.
Result Relink::downloadFileIndex(const std::list<IMG_LOCAL_DB_INFO>& entries, bool dataEncrypted, int commitSeqId)
{
    if (param_.versionId <= 0) {
        CLOUD_ERR("bad parameter");
        return resultOf(Result::RESULT_ERROR);
    }
    if (commitSeqId <= 0) {
        return resultOf(Result::RESULT_OK);
    }
    ::Version version;
    Result r = loadForIndex(version, ctx_, param_.versionId, dataEncrypted);
    if (!r) {
        return r;
    }
    if (version.prepareRestoreRelink(entries) < 0) {
        CLOUD_ERR("Failed to prepare restore [%s], [%s]", ctx_.repoPath.c_str(), ctx_.targetId.c_str());
        return resultOf(Result::RESULT_ERROR);
    }
    return downloadIndexStages(version, dataEncrypted, commitSeqId);
}

// Same as the list form, for one path of an entry, descending into it when recursive is set.
Result Relink::downloadFileIndex(const IMG_LOCAL_DB_INFO& entry, const std::string& path, bool recursive,
                                 bool dataEncrypted, int commitSeqId)
{
    if (param_.versionId <= 0) {
        CLOUD_ERR("bad parameter");
        return resultOf(Result::RESULT_ERROR);
    }
    if (commitSeqId <= 0) {
        return resultOf(Result::RESULT_OK);
    }
    ::Version version;
    Result r = loadForIndex(version, ctx_, param_.versionId, dataEncrypted);
    if (!r) {
        return r;
    }
    if (version.prepareRestoreRelink(entry, path, recursive) < 0) {
        CLOUD_ERR("Failed to prepare restore [%s], [%s]", ctx_.repoPath.c_str(), ctx_.targetId.c_str());
        return resultOf(Result::RESULT_ERROR);
    }
    return downloadIndexStages(version, dataEncrypted, commitSeqId);
}

}  // namespace Relink
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE

namespace OVRE {
namespace Dedup {
namespace Cloud {

namespace Utils {

namespace {

// Context for a browse fetch. taskId is -1, and debugLevel -1 keeps every debugLevel-gated log
// line here silent.
CLOUD_CONTEXT browseContext(std::shared_ptr<OVRE::Backup::TransferAgent> agent, const std::string& repoPath,
                            const std::string& targetId, const OVRE::Backup::Task& task,
                            const OVRE::Backup::Repository& repository)
{
    CLOUD_CONTEXT ctx;
    ctx.agent = agent;
    ctx.repoPath = repoPath;
    ctx.targetId = targetId;
    ctx.targetName = "restore_from_other";
    ctx.task = task;
    ctx.repository = repository;
    ctx.taskId = -1;
    ctx.debugLevel = -1;
    return ctx;
}

}  // namespace

// Fetches what listing the target's shares needs. Version id 0 is passed, and this fetch uses no
// version. Failures go to the error state through setError, with an init failure reported as
// ERR_INVALID_PARAM.
bool downloadBrowseFiles(std::shared_ptr<OVRE::Backup::TransferAgent> agent, const std::string& repoPath,
                         const std::string& targetId, const OVRE::Backup::Task& task,
                         const OVRE::Backup::Repository& repository)
{
    Relink::Relink relink;
    Relink::Param param;
    param.versionId = 0;
    if (!relink.init(browseContext(agent, repoPath, targetId, task, repository), param)) {
        OVRE::Backup::setError(OVRE::Backup::ERR_INVALID_PARAM, "", "");
        CLOUD_ERR("Error: failed to init relink");
        return false;
    }
    Result r = relink.downloadForListShare();
    if (!r) {
        OVRE::Backup::setError(r.getErrorCode(), "", r.getErrorPath());
        CLOUD_ERR("Error: failed to download for version browsing. ret:[%d], ErrCode: [%d]", r.get(),
                  static_cast<int>(r.getErrorCode()));
        return false;
    }
    return true;
}

// Does the same for browsing a folder of one version, whose id string is read as an int. Here the
// error message travels with the code and path.
bool downloadBrowseDirFiles(const IMG_LOCAL_DB_INFO& entry, std::shared_ptr<OVRE::Backup::TransferAgent> agent,
                            const std::string& repoPath, const std::string& targetId,
                            const OVRE::Backup::VersionId& versionId, const OVRE::Backup::Task& task,
                            const OVRE::Backup::Repository& repository)
{
    Relink::Relink relink;
    Relink::Param param;
    param.versionId = StrToInt(versionId.id);
    if (!relink.init(browseContext(agent, repoPath, targetId, task, repository), param)) {
        OVRE::Backup::setError(OVRE::Backup::ERR_INVALID_PARAM, "", "");
        CLOUD_ERR("Error: failed to init relink");
        return false;
    }
    Result r = relink.downloadForVersionBrowsing(entry);
    if (!r) {
        OVRE::Backup::setError(r.getErrorCode(), r.getErrorMsg(), r.getErrorPath());
        CLOUD_ERR("Error: failed to download for version browsing: ret[%d]", r.get());
        return false;
    }
    return true;
}

}  // namespace Utils

namespace TargetFileTransfer {

namespace {

// A mapping made for one file against the writer's committed sequence id.
Result generateMapping(const CLOUD_CONTEXT& ctx, const std::string& rel, Control& writer, const std::string& folder,
                       SeqIDMapping& mapping)
{
    // The mapping file lives in folder with a fully synced journal, and the generator works in
    // that same folder.
    const std::string path = OVRE::Backup::Path::join(folder, Control::seqMappingFileName_);
    if (!mapping.init(path, SeqIDMapping::JOURNAL_FULL_SYNC, ctx.debugLevel)) {
        CLOUD_ERR("failed to init seq mapping: [%s]", path.c_str());
        return Relink::resultOf(Result::RESULT_ERROR);
    }
    Control::ControlInfo info = Relink::freshInfo();
    Result r = writer.getCloudControlInfo(info);
    if (!r) {
        CLOUD_ERR("failed to get cloud seq id: [%d]", r.get());
        return r;
    }
    SeqIDMappingGenerator generator;
    if (!generator.init(ctx, folder)) {
        CLOUD_ERR("failed to init seq gr: [%s]", folder.c_str());
        return Relink::resultOf(Result::RESULT_ERROR);
    }
    if (!generator.startSchedule(-1)) {
        CLOUD_ERR("failed to start seq-id generator");
        return Relink::resultOf(Result::RESULT_ERROR);
    }
    if (!generator.addFile(rel)) {
        CLOUD_ERR("failed to add file [%s]", rel.c_str());
        return Relink::resultOf(Result::RESULT_ERROR);
    }
    // No virtual dir is asked for, so no local folders are made.
    if (!generator.endSchedule(static_cast<int>(info.seqID), mapping, nullptr)) {
        CLOUD_ERR("failed to end seq-id generator: seq_id==>[%d]", static_cast<int>(info.seqID));
        return Relink::resultOf(Result::RESULT_ERROR);
    }
    return Relink::resultOf(Result::RESULT_OK);
}

}  // namespace

// Downloads one target-relative file at the writer's committed sequence id, passing both tempPath
// and finalPath to the transfer. The writer's own mapping is used when it exists; otherwise a
// mapping for this one file is built in a temporary folder under repoPath.
Result downloadFileWithSeqID(const CLOUD_CONTEXT& ctx, const std::string& rel, const std::string& tempPath,
                             const std::string& finalPath)
{
    Control::ControlID id;
    Result r = id.set(Control::CONTROL_TYPE_WRITER, -1, "");
    if (!r) {
        CLOUD_ERR("Failed to set control id [%s]", rel.c_str());
        return r;
    }
    FileTransfer transfer;
    r = transfer.init(ctx);
    if (!r) {
        CLOUD_ERR("Failed to init transfer for file [%s]", rel.c_str());
        return r;
    }
    Control writer;
    r = writer.init(id, ctx);
    if (!r) {
        CLOUD_ERR("Failed to init transfer for file [%s]", rel.c_str());
        return r;
    }
    const std::string writerMapping = writer.getLocalStatusPath(Control::seqMappingFileName_);
    SeqIDMapping mapping;
    if (!mapping.init(writerMapping, SeqIDMapping::JOURNAL_FULL_SYNC, ctx.debugLevel)) {
        CLOUD_ERR("failed to init seq mapping: [%s]", writerMapping.c_str());
        return Relink::resultOf(Result::RESULT_ERROR);
    }
    // The parents of finalPath are made before either download form.
    r = Relink::makeParents(finalPath);
    if (!r) {
        return r;
    }
    if (mapping.exist()) {
        r = transfer.download(rel, tempPath, finalPath, Utils::ProcessCtx::perm, mapping, Relink::Progress());
    } else {
        OVRE::Backup::ScopedTempFolder temp(OVRE::Backup::Path::join(ctx.repoPath, "temp_seq_mapping.XXXXXX"));
        if (!temp.isValid()) {
            r.setErrno(errno);
            CLOUD_ERR("failed to create temporary folder under [%s], errno=[%m]", ctx.repoPath.c_str());
            return r;
        }
        SeqIDMapping oneFile;
        r = generateMapping(ctx, rel, writer, temp.getPath(), oneFile);
        if (!r) {
            CLOUD_ERR("failed to generate seq mapping for [%s] -> [%s]", rel.c_str(), writerMapping.c_str());
            return r;
        }
        r = transfer.download(rel, tempPath, finalPath, Utils::ProcessCtx::perm, oneFile, Relink::Progress());
    }
    if (!r) {
        CLOUD_ERR("Failed to download [%s] to temp [%s] into [%s]", rel.c_str(), tempPath.c_str(), finalPath.c_str());
        return r;
    }
    return Relink::resultOf(Result::RESULT_OK);
}

}  // namespace TargetFileTransfer

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
