/*
 * ClientRestore restores items below one destination folder, which SetDestRoot opens once; every
 * later name is resolved relative to that descriptor without following symbolic links. Open picks
 * the parent folder (the destination itself, a cached "held" folder or a fresh walk). It then
 * opens the item in one of four ways: an unnamed file, a named temporary beside the final name, a
 * new folder, or the existing item for metadata only. DataWrite, DataWriteAt and DataWrittenTo add
 * content, EndWrite makes a trailing hole count toward the size, and the meta calls set owner,
 * mode and times. Close then links or renames the work item onto its final name, leaves it, or
 * discards it. Each failure sets `_error` to a kind the caller can read, and Open commits any item
 * still open before it starts the next.
 */
#include "ovrededup/restore/client_restore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/logging.h"
#include "base/read_full.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/restore/dest_folder.h"
#include "ovrededup/restore/file_timestamp.h"

using OVRE::Backup::preadFull;
using OVRE::Backup::pwriteFull;
using OVRE::Backup::UniqueFd;

namespace {

// Appears in the log line when a temporary folder cannot be made.
const char kFolderTemplateTail[] = ".restore_XXXXXX";
// Permission bits a restore gives back: never set-user-id, set-group-id or sticky.
const mode_t kRestoredModeBits = 0777;

// Maps the engine's write error codes onto the writer's error kinds; any code not listed becomes
// ERR_OTHER.
ClientRestore::Error kindFromEngine(ImgErrorCode::Error code)
{
    switch (code) {
    case ImgErrorCode::IMG_ERR_NO_SPACE:
        return ClientRestore::ERR_NO_SPACE;
    case ImgErrorCode::IMG_ERR_QUOTA:
        return ClientRestore::ERR_QUOTA;
    case ImgErrorCode::IMG_ERR_PERMISSION:
        return ClientRestore::ERR_PERMISSION;
    case ImgErrorCode::IMG_ERR_IO:
        return ClientRestore::ERR_IO;
    case ImgErrorCode::IMG_ERR_BAD_FILE:
        return ClientRestore::ERR_BAD_CONTENT;
    case ImgErrorCode::IMG_ERR_READ_ONLY_FS:
        return ClientRestore::ERR_READ_ONLY;
    default:
        return ClientRestore::ERR_OTHER;
    }
}

}  // namespace

// The same name check openParentOf applies to the last part of a path before using a cached folder
// descriptor.
bool isSafeRestoreName(const std::string& name)
{
    return RestoreDest::isSafeName(name);
}

// An item still open, or one holding a final name, is closed as a discard: leaving scope never
// commits it.
ClientRestore::~ClientRestore()
{
    if (_fd.valid() || !_finalPath.empty()) {
        Close(CLOSE_DISCARD);
    }
}

// Only `_error` changes; errno is left as it was. Any errno not listed becomes ERR_OTHER.
void ClientRestore::setErrorFromErrno(int err)
{
    switch (err) {
    case EPERM:
    case EACCES:
        _error = ERR_PERMISSION;
        break;
    case ENOSPC:
        _error = ERR_NO_SPACE;
        break;
    case EDQUOT:
        _error = ERR_QUOTA;
        break;
    case ENAMETOOLONG:
        _error = ERR_NAME_TOO_LONG;
        break;
    case EROFS:
        _error = ERR_READ_ONLY;
        break;
    default:
        _error = ERR_OTHER;
        break;
    }
}

// A failed write: the engine record keeps its first error, the kind always
// tells this failure.
void ClientRestore::setErrorFromEngine()
{
    const ImgErrorCode::Error code = write_file_errno();
    ImgErrorCode::setError(code, _workPath, "");
    _error = kindFromEngine(code);
}

// Must run before Open: every item, probe and metadata call resolves against the root descriptor
// and path stored here.
int ClientRestore::SetDestRoot(const std::string& folder)
{
    std::string root = folder;
    PathStrip(root);
    UniqueFd rootFd;
    if (RestoreDest::openRoot(root, rootFd) != 0) {
        // errno is kept around the kind mapping and restored so that the log line reports the
        // open's failure.
        const int err = errno;
        setErrorFromErrno(err);
        errno = err;
        IMGERR(1, "Error: destination folder [%s] is not a folder", folder.c_str());
        return -1;
    }
    struct stat st;
    // A failed fstat leaves device 0; this device serves as `_dirDev` for items right in the
    // destination and is matched against the devices that refused unnamed files.
    _rootDev = fstat(rootFd.get(), &st) == 0 ? static_cast<unsigned long long>(st.st_dev) : 0;
    _destRoot = root;
    _rootFd = std::move(rootFd);
    // Owner changes are attempted only when running with effective uid 0.
    _asRoot = geteuid() == 0;
    // The refused devices and the held folder describe the previous destination, so both are
    // reset.
    _unnamedRefusedDevs.clear();
    dropHeldFolder();
    return 0;
}

// Only the descriptor and path are dropped; `_heldDev` and `_heldIno` keep stale values but are
// read only while `_heldPath` matches.
void ClientRestore::dropHeldFolder()
{
    _heldFd.reset();
    _heldPath.clear();
}

// The held folder is still the one at its path: every folder on the way from
// the destination is a folder (not a link) and the last one has its identity.
// Each check is one stat relative to the destination, cheaper than the open
// and close of a walk.
bool ClientRestore::heldFolderStillThere() const
{
    // Length of the destination plus its slash. For root "/r" and held "/r/a/b" this gives 3, so
    // `below` is "a/b"; for root "/" it is 1.
    const size_t prefix = _destRoot == "/" ? 1 : _destRoot.size() + 1;
    // A held path no longer than the destination is never valid; items right in the destination
    // use the root descriptor instead.
    if (_heldPath.size() <= prefix) {
        return false;
    }
    const std::string below = _heldPath.substr(prefix);
    struct stat st;
    // For "a/b" this checks "a". With AT_SYMLINK_NOFOLLOW a link reports itself, not its target,
    // so a link anywhere on the way fails S_ISDIR.
    for (size_t slash = below.find('/'); slash != std::string::npos; slash = below.find('/', slash + 1)) {
        if (fstatat(_rootFd.get(), below.substr(0, slash).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode)) {
            return false;
        }
    }
    // The last folder must still carry the device and inode recorded when it was opened; a folder
    // swapped in at the same path fails here.
    return fstatat(_rootFd.get(), below.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
           static_cast<unsigned long long>(st.st_dev) == _heldDev &&
           static_cast<unsigned long long>(st.st_ino) == _heldIno;
}

// Sets `_dirFd`, `_dirDev` and `name` for the item at `path`. `_dirFd` only borrows the root or
// held descriptor and never owns it. Returns a RestoreDest status.
int ClientRestore::openParentOf(const std::string& path, std::string& name)
{
    const size_t slash = path.rfind('/');
    // An item right in the destination: its own descriptor serves every file.
    const bool inRoot = slash != std::string::npos &&
                        (_destRoot == "/" ? slash == 0
                                          : slash == _destRoot.size() && path.compare(0, slash, _destRoot) == 0);
    // A name that fails the check does not fail here; it falls through to the full walk, which
    // gives the verdict.
    if (inRoot && RestoreDest::isSafeName(path.substr(slash + 1))) {
        name = path.substr(slash + 1);
        _dirFd = _rootFd.get();
        _dirDev = _rootDev;
        return RestoreDest::RESOLVE_OK;
    }
    // Reused only when the item's parent path equals the held path exactly; a deeper or sibling
    // folder goes through the walk.
    if (slash != std::string::npos && slash > 0 && _heldFd.valid() && path.compare(0, slash, _heldPath) == 0 &&
        _heldPath.size() == slash) {
        name = path.substr(slash + 1);
        if (RestoreDest::isSafeName(name) && heldFolderStillThere()) {
            _dirFd = _heldFd.get();
            _dirDev = _heldDev;
            return RestoreDest::RESOLVE_OK;
        }
    }
    // Dropped before the walk, so a failed walk leaves no held folder behind.
    dropHeldFolder();
    UniqueFd parent;
    const RestoreDest::ResolveStatus status = RestoreDest::openParent(_rootFd.get(), _destRoot, path, parent, name);
    if (status != RestoreDest::RESOLVE_OK) {
        return status;
    }
    struct stat st;
    // With no slash, or a failed fstat, `_heldPath` stays empty. The new descriptor then serves
    // this item only, since a reuse needs slash > 0 and a matching path length.
    _dirDev = 0;
    if (slash != std::string::npos && fstat(parent.get(), &st) == 0) {
        _heldDev = static_cast<unsigned long long>(st.st_dev);
        _heldIno = static_cast<unsigned long long>(st.st_ino);
        _heldPath = path.substr(0, slash);
        _dirDev = _heldDev;
    }
    _heldFd = std::move(parent);
    _dirFd = _heldFd.get();
    return RestoreDest::RESOLVE_OK;
}

// Clears the per-item names and type but not `_fd`, `_written`, `_endsSparse` or `_error`; callers
// reset the descriptor themselves, and Open resets the counters.
void ClientRestore::forgetItem()
{
    _dirFd = -1;
    _unnamed = false;
    _workPath.clear();
    _finalPath.clear();
    _linkTarget.clear();
    _workName.clear();
    _finalName.clear();
    _type = FILE_TYPE_NONE;
    _opt = IMG_OVERWRITE_SKIP;
}

// Nothing is removed for an item without a folder, one worked in place, or an unnamed file, since
// none of these has a temporary name of its own.
void ClientRestore::removeTemp()
{
    if (_dirFd < 0 || inPlace() || _unnamed) {
        return;
    }
    if (RestoreDest::removeTreeAt(_dirFd, _workName) != 0) {
        IMGERR(1, "Error: removing %s failed", _workPath.c_str());
    }
}

int ClientRestore::Open(std::string path, IMG_OVERWRITE_OPT opt, FileType type)
{
    // Reset before the checks, so a refused Open still starts the byte count and the sparse flag
    // afresh.
    _written = 0;
    _endsSparse = false;
    // The option check relies on IMG_OVERWRITE_ALL and IMG_OVERWRITE_SKIP bounding the enum's
    // values.
    if (type == FILE_TYPE_NONE || path.empty() || opt < IMG_OVERWRITE_ALL || opt > IMG_OVERWRITE_SKIP) {
        IMGERR(0, "Invalid parameters[%s][%d]", path.c_str(), (int)type);
        return -1;
    }
    // An item left open from before is committed; if that commit fails, this Open fails too and
    // nothing new is opened.
    if (_fd.valid() || !_finalPath.empty()) {
        if (Close(CLOSE_COMMIT) != 0) {
            IMGERR(0, "Error: close err\n");
            return -1;
        }
    }
    PathStrip(path);
    if (_destRoot.empty()) {
        _error = ERR_OTHER;
        IMGERR(0, "BUG: no destination folder set before opening %s", path.c_str());
        return -1;
    }

    std::string name;
    if (resolveParent(path, name) != 0) {
        return -1;
    }
    // Regular files that take content first try an unnamed file. These fields are set beforehand
    // because openUnnamed logs `_finalPath` and copies it into `_workPath`.
    if (type == FILE_TYPE_REG && opt != IMG_OVERWRITE_META) {
        // What stands at the name is met by the link at commit: replaced, or
        // left alone for the skip option.
        _finalPath = path;
        _opt = opt;
        _type = type;
        _finalName = name;
        const int rc = openUnnamed();
        // -1 has already set `_error` and the state is cleared; 0 means the unnamed file is open.
        if (rc < 0) {
            forgetItem();
        }
        if (rc <= 0) {
            return rc;
        }
        // Result 1: no unnamed file here, so the fields are cleared and openNamed takes the named
        // route, setting them again.
        _finalPath.clear();
        _finalName.clear();
    }

    return openNamed(path, name, opt, type);
}

// Turns the resolve status into 0 or -1, setting the error kind. A name that leaves the
// destination also gets an engine bad-file record.
int ClientRestore::resolveParent(const std::string& path, std::string& name)
{
    switch (openParentOf(path, name)) {
    case RestoreDest::RESOLVE_OK:
        return 0;
    case RestoreDest::RESOLVE_OUTSIDE:
        _error = ERR_BAD_CONTENT;
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path, "");
        IMGERR(0, "Error: refusing restored name [%s]: it does not stay below the destination folder [%s]",
               path.c_str(), _destRoot.c_str());
        return -1;
    case RestoreDest::RESOLVE_FAILED:
        setErrorFromErrno(errno);
        IMGERR(1, "Error: opening the folders on the way to %s failed (a symbolic link is never followed)",
               path.c_str());
        return -1;
    }
    // A status other than the three listed fails without setting an error kind.
    return -1;
}

int ClientRestore::openNamed(const std::string& path, const std::string& name, IMG_OVERWRITE_OPT opt, FileType type)
{
    struct stat st;
    bool exists = false;
    bool isFolder = false;
    // Looked up by name in the parent, without following a link. ENOENT or ENOTDIR below counts as
    // "nothing there".
    if (fstatat(_dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        exists = true;
        isFolder = S_ISDIR(st.st_mode);
    } else if (errno != ENOENT && errno != ENOTDIR) {
        setErrorFromErrno(errno);
        IMGERR(1, "Error: lstat() on %s failed [%d/%m]\n", path.c_str(), errno);
        return -1;
    }
    // An existing folder restored as a folder with ALL is updated in place, so its present entries
    // stay.
    if (type == FILE_TYPE_DIR && exists && isFolder && opt == IMG_OVERWRITE_ALL) {
        opt = IMG_OVERWRITE_META;
    }

    _finalPath = path;
    _opt = opt;
    _type = type;
    _finalName = name;

    int rc;
    // Present with SKIP: skipped. Present with META: opened as is. Present otherwise, or any
    // absent non-folder: a temporary. Only an absent folder is created directly at its final name.
    if (exists && opt == IMG_OVERWRITE_SKIP) {
        _error = ERR_SKIPPED;
        rc = -1;
    } else if (exists && opt == IMG_OVERWRITE_META) {
        rc = openExisting();
    } else if (exists || type != FILE_TYPE_DIR) {
        rc = createTemp();
    } else {
        rc = createFolder();
    }
    // On any failure the descriptor is closed and the temporary, if one was made, is removed;
    // `_error` keeps the reason.
    if (rc != 0) {
        _fd.reset();
        removeTemp();
        forgetItem();
        return -1;
    }
    return 0;
}

// Works in place: the work name is the final name. Regular files and folders get a read-only
// descriptor for metadata, since DataWrite refuses META items; links and the listed other types
// open nothing.
int ClientRestore::openExisting()
{
    _workPath = _finalPath;
    _workName = _finalName;
    switch (static_cast<int>(_type)) {
    case FILE_TYPE_REG:
    case FILE_TYPE_DIR:
        // Never through a link: a link found here is refused.
        _fd.reset(openat(_dirFd, _finalName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!_fd.valid()) {
            setErrorFromErrno(errno);
            IMGERR(1, "Error: fopening %s failed\n", _finalPath.c_str());
            return -1;
        }
        return 0;
    case FILE_TYPE_SYMLINK:
    case FILE_TYPE_UNKNOWN:
    case 5:
    case 6:
        return 0;
    default:
        IMGERR(1, "Error: opening %s failed\n", _finalPath.c_str());
        return -1;
    }
}

int ClientRestore::createTemp()
{
    // The folder part keeps its trailing slash: final "/r/a/f" with name "f" gives "/r/a/", so
    // `folder + tempName` is a sibling path.
    const std::string folder = _finalPath.substr(0, _finalPath.size() - _finalName.size());
    std::string tempName;
    if (_type == FILE_TYPE_DIR) {
        // A folder's temporary is a new folder beside the final name, reopened read-only without
        // following links to get its descriptor.
        if (RestoreDest::createTempFolderAt(_dirFd, _finalName, tempName) != 0) {
            setErrorFromErrno(errno);
            IMGERR(1, "Error: creating temporal directory %s failed\n", (_finalPath + kFolderTemplateTail).c_str());
            return -1;
        }
        _workName = tempName;
        _workPath = folder + tempName;
        _fd.reset(openat(_dirFd, tempName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!_fd.valid()) {
            setErrorFromErrno(errno);
            IMGERR(1, "Error: opening temporal directory %s failed\n", _workPath.c_str());
            return -1;
        }
        return 0;
    }

    UniqueFd fd(RestoreDest::createTempFileAt(_dirFd, _finalName, tempName));
    if (!fd.valid()) {
        setErrorFromErrno(errno);
        IMGERR(1, "Error: creating temp file for %s failed", _finalPath.c_str());
        return -1;
    }
    _workName = tempName;
    _workPath = folder + tempName;
    // Otherwise only a reserved name: a link is made there at commit.
    if (_type == FILE_TYPE_REG) {
        // For other types `fd` closes when it goes out of scope, leaving only the reserved file.
        _fd = std::move(fd);
    }
    return 0;
}

// 0 with the unnamed file open, 1 when this writer or the file system has
// none (the caller takes a named temporary), or -1 (logged).
int ClientRestore::openUnnamed()
{
    // The results are cached: devices that refused are listed, and `_unnamedLink` starts below
    // zero, is probed once with canLinkUnnamed, then stays 1 or 0.
    if (!_unnamedWanted) {
        return 1;
    }
    for (unsigned long long dev : _unnamedRefusedDevs) {
        if (dev == _dirDev) {
            return 1;
        }
    }
    if (_unnamedLink < 0) {
        _unnamedLink = RestoreDest::canLinkUnnamed() ? 1 : 0;
    }
    if (_unnamedLink == 0) {
        return 1;
    }
    UniqueFd fd(RestoreDest::createUnnamedFileAt(_dirFd));
    if (!fd.valid()) {
        const int err = errno;
        // A refusal is recorded per device, so later items on the same file system skip the
        // attempt; any other error fails the Open.
        if (RestoreDest::unnamedRefused(err)) {
            _unnamedRefusedDevs.push_back(_dirDev);
            return 1;
        }
        setErrorFromErrno(err);
        IMGERR(1, "Error: creating temp file for %s failed", _finalPath.c_str());
        return -1;
    }
    _fd = std::move(fd);
    // An unnamed file has no work name; its work path is the final path, used by logs and the
    // metadata calls.
    _unnamed = true;
    _workName.clear();
    _workPath = _finalPath;
    return 0;
}

int ClientRestore::createFolder()
{
    _workPath = _finalPath;
    _workName = _finalName;
    // Created with 0755 straight at the final name; MetaWrite later sets the restored mode through
    // the descriptor.
    if (mkdirat(_dirFd, _finalName.c_str(), 0755) != 0) {
        setErrorFromErrno(errno);
        IMGERR(1, "Error: creating directory %s failed\n", _finalPath.c_str());
        return -1;
    }
    _fd.reset(openat(_dirFd, _finalName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!_fd.valid()) {
        setErrorFromErrno(errno);
        IMGERR(1, "Error: opening dir %s failed\n", _finalPath.c_str());
        return -1;
    }
    return 0;
}

// Returns `len` on success. A link's target builds up in `_linkTarget` with no descriptor. A
// regular file's hole only moves the file offset, and the size catches up in EndWrite.
int ClientRestore::DataWrite(const char* buf, int len, bool sparse)
{
    const bool isLink = _type == FILE_TYPE_SYMLINK && !_finalPath.empty();
    if (!_fd.valid() && !isLink) {
        IMGERR(0, "Error: please call ClientRestore::Open() before calling ClientRestore::DataWrite()\n");
        return -1;
    }
    if (_opt == IMG_OVERWRITE_META) {
        IMGERR(0, "Error: %s is opened as IMG_OVERWRITE_META that is not allowed to write content\n",
               _finalPath.c_str());
        return -1;
    }
    // A length of 0 is accepted; a null buffer is allowed only for a hole.
    if (len < 0 || (len > 0 && !buf && !sparse)) {
        IMGERR(0, "Invalid parameters[%s][%d]", _finalPath.c_str(), len);
        return -1;
    }
    if (isLink) {
        if (sparse) {
            // A hole in a link target becomes NUL bytes, which commit then refuses.
            _linkTarget.append(static_cast<size_t>(len), '\0');
        } else {
            _linkTarget.append(buf, static_cast<size_t>(len));
        }
        _written += len;
        return len;
    }
    if (_type == FILE_TYPE_DIR) {
        IMGERR(0, "Error: %s is a directory that is not allowed to write content\n", _finalPath.c_str());
        return -1;
    }
    if (_type != FILE_TYPE_REG) {
        IMGERR(0, "Error: please call ClientRestore::Open() before calling ClientRestore::DataWrite()\n");
        return -1;
    }
    if (sparse) {
        // Seeking past the end leaves the file size unchanged, which is why `_endsSparse` is kept
        // for EndWrite.
        if (lseek(_fd.get(), len, SEEK_CUR) < 0) {
            setErrorFromErrno(errno);
            IMGERR(1, "Error: seeking file offset %d failed\n", len);
            return -1;
        }
    } else if (WriteToFile(_fd.get(), buf, len, true) != 0) {
        setErrorFromEngine();
        IMGERR(1, "Error: writing restored file %s failed", _workPath.c_str());
        return -1;
    }
    _written += len;
    // Reflects only the latest piece: a hole followed by data leaves it false.
    _endsSparse = sparse;
    return len;
}

// Touches no member state and does not move the file offset, so several threads can write disjoint
// ranges at once. It returns an errno value (EINVAL for misuse) rather than -1 and sets no error
// kind; the caller reports through DataWriteFailed.
int ClientRestore::DataWriteAt(struct iovec* iov, int count, int64_t offset) const
{
    if (!_fd.valid() || _type != FILE_TYPE_REG || _opt == IMG_OVERWRITE_META || offset < 0 || count < 0) {
        IMGERR(0, "Error: positional write to %s, which is not a regular file open for content", _finalPath.c_str());
        return EINVAL;
    }
    if (!OVRE::Backup::pwritevFull(_fd.get(), iov, count, offset)) {
        // Saved before logging so the return value is the write's own errno.
        const int err = errno;
        IMGERR(1, "Error: writing restored file %s at %lld failed", _workPath.c_str(),
               static_cast<long long>(offset));
        return err;
    }
    return 0;
}

// Puts the positioned write's errno back so the engine mapping records that failure.
void ClientRestore::DataWriteFailed(int err)
{
    errno = err;
    setErrorFromEngine();
}

// Called after positioned writes: `end` may not fall below the bytes already counted. The sparse
// flag changes only when `end` moves past them. From 0 to 4096 ending in a hole sets it; a second
// call at 4096 keeps it.
int ClientRestore::DataWrittenTo(int64_t end, bool endsSparse)
{
    if (!_fd.valid() || _type != FILE_TYPE_REG || end < _written) {
        IMGERR(0, "Error: %s cannot end its content at %lld", _finalPath.c_str(), static_cast<long long>(end));
        return -1;
    }
    // Later sequential writes and the size check go on from here.
    if (lseek(_fd.get(), static_cast<off_t>(end), SEEK_SET) < 0) {
        setErrorFromErrno(errno);
        IMGERR(1, "Error: seeking file offset %lld failed\n", static_cast<long long>(end));
        return -1;
    }
    if (end > _written) {
        _endsSparse = endsSparse;
    }
    _written = end;
    return 0;
}

// Only acts on a regular content file with at least one byte whose last piece was a hole. For 8192
// bytes ending in a hole, reading byte 8191 finds nothing, so a zero is written there and the size
// becomes 8192.
int ClientRestore::EndWrite()
{
    if (_type != FILE_TYPE_REG || !_fd.valid() || _opt == IMG_OVERWRITE_META || _written <= 0 || !_endsSparse) {
        return 0;
    }
    // Seeking past the end does not extend a file: rewrite the last byte, a zero
    // when the content ended with a sparse block.
    char last = 0;
    const long long n = preadFull(_fd.get(), &last, 1, _written - 1);
    if (n < 0) {
        setErrorFromErrno(errno);
        IMGERR(1, "Error: reading the last byte failed\n");
        return -1;
    }
    // A read past the end returns 0 bytes. Otherwise the byte that is there is written back
    // unchanged.
    if (n == 0) {
        last = 0;
    }
    if (!pwriteFull(_fd.get(), &last, 1, _written - 1)) {
        setErrorFromEngine();
        IMGERR(1, "Error: writing the last byte failed");
        return -1;
    }
    // Cleared so a second call, such as Close after SetOwnMeta, does nothing.
    _endsSparse = false;
    return 0;
}

int ClientRestore::Close(CLOSE_TYPE type)
{
    // Unnamed files take their own path: there is no temporary to rename or remove.
    if (_unnamed) {
        return closeUnnamed(type);
    }
    if (_fd.valid()) {
        // The sparse tail is settled and the descriptor closed before any rename, so the final
        // name never shows a short or unclosed file.
        int failed = EndWrite();
        if (failed == 0 && _fd.close() != 0) {
            setErrorFromErrno(errno);
            IMGERR(1, "Error: fclose failed");
            failed = -1;
        }
        _fd.reset();
        if (failed != 0) {
            // The item is incomplete: it never reaches its final name.
            if (type != CLOSE_LEAVE) {
                removeTemp();
            }
            forgetItem();
            return -1;
        }
    }
    if (inPlace()) {
        forgetItem();
        return 0;
    }
    // Past this point a temporary is expected, so both the work name and the final name must be
    // set.
    if (_workName.empty() || _finalName.empty()) {
        IMGERR(0, "Error: invalid case\n");
        forgetItem();
        return -1;
    }

    int rc = 0;
    switch (type) {
    case CLOSE_LEAVE:
        break;
    case CLOSE_DISCARD:
        if (RestoreDest::removeTreeAt(_dirFd, _workName) != 0) {
            IMGERR(1, "Error: removing %s failed", _workPath.c_str());
            rc = -1;
        }
        break;
    case CLOSE_COMMIT:
        rc = commit();
        break;
    default:
        IMGERR(0, "Error: unknown close type %d", (int)type);
        // An unknown close type also removes the temporary, so it is not left behind.
        removeTemp();
        rc = -1;
        break;
    }
    forgetItem();
    return rc;
}

// An unnamed file goes with its descriptor: nothing is left to remove, a
// temporary of its commit aside.
int ClientRestore::closeUnnamed(CLOSE_TYPE type)
{
    int rc = 0;
    if (type == CLOSE_COMMIT) {
        rc = commitUnnamed();
    } else if (type != CLOSE_DISCARD && type != CLOSE_LEAVE) {
        IMGERR(0, "Error: unknown close type %d", (int)type);
        rc = -1;
    }
    _fd.reset();
    forgetItem();
    return rc;
}

int ClientRestore::commitUnnamed()
{
    // The size is final before the file gets a name.
    if (EndWrite() != 0) {
        return -1;
    }
    if (RestoreDest::linkUnnamedAt(_fd.get(), _dirFd, _finalName) == 0) {
        if (_fd.close() != 0) {
            setErrorFromErrno(errno);
            IMGERR(1, "Error: fclose failed");
            // After a failed close the name just linked is taken away again, so no unchecked file
            // stays at the final name.
            unlinkat(_dirFd, _finalName.c_str(), 0);
            return -1;
        }
        return 0;
    }
    if (errno != EEXIST) {
        setErrorFromErrno(errno);
        IMGERR(1, "Error: linking %s failed", _finalPath.c_str());
        return -1;
    }
    // The item in the way is kept under SKIP, and the unnamed file is dropped.
    if (_opt == IMG_OVERWRITE_SKIP) {
        _error = ERR_SKIPPED;
        return -1;
    }
    // Something is in the way: it is replaced as a named temporary replaces it.
    std::string tempName;
    if (RestoreDest::linkUnnamedTempAt(_fd.get(), _dirFd, _finalName, tempName) != 0) {
        setErrorFromErrno(errno);
        IMGERR(1, "Error: creating temp file for %s failed", _finalPath.c_str());
        return -1;
    }
    // From here the item is a named temporary, so removeTemp can delete it if the close or the
    // commit fails.
    _unnamed = false;
    _workName = tempName;
    _workPath = _finalPath.substr(0, _finalPath.size() - _finalName.size()) + tempName;
    if (_fd.close() != 0) {
        setErrorFromErrno(errno);
        IMGERR(1, "Error: fclose failed");
        removeTemp();
        return -1;
    }
    return commit();
}

int ClientRestore::commit()
{
    if (_type == FILE_TYPE_SYMLINK) {
        // symlinkat takes a C string, so an embedded NUL would silently cut the target short.
        if (_linkTarget.find('\0') != std::string::npos) {
            _error = ERR_BAD_CONTENT;
            ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, _finalPath, "");
            IMGERR(0, "Error: symbolic link target of %s holds a NUL byte", _finalPath.c_str());
            removeTemp();
            return -1;
        }
        // The reserved file made by createTemp is removed, where one is present, so the link can
        // be created under the same work name.
        if (unlinkat(_dirFd, _workName.c_str(), 0) != 0 && errno != ENOENT) {
            setErrorFromErrno(errno);
            IMGERR(1, "failed to unlink temp file[%s]", _workPath.c_str());
            return -1;
        }
        if (symlinkat(_linkTarget.c_str(), _dirFd, _workName.c_str()) != 0) {
            setErrorFromErrno(errno);
            IMGERR(1, "failed to create symlink[%s]", _workPath.c_str());
            return -1;
        }
    }

    RestoreDest::RenameStep step;
    std::string aside;
    // `step` names the stage of the replace that failed, and `aside` is the name the old item was
    // moved to.
    if (RestoreDest::replaceAt(_dirFd, _workName, _finalName, step, aside) == 0) {
        return 0;
    }
    const int err = errno;
    setErrorFromErrno(err);
    const std::string folder = _finalPath.substr(0, _finalPath.size() - _finalName.size());
    // Restored after the path is built, so the log reports the rename's errno.
    errno = err;
    switch (step) {
    case RestoreDest::RENAME_CHECK:
        IMGERR(1, "Error: checking %s failed", _finalPath.c_str());
        break;
    case RestoreDest::RENAME_ASIDE:
        IMGERR(1, "Error: renaming %s as %s failed\n", _finalPath.c_str(), (folder + aside).c_str());
        break;
    case RestoreDest::RENAME_MOVE:
        IMGERR(1, "Error: renaming %s as %s failed\n", _workPath.c_str(), _finalPath.c_str());
        break;
    case RestoreDest::RENAME_CLEANUP:
        // The new item is in place; what it replaced could not be removed.
        IMGERR(1, "Error: deleting %s (rename from %s) failed\n", (folder + aside).c_str(), _finalPath.c_str());
        return -1;
    }
    // Failed before the new item reached its final name, so its temporary is removed.
    removeTemp();
    return -1;
}

// Regular files and folders get owner, mode and times through their descriptor. A link gets times
// only, set by name in its folder without following it. Other types do nothing and return 0.
int ClientRestore::MetaWrite(const FILE_INFO& info)
{
    if (_type == FILE_TYPE_REG || _type == FILE_TYPE_DIR) {
        if (!_fd.valid()) {
            IMGERR(0, "Error: please call ClientRestore::Open() before calling ClientRestore::DataWrite()\n");
            return -1;
        }
        // Whichever thread read the file, it ends with the same owner and mode.
        if (setOwnOwnerAndMode(info) != 0) {
            return -1;
        }
        if (!restoreFdTime(_fd.get(), _workPath, info,
                           RESTORE_TIME_CRTIME | RESTORE_TIME_ATIME | RESTORE_TIME_MTIME)) {
            IMGERR(1, "Error: failed to restore file timestamp [%s]\n", _workPath.c_str());
            return -1;
        }
        return 0;
    }
    if (_type == FILE_TYPE_SYMLINK) {
        if (_finalPath.empty() || _dirFd < 0) {
            IMGERR(0, "Error: invalid usage");
            return -1;
        }
        if (!restoreTimeAt(_dirFd, _finalName, _finalPath, info, RESTORE_TIME_ATIME | RESTORE_TIME_MTIME)) {
            IMGERR(1, "Error: failed to restore symbolic link file timestamp [%s]\n", _finalPath.c_str());
            return -1;
        }
    }
    return 0;
}

// The first parameter is unused. Times are set through the descriptor when one is open, otherwise
// by work name in the item's folder, and otherwise by path.
int ClientRestore::MetaSet(int, const FILE_INFO& info)
{
    const unsigned all = RESTORE_TIME_CRTIME | RESTORE_TIME_ATIME | RESTORE_TIME_MTIME;
    bool ok;
    if (_fd.valid()) {
        ok = restoreFdTime(_fd.get(), _workPath, info, all);
    } else if (_dirFd >= 0) {
        // An item without descriptor is a link or a reserved name: never followed.
        ok = restoreTimeAt(_dirFd, _workName, _workPath, info, all);
    } else {
        ok = restoreFileTime(_workPath, info, all);
    }
    if (!ok) {
        IMGERR(1, "Error: failed to restore file timestamp [%s]\n", _workPath.c_str());
        return -1;
    }
    return 0;
}

// `consistent` turns false only for an empty link or a size mismatch. Folders are never checked,
// and -1 means the size could not be read.
int ClientRestore::CheckWrittenSize(const FILE_INFO& info, bool& consistent)
{
    consistent = true;
    // The record's mode carries the st_mode file type bits.
    const mode_t kind = static_cast<mode_t>(info.mode) & S_IFMT;
    if (kind == S_IFDIR) {
        return 0;
    }
    const int64_t size = getFileSize();
    if (size < 0) {
        PROTO_LOG("failed to get restore file size");
        return -1;
    }
    // A link with an empty target counts as inconsistent whatever size the record holds.
    if (kind == S_IFLNK && size == 0) {
        consistent = false;
        PROTO_LOG("Warning: restore symbolic link [%s] is empty", _finalPath.c_str());
        return 0;
    }
    if (size != info.size) {
        consistent = false;
        PROTO_LOG("Warning: restore file [%s] size is inconsistency (%lld vs. %lld)", _finalPath.c_str(),
                  static_cast<long long>(size), static_cast<long long>(info.size));
    }
    return 0;
}

int64_t ClientRestore::getFileSize()
{
    // A link's size is the target gathered so far, or the lstat size of the link already at its
    // work name.
    if (_type == FILE_TYPE_SYMLINK) {
        if (!_linkTarget.empty()) {
            return static_cast<int64_t>(_linkTarget.size());
        }
        struct stat st;
        if (_dirFd < 0 || fstatat(_dirFd, _workName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            setErrorFromErrno(_dirFd < 0 ? ENOENT : errno);
            IMGERR(1, "Error: lstat failed");
            return -1;
        }
        return st.st_size;
    }
    if (!_fd.valid()) {
        IMGERR(0, "Error: no file was opened");
        return -1;
    }
    if (_type != FILE_TYPE_REG && _type != FILE_TYPE_DIR) {
        IMGERR(0, "Error: fstat failed");
        return -1;
    }
    if (_type == FILE_TYPE_REG && !inPlace()) {
        // A file of our own making holds exactly what was written into it.
        return _written;
    }
    // Folders and in-place files use the larger of the offset and the stat size. A trailing hole
    // not yet settled leaves the offset beyond the size: offset 8192, size 4096 gives 8192.
    const off_t pos = lseek(_fd.get(), 0, SEEK_CUR);
    if (pos < 0) {
        setErrorFromErrno(errno);
        IMGERR(1, "Error: lseek failed");
        return -1;
    }
    struct stat st;
    if (fstat(_fd.get(), &st) != 0) {
        setErrorFromErrno(errno);
        IMGERR(1, "Error: fstat failed");
        return -1;
    }
    return pos > st.st_size ? static_cast<int64_t>(pos) : static_cast<int64_t>(st.st_size);
}

int ClientRestore::ProbeAt(const std::string& path, bool& exists, bool& isFolder)
{
    // Probes a path relative to the destination; no per-item state is read or changed.
    if (_destRoot.empty() || RestoreDest::probeAt(_rootFd.get(), _destRoot, path, exists, isFolder) != 0) {
        setErrorFromErrno(_destRoot.empty() ? ENOENT : errno);
        IMGERR(1, "Error: lstat() on %s failed [%d/%m]\n", path.c_str(), errno);
        ImgErrorCode::setError(path, "");
        return -1;
    }
    return 0;
}

int ClientRestore::SetMetaAt(const std::string& path, const FILE_INFO& info, unsigned mask, unsigned* notSet)
{
    std::string item = path;
    PathStrip(item);
    // Preset to every part that would be tried, so an early failure reports all of them as not
    // set. The owner counts only for root.
    unsigned failed = META_MODE | META_TIMES | (_asRoot ? static_cast<unsigned>(META_OWNER) : 0u);
    if (notSet != nullptr) {
        *notSet = failed;
    }
    UniqueFd parent;
    std::string name;
    const RestoreDest::ResolveStatus status = _destRoot.empty() ? RestoreDest::RESOLVE_OUTSIDE
                                                                : RestoreDest::openParent(_rootFd.get(), _destRoot,
                                                                                          item, parent, name);
    if (status != RestoreDest::RESOLVE_OK) {
        setErrorFromErrno(status == RestoreDest::RESOLVE_FAILED ? errno : EINVAL);
        IMGERR(1, "Error: opening the folders on the way to %s failed (a symbolic link is never followed)",
               item.c_str());
        return -1;
    }
    struct stat st;
    if (fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        setErrorFromErrno(errno);
        IMGERR(1, "Error: stat %s failed.", item.c_str());
        return -1;
    }
    failed = 0;
    int firstErr = 0;
    // Each failed part is logged and recorded, and the first errno is kept for the error kind; the
    // next part is still tried.
    const auto fail = [&](unsigned part, const char* what) {
        const int err = errno;
        if (firstErr == 0) {
            firstErr = err;
        }
        failed |= part;
        errno = err;
        IMGERR(1, "Error: setting the %s of %s failed", what, item.c_str());
    };
    // The owner first: a change of owner may clear mode bits.
    if (_asRoot && fchownat(parent.get(), name.c_str(), info.uid, info.gid, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(META_OWNER, "owner");
    }
    // A link's mode is never set, since mode changes would act on its target; only the permission
    // bits are applied.
    if (!S_ISLNK(st.st_mode) &&
        RestoreDest::setModeAt(parent.get(), name, static_cast<mode_t>(info.mode) & kRestoredModeBits) != 0) {
        fail(META_MODE, "mode");
    }
    if (!restoreTimeAt(parent.get(), name, item, info, mask)) {
        fail(META_TIMES, "times");
    }
    if (notSet != nullptr) {
        *notSet = failed;
    }
    if (failed == 0) {
        return 0;
    }
    // The kind comes from the first failure; EIO stands in when no errno was caught.
    setErrorFromErrno(firstErr != 0 ? firstErr : EIO);
    return -1;
}

// Only for an open regular file. Its sparse tail, owner and mode, then the masked times are set
// through its descriptor, before any commit.
int ClientRestore::SetOwnMeta(const FILE_INFO& info, unsigned mask)
{
    if (_type != FILE_TYPE_REG || !_fd.valid()) {
        IMGERR(0, "Error: no regular file open to set the metadata of");
        return -1;
    }
    // A sparse tail is written first: a write after the times would change them.
    if (EndWrite() != 0) {
        return -1;
    }
    if (setOwnOwnerAndMode(info) != 0) {
        return -1;
    }
    return restoreFdTime(_fd.get(), _finalPath, info, mask) ? 0 : -1;
}

int ClientRestore::setOwnOwnerAndMode(const FILE_INFO& info)
{
    // The owner first: a change of owner may clear mode bits.
    if (_asRoot && fchown(_fd.get(), info.uid, info.gid) != 0) {
        setErrorFromErrno(errno);
        IMGERR(1, "Error: setting the owner of %s failed", _finalPath.c_str());
        return -1;
    }
    // Set-user-id, set-group-id and sticky bits are masked off by kRestoredModeBits.
    if (fchmod(_fd.get(), static_cast<mode_t>(info.mode) & kRestoredModeBits) != 0) {
        setErrorFromErrno(errno);
        IMGERR(1, "Error: setting the mode of %s failed", _finalPath.c_str());
        return -1;
    }
    return 0;
}
