#pragma once
// One backup target opened for reading: {repo}/{target}, with its catalogue
//
//   Config/target_info.db    table target_info: the target's properties, one row
//   Config/version_info.db   table version_info: one row per backup version
//   Config/target_ver.json   the format version of the two (img_data_ver.h)
//   Pool/vkey.db             wrapped version keys of an encrypted target
//
// Every database opens read-only and is never created; every setter refuses.
// Operations that take a TARGET_ERR set it to TARGET_ERR_GENERAL on entry and
// to TARGET_ERR_NONE on success.

#include <sqlite3.h>

#include <list>
#include <memory>
#include <set>
#include <string>

#include "backup/share_info.h"
#include "ovrededup/core/img_filter_opt.h"
#include "ovrededup/core/img_open_manager.h"
#include "ovrededup/core/img_target_status.h"
#include "ovrededup/core/img_version_info.h"
#include "ovrededup/core/img_vkey_db.h"
#include "ovrededup/core/vkey_pair.h"
#include "ovrededup/restore/img_recycle.h"

class ImgTarget {
public:
    enum TARGET_ERR : int {
        TARGET_ERR_NONE = 0,
        TARGET_ERR_GENERAL = 1,
        TARGET_ERR_BUSY = 2,
        TARGET_ERR_PERMISSION = 3,
        TARGET_ERR_REPO_PERMISSION = 4,
        TARGET_ERR_NEED_ROLLBACK = 5,
        TARGET_ERR_BROKEN = 6,
        TARGET_ERR_CHECKING = 7,
        TARGET_ERR_NOT_FOUND = 8,
        TARGET_ERR_RESERVED_9 = 9,
        TARGET_ERR_RESERVED_10 = 10,
        TARGET_ERR_VERSION_LOCKED = 11,
        TARGET_ERR_INVALID = 12,
        TARGET_ERR_NOT_OWNER = 13,
        TARGET_ERR_NOT_SUPPORT = 14,
        TARGET_ERR_RESERVED_15 = 15,
        TARGET_ERR_SUSPENDED = 16,
        TARGET_ERR_NO_SPACE = 17,
        TARGET_ERR_QUOTA = 18,
        TARGET_ERR_CANCEL = 19,
        TARGET_ERR_NEED_CHECK = 20,
    };

    // What an action needs on the target folder and which repository action it
    // implies (target_privilege.cpp): 1 rwx and ownership / 1, 2 r-x / 3,
    // 3 and 4 rwx / 6, 5 r-x / 7, 6 r-x / 8, 7 rwx / 9, 8 rwx / 10, 9 rwx / 11;
    // above 9 the repository check refuses.
    enum TARGET_ACT : int {
        TARGET_ACT_INVALID = 0,
        TARGET_ACT_OWNER = 1,
        TARGET_ACT_READ = 2,
        TARGET_ACT_3 = 3,
        TARGET_ACT_4 = 4,
        TARGET_ACT_5 = 5,
        TARGET_ACT_6 = 6,
        TARGET_ACT_7 = 7,
        TARGET_ACT_8 = 8,
        TARGET_ACT_9 = 9,
    };

    ImgTarget();
    ~ImgTarget();
    ImgTarget(const ImgTarget&) = delete;
    ImgTarget& operator=(const ImgTarget&) = delete;

    // ---- loading -----------------------------------------------------------

    // Config/target_info.db exists and is not empty; path receives the
    // database's path when it cannot be stat-ed.
    static bool IsImageTarget(SeqIdQueryFunc func, const std::string& repoPath, const std::string& targetId,
                              std::string& path);
    static bool IsImageTarget(SeqIdQueryFunc func, const std::string& repoPath, const std::string& targetId);

    // Opens every file of the target under the name a local cloud cache holds.
    void setSeqIdQueryFunc(const std::string& repoPath, const std::string& targetId);

    // 0 loaded; -2 a required file is missing or empty (restore-only); -1 any
    // other failure, the format version refused among them.
    int Load(const std::string& repoPath, const std::string& targetId, bool restoreOnly);
    // Closes every database; names, mode and query function stay. 0, or -1
    // when a close failed.
    int FreeAll();

    // True for a target format older than 0.3.0, which loads but whose versions do not.
    bool isOldFormat() const { return oldFormat_; }

    // ---- target information -----------------------------------------------

    // One field of target_info. out points at: std::string for name, apps,
    // option, status, pcmd, save_pcmd, file_chunk_index_size and privilege;
    // bool for ovreeabkp; long long for auth_user; int for pid and save_pid;
    // unsigned int for "owner_id" (the target folder's owner).
    int TargetInfoGet(const std::string& field, void* out, TARGET_ERR& err);
    int NameGet(std::string& name);
    int AppGet(std::string& apps);
    int OptionGet(std::string& option, TARGET_ERR& err);
    int StatusGet(ImgTargetStatus& status, TARGET_ERR& err);
    int EabkpGet(bool& eabkp);
    int PidGet(int& pid);
    int PcmdGet(std::string& pcmd);
    int SavePointProcessInfoGet(int& pid, std::string& pcmd);
    int FileChunkIndexSizeGet(std::string& size);
    // Empty when not loaded.
    std::string TargetIDGet();
    int PathGet(std::string& repoPath);
    std::string TargetAbsPathGet();

    static int OwnerGet(const std::string& repoPath, const std::string& targetId, unsigned int& uid,
                        TARGET_ERR& err);
    int OwnerGet(unsigned int& uid, TARGET_ERR& err);
    static int OwnerGroupGet(const std::string& repoPath, const std::string& targetId, unsigned int& gid);
    // Which of the three files a load needs are absent, as full paths.
    static int enumTargetLoadLackFile(const std::string& repoPath, const std::string& targetId,
                                      std::set<std::string>& missing);
    int getCloudBackupRollBackType(int versionId, bool& complete);

    // ---- version queries --------------------------------------------------

    // TARGET_ERR_NOT_FOUND when the version has no row.
    int VersionInfoGet(int id, VersionDetailType detail, VERSION_INFO& info, TARGET_ERR& err);
    int VersionInfoGet(int id, VERSION_INFO& info, TARGET_ERR& err);
    // Whether the version's backup completed, for a restore: a row whose
    // status is no status, or a missing row beside rows whose id no version
    // can have, is damage of version_info.db (named); -1 then, or with
    // TARGET_ERR_NOT_FOUND when the version simply has no row.
    int VersionCompleteGet(int id, bool& complete, TARGET_ERR& err);
    int SourceGet(int id, std::string& source, TARGET_ERR& err);
    int VersionSummaryGet(VERSION_SUMMARY& summary, TARGET_ERR& err);
    // The last id the version table's AUTOINCREMENT handed out; 0 when none, -1 on failure.
    int VersionSeqGet(TARGET_ERR& err);
    int getLastTagDbInfo(std::string& magic, long long& threshold);
    // The second newest complete version, -1 when there is none.
    int PrevCompleteVersionIDGetFromVersionInfo(int& id);
    // A target is never being backed up here: 0, out untouched.
    int IsBackingUp(bool& backingUp);
    // -1, out untouched.
    int IsVersionDeleting(bool& deleting);
    void checkVersionDelStatus(std::list<VERSION_INFO>& versions);
    void checkVersionDelStatus(VERSION_INFO& version);

    // ---- version listing (img_target_version_list.cpp) ---------------------

    // The versions the filter selects, ordered and paged, appended to the list.
    int VersionInfoGet(const IMG_FILTER_OPT& opt, VersionDetailType detail, std::list<VERSION_INFO>& versions,
                       TARGET_ERR& err);
    int VersionInfoGet(const IMG_FILTER_OPT& opt, std::list<VERSION_INFO>& versions, TARGET_ERR& err);
    // The number of versions the filter selects; order, offset and limit do not apply.
    int VersionTotalGet(const IMG_FILTER_OPT& opt, TARGET_ERR& err);
    // The shares of a version, appended with their metadata and bad flags;
    // "@AppConfig" and the internal shares only with includeInternal.
    int ShareListGet(int versionId, std::list<OVRE::Backup::ShareInfo>& shares, bool& hasMeta, TARGET_ERR& err,
                     bool includeInternal);

    // ---- resuming and status transitions ------------------------------------

    // Whether the newest version is a stopped backup that can be continued
    // (target_version_resume.cpp): on success versionId is its id, or -1 when
    // it cannot be resumed; 0, or -1 with both outputs untouched.
    int isResumable(bool& resumable, int& versionId);
    // Whether a process may move the target from `current` to `next`
    // (target_status_change.cpp): a TARGET_ERR, 0 when allowed. The holder is
    // the process the target records as holding `current`.
    int validChangeStatus(ImgTargetStatus current, ImgTargetStatus next, int holderPid, int callerPid,
                          const std::string& holderCmd, const std::string& callerCmd, bool holderAlive,
                          const std::list<int>& versionIds);

    // ---- refused changes --------------------------------------------------

    int NameSet(const std::string& name);
    int AppSet(const std::string& apps);
    int OptionSet(const std::string& option);
    int EabkpSet(bool eabkp);
    int VersionLock(int id, bool locked, TARGET_ERR& err);
    int resetDeposeTimeOnLastVersion();
    int setSuspendDupOnLastVersion();
    int TargetInfoSet(const std::string& field, const void* value);
    int StatusSet(ImgTargetStatus status);
    int PidSet(int pid);
    int PcmdSet(const std::string& pcmd);
    int FileChunkIndexSizeSet(const std::string& size);
    int SavePointProcessInfoSet();
    int SavePointProcessInfoClear();
    int IsSavePointProcessRunning();
    static int getTargetDetectTime(const std::string& repoPath, const std::string& targetId, long long& time);
    int waitSavePointProcess();
    // The read-only system never writes a status: -1, err untouched, no log line.
    int StatusChange(ImgTargetStatus status, TARGET_ERR& err);
    int StatusChange(ImgTargetStatus status, const std::list<int>& versionIds, TARGET_ERR& err);

    // ---- privileges (target_privilege.cpp) ---------------------------------

    // Whether the user may take the action on the target: err 0 allowed, 13 not
    // the owner, 4 the repository refused, 3 denied or no switch to the user,
    // 8 no target folder; action 0 leaves err as it was.
    static bool PrivilegeActCheck(const std::string& repoPath, const std::string& targetId, unsigned int uid,
                                  TARGET_ACT action, TARGET_ERR& err);
    // Action 1 when ownerLevel, else 2.
    static bool PrivilegeActCheck(const std::string& repoPath, const std::string& targetId, unsigned int uid,
                                  bool ownerLevel, TARGET_ERR& err);
    bool PrivilegeActCheck(unsigned int uid, TARGET_ACT action, TARGET_ERR& err);

    // ---- version keys (Pool/vkey.db, img_vkey_db.h) ------------------------

    bool loadVKeyDb(bool& hasIv);
    int checkVKeyDB(bool& hasIv) const;
    bool getDistinctVKey(int versionId, VKeyPair& pair);

private:
    // Logs and fails unless both catalogue databases are open.
    bool loadedCheck() const;
    // Logs the RESTORE_ONLY refusal of a setter; always -1.
    int refuseRestoreOnly() const;
    void closeCatalogue();
    // The steps of Load, each logging its own failure; Load empties the
    // names and closes the catalogue when one fails.
    int loadCatalogue(const std::string& targetId, bool restoreOnly);
    // The files a restore-only load needs; the first one missing (or an
    // empty target_info.db) goes into the error record.
    bool requiredFilesPresent();
    // Refuses a format version this engine does not read; sets oldFormat_.
    bool checkFormatVersion();
    // Opens target_info.db and version_info.db afresh.
    bool openCatalogue();
    // What a writing loader would add must already be there.
    bool checkWritingSchema();
    int probeColumn(const char* column, bool& found, const char* failText);
    // Names version_info.db as damaged when SQLite's answer rc says so.
    void nameVersionDbDamage(int rc) const;
    // Names version_info.db as damaged, for `what`.
    void nameVersionDb(const char* what) const;
    // 1 when a row holds an id no version can have, 0 when none does, -1 when it cannot be told.
    int hasImpossibleVersionId();
    // Checks the detail, probes the optional version_info columns and gives the
    // select list (`head` then the optional columns that exist) a row read of
    // that detail expects; `suspendHistoryFailText` is logged when that probe fails.
    int versionRowSelect(VersionDetailType detail, const char* head, const char* suspendHistoryFailText,
                         VersionRowColumns& selected, std::string& columns);

    std::string repoPath_;
    std::string targetId_;
    sqlite3* targetDb_ = nullptr;
    sqlite3* versionDb_ = nullptr;
    ImgVKeyDb vkeyDb_;                     // opened on first use; bound to the names and function
    bool restoreOnly_ = false;
    bool oldFormat_ = false;
    SeqIdQueryFunc seqIdFunc_;
    ImgRecycle recycle_;
};

// Whether a restore from the version may start while the target is in `status`
// (target_status_change.cpp): a TARGET_ERR, 0 when it may. Some statuses decide
// alone; the others admit only a "Complete" version.
int is_allow_to_restore(ImgTarget& target, ImgTargetStatus status, int versionId);
