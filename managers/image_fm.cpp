/*
 * Implements the read-only side of a backup image version: the writing operations refuse with
 * ERR_NOT_SUPPORT, while stat, the existence checks and listings validate the path and the
 * binding, then hand off to the subclass's statFile and listFolder. Listings of an encrypted
 * target first turn the exact-name filters into encrypted form through the shared browse key. The
 * data-encryption flag comes from setTransferOption or setDataEnc and must be on before
 * setBrowseKey will store a key. The session result and its side stay readable through
 * getHeaderResult.
 */
#include "managers/image_fm.h"

#include "base/enc_key.h"
#include "base/error_code.h"
#include "base/path/path_util.h"
#include "managers/fm_util.h"
#include "managers/image_fm_private.h"
#include "ovrededup/core/img_error_code.h"

namespace OVRE {
namespace Backup {

namespace {

// Strips every trailing '/', so "share/dir//" becomes "share/dir" and a path of only slashes
// becomes empty, which the validation then rejects.
std::string withoutTrailingSlashes(std::string path)
{
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

}  // namespace

FileManagerImage::FileManagerImage(const Repository& repo, const std::string& target, const std::string& version)
    : FileManager(repo, target, version), d(new FileManagerImagePrivate)
{
    // The task carries the target id from the start, so a later setTransferOption replaces it with
    // the new task's own.
    task.setTargetId(target);
}

FileManagerImage::~FileManagerImage() = default;

bool FileManagerImage::isBound() const
{
    // Both ids must be non-empty; every stat and listing checks this before it reaches the
    // subclass.
    return !getTargetId().empty() && !getVersionId().id.empty();
}

bool FileManagerImage::isValid() const
{
    if (!repository.isValid()) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    return true;
}

bool FileManagerImage::setTransferOption(const Task& newTask)
{
    task = newTask;
    // The flag follows each new task, overwriting any earlier setDataEnc call.
    dataEnc = newTask.isDataEnc();
    return true;
}

bool FileManagerImage::setCancelHook(std::function<bool()> hook)
{
    return FileManager::setCancelHook(std::move(hook));
}

bool FileManagerImage::sendFile(const std::string& /*local*/, const std::string& /*remote*/)
{
    setError(ERR_NOT_SUPPORT);
    return false;
}

bool FileManagerImage::sendFile(const std::string& local, const std::string& remote, ProgressCallback /*progress*/)
{
    // The progress callback is dropped: the call ends in the two-argument overload, which refuses.
    return sendFile(local, remote);
}

bool FileManagerImage::removeFile(const std::string& /*path*/)
{
    setError(ERR_NOT_SUPPORT);
    return false;
}

bool FileManagerImage::createDir(const std::string& /*path*/)
{
    setError(ERR_NOT_SUPPORT);
    return false;
}

bool FileManagerImage::removeDirRecursive(const std::string& /*path*/)
{
    setError(ERR_NOT_SUPPORT);
    return false;
}

bool FileManagerImage::isExist(const std::string& path)
{
    FileInfo info(path);
    // Existence is a successful stat of any kind of entry; a failing stat leaves its own last
    // error.
    return stat(path, info);
}

bool FileManagerImage::isFileExist(const std::string& path)
{
    FileInfo info(path);
    if (!stat(path, info)) {
        return false;
    }
    // A folder or link fails here with ERR_NOT_REGULAR, not with the stat's error.
    if (!info.isRegType()) {
        setError(ERR_NOT_REGULAR);
        return false;
    }
    return true;
}

bool FileManagerImage::stat(const std::string& path, FileInfo& info)
{
    const std::string stripped = withoutTrailingSlashes(path);
    if (!isBound() || !isValidRelativePath(stripped, false)) {
        setError(ERR_INVALID_PARAM);
        IMGERR(0, "failed to set param of stat remote_rpath[%s] ", path.c_str());
        return false;
    }
    // Cleared only once the path passed validation, so a rejected call leaves the caller's info
    // untouched.
    info.clear();
    return statFile(stripped, info);
}

bool FileManagerImage::oldstat(const std::string& path, FileInfo& info)
{
    const std::string stripped = withoutTrailingSlashes(path);
    if (!isBound() || !isValidRelativePath(stripped, false)) {
        setError(ERR_INVALID_PARAM);
        IMGERR(0, "failed to set param of stat remote_rpath[%s] ", path.c_str());
        return false;
    }
    info.clear();
    std::string parent = Path::dirname(stripped);
    const std::string name = Path::basename(stripped);
    if (parent == ".") {
        parent.clear();
    }
    // The exact-name filter narrows the parent's listing to the one entry, and the loop below
    // still matches by name.
    ListOptions options;
    if (!options.setFilterNameExactlyList({name})) {
        setError(ERR_INVALID_PARAM);
        IMGERR(0, "failed to filter name [%s]", name.c_str());
        return false;
    }
    std::list<FileInfo> entries;
    long long total = 0;
    if (!listDirEx(parent, options, entries, total)) {
        IMGERR(0, "failed to listDirEx");
        return false;
    }
    for (const FileInfo& entry : entries) {
        if (entry.getRpath() != name) {
            continue;
        }
        info.setSize(entry.getSize());
        info.setMtime(static_cast<long>(entry.getMtime()));
        // A type that is none of the three leaves info's type as clear() set it.
        if (entry.isRegType()) {
            info.setRegType();
        } else if (entry.isDirType()) {
            info.setDirType();
        } else if (entry.isSymlinkType()) {
            info.setSymlinkType();
        }
        info.setBad(entry.isBad());
        return true;
    }
    // A listing without an entry of that name reports ERR_NOT_EXIST.
    setError(ERR_NOT_EXIST);
    return false;
}

bool FileManagerImage::listDir(const std::string& path, std::list<FileInfo>& entries)
{
    long long total = 0;
    return listDirEx(path, ListOptions(), entries, total);
}

bool FileManagerImage::listDirEx(const std::string& path, const ListOptions& options, std::list<FileInfo>& entries,
                                 long long& total)
{
    if (!isBound() || !isValidRelativePath(path, true)) {
        setError(ERR_INVALID_PARAM);
        IMGERR(0, "failed to set param of listDirEx remote_rpath[%s]", path.c_str());
        return false;
    }
    // The output is cleared before the empty-path check, so that rejection also hands back an
    // empty list.
    entries.clear();
    ListOptions copy(options);
    if (path.empty()) {
        IMGERR(0, "remote_rpath is empty");
        setError(ERR_INVALID_PARAM);
        return false;
    }
    // Filters are encrypted on a copy, so the caller's options keep their plain names; a name
    // pattern makes encryptOpt fail and the listing end with ERR_INVALID_PARAM.
    if (isDataEnc() && !encryptOpt(browseKey, copy)) {
        IMGERR(0, "failed to encrypt list options");
        setError(ERR_INVALID_PARAM);
        return false;
    }
    if (!listFolder(path, copy, entries, total)) {
        IMGERR(0, "failed to listFolder");
        return false;
    }
    return true;
}

bool FileManagerImage::setDataEnc(bool enabled)
{
    dataEnc = enabled;
    return true;
}

bool FileManagerImage::isDataEnc() const
{
    return dataEnc;
}

bool FileManagerImage::setBrowseKey(const std::string& uniKey, const std::string& key)
{
    // Refuses without touching the key, so data encryption must be enabled before a key is set.
    if (!isDataEnc()) {
        return false;
    }
    std::string iv;
    if (!genFileNameKeyIV(uniKey, iv)) {
        return false;
    }
    browseKey.setFileNameKey(key, iv);
    return true;
}

bool FileManagerImage::setBrowseKey(const std::string& /*unused*/, const RestoreKey& key)
{
    if (!isDataEnc()) {
        return false;
    }
    // Only the BrowseKey part of the restore key is copied into the manager's key.
    browseKey = static_cast<const BrowseKey&>(key);
    return true;
}

std::string FileManagerImage::getRepoPath() const
{
    return std::string();
}

bool FileManagerImage::nameWhatIsGone(const std::string& share)
{
    (void)share;
    return false;
}

Header_Result FileManagerImage::getHeaderResult(bool& inServer)
{
    // Until a session step stores them, these are ST_UNKNOWN and true.
    inServer = resultInServer;
    return lastResult;
}

}  // namespace Backup
}  // namespace OVRE
