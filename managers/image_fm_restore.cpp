// The restore flow of the image file manager: the receive options and keys
// become a restore context and parameter, the remote paths become restore
// paths, and one session of a local restore controller restores them.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/error_code.h"
#include "base/path/path_util.h"
#include "base/temp_manager/scoped_temp_folder.h"
#include "managers/fm_util.h"
#include "managers/image_fm.h"
#include "managers/image_fm_private.h"
#include "managers/restore_path.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/session/error_conversion.h"
#include "ovrededup/session/local_restore_controller.h"
#include "ovrededup/session/progress_download.h"
#include "ovrededup/session/restore_context.h"

namespace OVRE {
namespace Backup {

namespace {

// The receive callback of the recvFile forms that take one; process-wide.
FileManager::ProgressCallback& receiveCallback()
{
    // A function-local static, so there is one callback for the whole process. Each recvFile that
    // has a callback replaces it, and it stays set after that receive ends.
    static FileManager::ProgressCallback callback;
    return callback;
}

// What an item the restore relies on must be, the errors when it is not,
// and the words of the two log texts.
struct ExpectedKind {
    mode_t type;           // S_IFREG or S_IFDIR
    ErrorCode absent;      // lstat failed
    ErrorCode otherKind;   // it is something else
    const char* statName;  // "failed to <statName> [path]"
    const char* kindName;  // "[path] is not <kindName>"
    bool follow;           // a link there is followed: the user chose the path
};

// The file a single-file receive restored into its scratch folder.
const ExpectedKind kRestoredFile = {S_IFREG, ERR_GENERAL, ERR_NOT_REGULAR, "lstat", "reg file", false};
// The local folder a receive restores into.
const ExpectedKind kDestinationFolder = {S_IFDIR, ERR_LOCAL_NOT_EXIST, ERR_LOCAL_NOT_DIR, "stat", "dir", true};

// Whether path is of the expected kind; else its error is set and logged.
bool isKindOrSetError(const std::string& path, const ExpectedKind& kind)
{
    struct stat st;
    // The restored file is checked with lstat, so a link restored in its place counts as another
    // kind. The destination is checked with stat, so a link to a folder is accepted.
    if ((kind.follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) {
        setError(kind.absent);
        IMGERR(0, "failed to %s [%s] %m", kind.statName, path.c_str());
        return false;
    }
    // Only the file-type bits are compared, e.g. S_IFDIR against S_IFREG.
    if ((st.st_mode & S_IFMT) != kind.type) {
        setError(kind.otherKind);
        IMGERR(0, "[%s] is not %s", path.c_str(), kind.kindName);
        return false;
    }
    return true;
}

}  // namespace

// Adapts the receive options' four-argument hook to the one-argument callback, passing on only
// size. With no callback set it returns true.
bool recvIncreaseSize(const std::string& /*name*/, long long size, long long /*done*/, long long /*total*/)
{
    const FileManager::ProgressCallback& callback = receiveCallback();
    return callback ? callback(size) : true;
}

bool FileManagerImage::recvFile(const std::string& remote, const std::string& local)
{
    // Every overload ends in the four-argument form, filling in an empty key or an empty callback.
    return recvFile(remote, local, RestoreKey());
}

bool FileManagerImage::recvFile(const std::string& remote, const std::string& local, ProgressCallback progress)
{
    return recvFile(remote, local, RestoreKey(), std::move(progress));
}

bool FileManagerImage::recvFile(const std::string& remote, const std::string& local, const RestoreKey& key)
{
    return recvFile(remote, local, key, ProgressCallback());
}

bool FileManagerImage::recvFile(const std::string& remote, const std::string& local, const RestoreKey& key,
                                ProgressCallback progress)
{
    if (!isBound() || !isValidFileLocalPath(local, false) || !isValidFileRelativePath(remote, false)) {
        setError(ERR_INVALID_PARAM);
        IMGERR(0, "failed to set param of recvFile remote_rpath[%s] local_path[%s]", remote.c_str(), local.c_str());
        return false;
    }
    struct stat st;
    // An existing local path that is not a regular file, such as a folder or a link, is refused. A
    // local path that does not exist yet is accepted.
    if (lstat(local.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        setError(ERR_LOCAL_NOT_REGULAR);
        return false;
    }
    // The file is restored into a scratch folder made from local and then renamed over local.
    // local is replaced only after the whole restore succeeded.
    ScopedTempFolder scratch(local);
    if (!scratch.isValid()) {
        setError(getErrorCodeByLibcFileIo(errno, true));
        IMGERR(0, "ScopedTempFolder [%s] failed: %m", local.c_str());
        return false;
    }
    // A single-file receive: overwrite within the scratch folder, keep metadata, do not recurse,
    // and refuse a partial result, since an incomplete file would then be renamed over local.
    RecvOptions options;
    options.setOverWrite(true);
    options.setMetaData(true);
    options.setRecursive(false);
    options.setEnablePartial(false);
    if (progress) {
        // The callback must be in place before recvEx starts, because the hook reads it while the
        // session runs.
        receiveCallback() = std::move(progress);
        options.setProgressHook(recvIncreaseSize);
    } else {
        options.setProgressHook(RecvOptions::ProgressHook());
    }
    // Goes through the virtual pattern form of recvEx, so an override such as the browse-local one
    // also applies to single-file receives.
    if (!recvEx(remote, scratch.getPath(), options, key)) {
        IMGERR(0, "recvEx failed");
        return false;
    }
    // For example, remote "docs/a/b.txt" with scratch folder "/s" gives "/s/b.txt".
    const std::string restored = Path::join(scratch.getPath(), Path::basename(remote));
    if (!isKindOrSetError(restored, kRestoredFile)) {
        return false;
    }
    // rename replaces an existing regular file at local in one step.
    if (rename(restored.c_str(), local.c_str()) != 0) {
        setError(getErrorCodeByLibcFileIo(errno, true));
        IMGERR(0, "failed to rename form [%s] to [%s] %m", restored.c_str(), local.c_str());
        return false;
    }
    return true;
}

bool FileManagerImage::recvEx(const std::string& remote, const std::string& localDir, const RecvOptions& options,
                              const RestoreKey& key)
{
    // The pattern "**" selects everything under remote.
    return recvEx(remote, localDir, std::list<std::string>{"**"}, options, key);
}

bool FileManagerImage::recvEx(const std::string& remote, const std::string& localDir,
                              const std::list<std::string>& patterns, const RecvOptions& options,
                              const RestoreKey& key)
{
    if (!isBound() || !isValidLocalPath(localDir, false) || !isValidRelativePath(remote, false)) {
        setError(ERR_INVALID_PARAM);
        IMGERR(0, "failed to set param of recvEx remote_rpath[%s] local_dir_path[%s]", remote.c_str(),
               localDir.c_str());
        return false;
    }
    // The destination must exist and be a folder. Otherwise the error is ERR_LOCAL_NOT_EXIST or
    // ERR_LOCAL_NOT_DIR.
    if (!isKindOrSetError(localDir, kDestinationFolder)) {
        return false;
    }
    // Cancellation is checked once, before any parsing or session work.
    if (cancelHook && cancelHook()) {
        setError(ERR_CANCEL);
        return false;
    }
    Protocol::RestoreContext context;
    Protocol::RestoreParameter parameter;
    auto progress = std::make_shared<Protocol::ProgressDownload>();
    std::string shareFolder;
    if (!restore_path_parse(remote, localDir, patterns, true, options.getOverWrite(), parameter.paths,
                            &shareFolder)) {
        IMGERR(0, "failed to parse to detail path remote_rpath[%s], local_dir_path[%s]", remote.c_str(),
               localDir.c_str());
        return false;
    }
    // When no restore path results, this succeeds without starting a session.
    if (parameter.paths.empty()) {
        return true;
    }
    // The hook is attached only when the options carry one. A refused hook aborts before a session
    // starts.
    if (options.getProgressHook() && !progress->setProgressHook(options.getProgressHook())) {
        IMGERR(0, "set progress hook failed");
        return false;
    }
    if (!initDownloadContext(options, progress, context, parameter, key)) {
        IMGERR(0, "failed to init download context");
        return false;
    }
    context.paths = parameter.paths;
    // The share's folder only once the version has been found fit to restore.
    auto makeShareFolder = [&]() {
        bool skip = false;
        // Succeeds when there is no share folder to make. A skip chosen by prepareShareFolder
        // counts as a failure, which stops the session before downloadSessionEx.
        return shareFolder.empty() ||
               (prepareShareFolder(Path::basename(shareFolder), shareFolder, options.getOverWrite(), skip) && !skip);
    };
    if (!startDownload(context, parameter, makeShareFolder)) {
        IMGERR(0, "failed to start download client , remote_rpath[%s] local_dir_path[%s]", remote.c_str(),
               localDir.c_str());
        return false;
    }
    return true;
}

bool FileManagerImage::recvFileList(const std::map<std::string, std::string>& files, const RecvOptions& options,
                                    const RestoreKey& key, PROGRESS_TYPE progress)
{
    std::map<std::string, std::pair<std::string, std::list<std::string>>> withPatterns;
    for (const auto& entry : files) {
        // Every file gets the "**" pattern, so the whole of each remote is restored.
        withPatterns[entry.first] = std::make_pair(entry.second, std::list<std::string>{"**"});
    }
    return recvFileList(withPatterns, options, key, progress);
}

bool FileManagerImage::recvFileList(const std::map<std::string, std::pair<std::string, std::list<std::string>>>& files,
                                    const RecvOptions& options, const RestoreKey& key, PROGRESS_TYPE progressType)
{
    if (!isBound()) {
        setError(ERR_INVALID_PARAM);
        IMGERR(0, "failed to set param of recv file list failed");
        return false;
    }
    if (cancelHook && cancelHook()) {
        setError(ERR_CANCEL);
        return false;
    }
    Protocol::RestoreContext context;
    Protocol::RestoreParameter parameter;
    std::shared_ptr<Protocol::ProgressHelper> progress;
    // When the type is neither refused nor a hook, progress stays null and the context carries no
    // progress helper.
    if (progressType == PROGRESS_TYPE_REFUSED) {
        IMGERR(0, "Bug: invalid param for recovery tool");
        setError(ERR_NOT_SUPPORT);
        return false;
    }
    if (progressType == PROGRESS_TYPE_HOOK) {
        auto download = std::make_shared<Protocol::ProgressDownload>();
        if (options.getProgressHook() && !download->setProgressHook(options.getProgressHook())) {
            IMGERR(0, "set progress hook failed");
            return false;
        }
        progress = download;
    }
    if (!initDownloadContext(options, progress, context, parameter, key)) {
        IMGERR(0, "failed to init download context");
        return false;
    }
    for (const auto& entry : files) {
        const std::string& remote = entry.first;
        const std::string& dest = entry.second.first;
        bool parsed = false;
        // Entries are checked in map order. The first bad one aborts before any session starts,
        // discarding the paths already parsed. An invalid path sets ERR_INVALID_PARAM, while a
        // parse failure keeps whatever error the parse set.
        if (!isValidFileRelativePath(remote, false) || !isValidAbsolutePath(dest)) {
            IMGERR(0, "invalid remote_rpath[%s], dest_path[%s]", remote.c_str(), dest.c_str());
            setError(ERR_INVALID_PARAM);
        } else if (!restore_path_parse(remote, dest, entry.second.second, false, false, parameter.paths)) {
            IMGERR(0, "failed to parse restore path, remote_rpath[%s], dest_dir_path[%s]", remote.c_str(),
                   dest.c_str());
        } else {
            parsed = true;
        }
        if (!parsed) {
            IMGERR(0, "failed to parsre restore file list [%zd]", files.size());
            return false;
        }
    }
    context.paths = parameter.paths;
    if (!startDownload(context, parameter)) {
        IMGERR(0, "failed to start download client");
        // The helper is told of the failure only when one was made, i.e. for the hook type.
        if (progress) {
            progress->SetResult(PROGRESS_RESULT_FAILED, std::string());
        }
        return false;
    }
    return true;
}

bool FileManagerImage::initDownloadContext(const RecvOptions& options,
                                           std::shared_ptr<Protocol::ProgressHelper> progress,
                                           Protocol::RestoreContext& context, Protocol::RestoreParameter& parameter,
                                           const RestoreKey& key)
{
    const int version = StrToInt(getVersionId().id);
    // A version id that parses to zero or less is rejected before anything is copied into the
    // context.
    if (version <= 0) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    // The manager's task is copied, and only the copy gets the data-encryption flag.
    context.task = task;
    context.task.setDataEnc(isDataEnc());
    context.repoInfo.setValue(repository);
    context.versionId = version;
    context.progress = std::move(progress);
    context.repoJson = repository.getOptions().optToJsonString();
    // Non-cloud repositories keep the context's default repository type.
    if (repository.isCloudRepo()) {
        context.repoType = Protocol::RestoreContext::REPO_CLOUD;
    }
    if (isDataEnc()) {
        // Encrypted data needs a key that can unwrap with a private key. The key is copied only
        // for encrypted data.
        if (!key.getUnwrapper().hasPrivateKey()) {
            IMGERR(0, "Incomplete restore keys");
            setError(ERR_INVALID_PARAM);
            return false;
        }
        context.restoreKey = key;
    }
    parameter.parentCreate = options.getParentCreate();
    parameter.parentMeta = options.getParentCreate();
    // true gives IMG_OVERWRITE_ALL and false gives IMG_OVERWRITE_SKIP.
    parameter.overwrite = options.getOverWrite() ? IMG_OVERWRITE_ALL : IMG_OVERWRITE_SKIP;
    parameter.metaData = options.getMetaData();
    parameter.recursive = options.getRecursive();
    parameter.skipInconFile = options.getSkipInconFile();
    parameter.enablePartial = options.getEnablePartial();
    return true;
}

bool FileManagerImage::startDownload(const Protocol::RestoreContext& context,
                                     const Protocol::RestoreParameter& parameter,
                                     const std::function<bool()>& afterStart)
{
    // Finish runs whenever this method runs, even after start failed, so the controller's session
    // is always closed out. A failing finish returns false whatever the earlier steps did.
    bool ok = downloadSessionStart(context);
    if (!ok) {
        IMGERR(0, "downloadSessionStart Failed");
    } else if (afterStart && !afterStart()) {
        ok = false;
    } else if (!downloadSessionEx(parameter)) {
        IMGERR(0, "downloadSessionEx Failed");
        ok = false;
    }
    if (!downloadSessionFinish()) {
        IMGERR(0, "downloadSessionFinish Failed");
        return false;
    }
    // Each step refreshes lastResult through getRestoreErr, so this is the finish step's result.
    // ST_PARTIAL counts as success, like ST_SUCCESS.
    if (ok && lastResult != Header::ST_SUCCESS && lastResult != Header::ST_PARTIAL) {
        // Every step ran, but the session recorded a failure: no copy to report.
        IMGERR(0, "Restore header_result [%d], result_in_server[%d]", static_cast<int>(lastResult),
               static_cast<int>(resultInServer));
        setError(static_cast<ErrorCode>(getErrorCodeByHeader(lastResult, !resultInServer)), std::string(),
                 d->controller ? d->controller->GetErrPath() : std::string());
        return false;
    }
    return ok;
}

bool FileManagerImage::downloadSessionStart(const Protocol::RestoreContext& context)
{
    // Network repositories are refused. Only the local restore controller is used.
    if (repository.isNetworkRepo()) {
        IMGERR(0, "BUG: invalid for recovery tool");
        setError(ERR_NOT_SUPPORT);
        return false;
    }
    // Each session replaces the previous controller, so getSessionOutcome,
    // getFoldersWithoutAttributes and getProgress report the latest session.
    d->controller = std::make_shared<Protocol::LocalRestoreController>();
    if (!d->controller) {
        IMGERR(0, "failed to create local backup controller");
        setError(ERR_GENERAL);
        return false;
    }
    const bool ok = d->controller->PreRestore(context, nullptr);
    if (!ok) {
        IMGERR(0, "failed to lock restore service");
    }
    // Records this step's result in lastResult and resultInServer, with the failure flag telling
    // it whether the step failed.
    getRestoreErr(!ok, d->controller, lastResult, resultInServer);
    return ok;
}

bool FileManagerImage::downloadSessionEx(const Protocol::RestoreParameter& parameter)
{
    if (!d->controller) {
        IMGERR(0, "failed to rc is invalid");
        setError(ERR_GENERAL);
        return false;
    }
    const bool ok = d->controller->Start(parameter);
    if (!ok) {
        IMGERR(0, "failed to start restore service");
    }
    getRestoreErr(!ok, d->controller, lastResult, resultInServer);
    return ok;
}

bool FileManagerImage::downloadSessionFinish()
{
    if (!d->controller) {
        IMGERR(0, "failed to rc is invalid");
        setError(ERR_GENERAL);
        return false;
    }
    const bool ok = d->controller->PostRestore();
    if (!ok) {
        IMGERR(0, "failed to post restore service");
    }
    getRestoreErr(!ok, d->controller, lastResult, resultInServer);
    return ok;
}

bool FileManagerImage::getSessionOutcome(uint64_t& restored, Protocol::LeftOutEntries& leftOut) const
{
    // false only before any session has started. After that, this reports the latest session, even
    // a failed one.
    if (!d->controller) {
        return false;
    }
    restored = d->controller->GetRestoredCount();
    leftOut = d->controller->GetLeftOut();
    return true;
}

bool FileManagerImage::getFoldersWithoutAttributes(Protocol::FoldersWithoutAttributes& folders) const
{
    if (!d->controller) {
        return false;
    }
    folders = d->controller->GetFoldersWithoutAttributes();
    return true;
}

std::shared_ptr<Protocol::ProgressHelper> FileManagerImage::getProgress() const
{
    // Before any session this sets ERR_GENERAL and returns null.
    if (!d->controller) {
        IMGERR(0, "failed to rc is invalid");
        setError(ERR_GENERAL);
        return nullptr;
    }
    return d->controller->getProgress();
}

}  // namespace Backup
}  // namespace OVRE
