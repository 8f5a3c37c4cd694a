#pragma once
// Writes one restored item at a time into the user's destination: a regular
// file, a folder or a symbolic link. A new item is built under a temporary name
// beside its final path and renamed onto it when committed; until then the final
// path keeps what it had. A writer may instead build a new regular file without
// any name (SetUnnamedCommit) and give it its final name at commit: then nothing
// of a file that fails is ever seen, or left behind by a crash. Nothing is ever
// written outside the destination folder (SetDestRoot): a name that could leave
// it is refused as damaged data, and no symbolic link on the way from the
// destination to an item is followed.
//
// Content, times and permission bits are restored (never set-user-id,
// set-group-id or sticky); the owner only when running as root.

#include <cstdint>
#include <string>
#include <vector>

struct iovec;

#include "base/unique_fd.h"
#include "ovrededup/filelist/file_info.h"

// What to do when something already exists at the final path.
enum IMG_OVERWRITE_OPT : int {
    IMG_OVERWRITE_ALL = 0,   // replace it
    IMG_OVERWRITE_META = 1,  // keep it and only write its metadata
    IMG_OVERWRITE_SKIP = 2,  // leave it alone
};

enum FileType : int {
    FILE_TYPE_NONE = 0,
    FILE_TYPE_REG = 1,
    FILE_TYPE_DIR = 2,
    FILE_TYPE_UNKNOWN = 3,
    FILE_TYPE_SYMLINK = 4,
};

// A name of one entry that stays inside its folder: not empty, not "." or "..",
// without "/" and without NUL. The walk of a restore checks every name with it.
bool isSafeRestoreName(const std::string& name);

class ClientRestore {
public:
    // Fixed to int: readers map a value beyond the list to their "unknown".
    enum Error : int {
        ERR_OTHER = 0,
        ERR_PERMISSION = 1,
        ERR_NO_SPACE = 2,
        ERR_QUOTA = 3,
        ERR_SKIPPED = 4,  // the item exists and the option is IMG_OVERWRITE_SKIP
        ERR_NAME_TOO_LONG = 5,
        ERR_IO = 6,
        ERR_BAD_CONTENT = 7,  // destination file missing, or damaged data such as a hostile name
        ERR_READ_ONLY = 8,    // the destination's file system is mounted read-only
    };

    enum CLOSE_TYPE {
        CLOSE_COMMIT = 1,
        CLOSE_DISCARD = 2,
        CLOSE_LEAVE = 3,  // forget the item and leave any temporary where it is
    };

    ClientRestore() = default;
    // An item still open is discarded.
    ~ClientRestore();
    ClientRestore(const ClientRestore&) = delete;
    ClientRestore& operator=(const ClientRestore&) = delete;

    // The destination folder that every item must lie below. It must exist; it
    // is the user's choice, so a link there is followed, once: every later
    // step starts from the folder opened here. 0 or -1.
    int SetDestRoot(const std::string& folder);
    const std::string& GetDestRoot() const { return _destRoot; }
    // New regular files are built unnamed where the file system allows it;
    // elsewhere, and where the final name is found taken at commit, the
    // temporary name is used as without it. With the skip option an item
    // found at the name then ends the file at Close (ERR_SKIPPED), not at Open.
    void SetUnnamedCommit(bool on) { _unnamedWanted = on; }

    // What lies at `path` (the destination or below it), without following a
    // link below the destination. 0, or -1 (logged).
    int ProbeAt(const std::string& path, bool& exists, bool& isFolder);
    // The attributes of an item that SetMetaAt may fail to set, as bits.
    enum MetaPart : unsigned {
        META_OWNER = 1,
        META_MODE = 2,
        META_TIMES = 4,
    };
    // After an item's commit: its owner (only as root), permission bits (not
    // of a link) and the times of `mask` from `info`, on the item at `path`
    // itself, never following a link. Each is tried even when one before it
    // failed (another user's folder takes none of them, a file system without
    // owners only the owner); those not set go to `notSet` when given. 0, or
    // -1 (logged), the error that of the first failure.
    int SetMetaAt(const std::string& path, const FILE_INFO& info, unsigned mask, unsigned* notSet = nullptr);
    // The same on the open regular file through its own descriptor, before it
    // is committed: no walk, no link to follow. 0, or -1 (logged).
    int SetOwnMeta(const FILE_INFO& info, unsigned mask);

    int Open(std::string path, IMG_OVERWRITE_OPT opt, FileType type);
    // The length written (sparse blocks are skipped over), or -1.
    int DataWrite(const char* buf, int len, bool sparse);
    // Gives a regular file its full length when it ends with sparse blocks.
    int EndWrite();
    // Writes that may come out of order, from several threads at once: the
    // pieces of iov at `offset` of the open regular file (iov is used up).
    // Nothing of the item changes: 0, or the errno of the failure, which
    // DataWriteFailed records once the writers are done.
    int DataWriteAt(struct iovec* iov, int count, int64_t offset) const;
    void DataWriteFailed(int err);
    // After positional writes: the content ends at `end`, the last of it a
    // hole when endsSparse. 0, or -1.
    int DataWrittenTo(int64_t end, bool endsSparse);
    // On the open file or folder, through its descriptor: owner (only as
    // root), permission bits and times from `info`. 0, or -1 (logged).
    int MetaWrite(const FILE_INFO& info);
    int MetaSet(int unused, const FILE_INFO& info);
    int AclSet(int, const char*, int) { return 0; }
    int ArchiveBitsSet(int, unsigned int) { return 0; }
    int XattrSet(int, const std::string&, const std::string&) { return 0; }
    int Close(CLOSE_TYPE type);
    // The item's size so far (a link: its target's length), or -1.
    int64_t getFileSize();
    // After the last data: does the open item's size match the record's (a
    // link must not be empty)? Folders always do. 0, or -1 when the size
    // cannot be had.
    int CheckWrittenSize(const FILE_INFO& info, bool& consistent);

    // The kind of the latest failure that names one.
    Error GetError() const { return _error; }
    const std::string& GetFinalPath() const { return _finalPath; }
    const std::string& GetWorkPath() const { return _workPath; }
    FileType GetType() const { return _type; }
    // IMG_OVERWRITE_META for an item that was already there and is only given its metadata.
    IMG_OVERWRITE_OPT GetOverwriteOpt() const { return _opt; }

private:
    // The open parent folder of `path` and its last name: the held folder when
    // `path` lies in it, else a fresh walk from the destination.
    int openParentOf(const std::string& path, std::string& name);
    // openParentOf for Open: 0, or -1 with the error recorded and logged.
    int resolveParent(const std::string& path, std::string& name);
    // Open's last step, the parent folder held: what stands at the name
    // decides between skipping, metadata only, a temporary and a new folder.
    int openNamed(const std::string& path, const std::string& name, IMG_OVERWRITE_OPT opt, FileType type);
    void dropHeldFolder();
    bool heldFolderStillThere() const;
    int openExisting();
    int createTemp();
    int openUnnamed();
    int commitUnnamed();
    int closeUnnamed(CLOSE_TYPE type);
    int createFolder();
    int commit();
    void forgetItem();
    // Owner (only as root) and permission bits of the open item, through its
    // descriptor. 0, or -1 (recorded and logged).
    int setOwnOwnerAndMode(const FILE_INFO& info);
    void setErrorFromErrno(int err);
    void setErrorFromEngine();
    void removeTemp();
    bool inPlace() const { return !_unnamed && _workName == _finalName; }

    std::string _workPath;
    std::string _finalPath;
    std::string _linkTarget;
    OVRE::Backup::UniqueFd _fd;
    FileType _type = FILE_TYPE_NONE;
    IMG_OVERWRITE_OPT _opt = IMG_OVERWRITE_SKIP;
    int64_t _written = 0;
    bool _endsSparse = false;  // the last write skipped a sparse block
    Error _error = ERR_OTHER;

    std::string _destRoot;
    OVRE::Backup::UniqueFd _rootFd;  // the destination, opened once
    unsigned long long _rootDev = 0;
    bool _asRoot = false;  // asked once per destination: the owner is set only as root
    int _dirFd = -1;       // the open item's parent folder (the held one)
    // The folder of the latest item, kept open for the next items in it; it is
    // checked before each use, and a folder swapped since is walked to again.
    OVRE::Backup::UniqueFd _heldFd;
    std::string _heldPath;
    unsigned long long _heldDev = 0;
    unsigned long long _heldIno = 0;
    std::string _finalName;          // the item's name in that folder
    std::string _workName;           // the temporary's name there, or _finalName in place
    unsigned long long _dirDev = 0;  // the file system of _dirFd

    bool _unnamedWanted = false;
    bool _unnamed = false;  // the open item is an unnamed file, linked at commit
    int _unnamedLink = -1;  // can unnamed files be linked: -1 not asked yet, 0 no, 1 yes
    std::vector<unsigned long long> _unnamedRefusedDevs;  // file systems without unnamed files
};
