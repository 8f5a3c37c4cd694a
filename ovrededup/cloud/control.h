#pragma once
// A party's control folder of a remote image: Control/@writer for the party
// that backs up into the image, Control/@reader... for each restore or
// browse. The folder exists locally in the cache image and remotely; the
// writer keeps there its committed sequence id, its operation and stage, and
// the versions it acts on, either in the legacy one-value files or in the
// names of control-info and control-format files:
//
//   v<version>.<seqID>.<seqIDTmp>.<serial>.<versionId>.<status>.<stage>.cinfo
//   v<version>.cformat
//
// This system only reads control files; the writer side's names and
// operations are carried so that the class keeps its whole vocabulary.

#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "backup/version_info.h"
#include "ovrededup/cloud/cloud_context.h"
#include "ovrededup/cloud/file_transfer.h"
#include "ovrededup/cloud/result.h"
#include "ovrededup/cloud/utils.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

class Control {
public:
    enum CONTROL_TYPE : int32_t {
        CONTROL_TYPE_INVALID = 0,
        CONTROL_TYPE_WRITER = 1,
        CONTROL_TYPE_READER = 2,
    };

    // The identity of one party's control folder. Its folder text is
    // "@writer" for the writer and, for a reader, the long form
    // "@reader[_version_<id>[_<id>...]].<uuid>".
    class ControlID {
    public:
        static const std::string CONTROL_WRITER;  // "@writer"
        static const std::string CONTROL_READER;  // "@reader"
        static const std::string VERSION;         // infix of the long form with version ids
        // Stands for the uuid a caller leaves empty.
        static const std::string UUID_PLACEHOLDER;  // "XXbatXXX"

        ControlID() = default;

        // A negative version id means none.
        Result set(CONTROL_TYPE type, int versionId, const std::string& uuid);
        // Steps in order (uuid, type, version ids); a refusal leaves the
        // steps before it done.
        Result set(CONTROL_TYPE type, const std::vector<int>& versionIds, const std::string& uuid);
        static bool isLegalVersionID(int versionId) { return versionId >= 0; }

        // The folder text; `writerLong` asks for the writer's long form.
        std::string strControlID(bool writerLong) const;
        // Parses a folder text into an empty id; `isControlID` tells whether
        // the type text was one. The writer side's; nothing here calls it.
        Result loadFromStr(const std::string& text, bool& isControlID);

        CONTROL_TYPE getControlType() const { return type_; }
        std::string getUUID() const { return uuid_; }
        const std::vector<int>& getVersionID() const { return versionIds_; }
        int getSingleVersionID() const { return versionIds_.empty() ? -1 : versionIds_.front(); }

        bool operator==(const ControlID& other) const;
        bool operator!=(const ControlID& other) const { return !(*this == other); }

    private:
        CONTROL_TYPE type_ = CONTROL_TYPE_INVALID;
        std::vector<int> versionIds_;
        std::string uuid_;
    };

    struct ControlSpecialFile {
        std::string name;
        int32_t kind;
    };

    // Control files this system reads or creates.
    static const std::string seqIDFile_;
    static const std::string strTempSuffix_;
    static const std::string stageFile_;
    static const std::string statusFile_;
    static const std::string actionVersionIDFile_;
    static const std::string keepAliveErrorReportFile_;
    static const std::string lockFolder_;
    static const std::string controlInfoSuffix_;
    static const std::string controlFormatSuffix_;
    static const std::string seqMappingFileName_;
    static const std::string strGenerateSuffix_;
    static const std::string strDeleteSuffix_;
    static const std::string lockKeepAlivePrefix_;
    // The writer's side.
    static const std::string conflictRemoveName_;
    static const std::string lockOwnerFile_;
    static const std::string markSuspendFile_;
    static const std::string everSuspendFile_;
    static const std::string doInMemoryFile_;
    static const std::string backupIndexMirrorLog_;
    static const std::string suspendQueueMirrorLog_;
    static const std::string suspendCloudGuard_;
    static const std::string deleteVersionIndexCompactMirrorLog_;
    static const std::string deleteVersionBucketCompactMirrorLog_;
    static const std::string strVevaduvorTempSuffix_;
    static const std::string strDupSuffix_;
    static const std::string discardFile_;
    static const std::string cloudRollbackOnlyFile_;
    static const std::string timeoutFile_;

    // The writer's step within its operation.
    enum STAGE : int32_t {
        STAGE_NONE = 0,
        STAGE_CHUNKING = 1,
        STAGE_ONLY_UPLOAD = 2,
        STAGE_REMOVE_CONFLICT = 3,
        STAGE_DOWNLOAD_RESTORE = 4,
        STAGE_COMPACT_INDEX = 5,
        STAGE_UPLOAD_INDEX_COMPACT = 6,
        STAGE_UPLOAD_BUCKET_COMPACT = 7,
        STAGE_UPLOAD_AFTER_BUCKET_COMPACT = 8,
        STAGE_REMOVE_COMPACT_CONFLICT_V2 = 9,
        STAGE_ROLLBACK_MARK_VERSION_DELETE = 10,
        STAGE_ROLLBACK_COMPACT_INDEX = 11,
        STAGE_ROLLBACK_REMOVE_BUCKET = 12,
        STAGE_START = 13,
        STAGE_COMMIT = 14,
        STAGE_GIVE_UP = 15,
        STAGE_DELETE_CONTROL = 16,
        STAGE_SYNC_TARGET = 17,
    };

    // The writer's operation. 9 and 10 are older numbers whose names read
    // back as 2 and 12; 11 has no name.
    enum CLOUD_STATUS : int32_t {
        STATUS_NONE = 0,
        STATUS_CREATE_TARGET = 1,
        STATUS_BACKUP = 2,
        STATUS_RESTORE = 3,
        STATUS_DELETE_VERSION = 4,
        STATUS_DELETE_TARGET = 5,
        STATUS_ROLLBACK_FULL_LINK = 6,
        STATUS_ERROR_DETECT = 7,
        STATUS_RELINK_BROWSING = 8,
        STATUS_BACKUP_OLD = 9,
        STATUS_ROLLBACK_BACKUP_OLD = 10,
        STATUS_RESERVED_11 = 11,
        STATUS_ROLLBACK_BACKUP = 12,
        STATUS_ROLLBACK_RESTORE = 13,
        STATUS_ROLLBACK_DELETE_VERSION = 14,
        STATUS_ROLLBACK_CONTROL_ONLY = 15,
    };

    // The writer's state as a control-info file name carries it.
    struct ControlInfo {
        int32_t version = 0;
        CLOUD_STATUS status = STATUS_NONE;
        STAGE stage = STAGE_NONE;
        int32_t versionId = 0;
        int64_t seqID = -1;     // committed; -1 none
        int64_t seqIDTmp = -1;  // commit in progress; -1 none
        int64_t serial = 0;     // newer among equal seqIDs

        void reset() { *this = ControlInfo(); }
        // RESULT_OK parsed; RESULT_INVALID an info name with a bad field (the
        // record is then not to be used); RESULT_ERROR no info name (the
        // record untouched).
        Result parse(const std::string& name);
        std::string toString() const;
    };

    struct ControlFormat {
        int32_t version = 0;

        Result parse(const std::string& name);
        std::string toString() const;
    };

    struct ControlCtx {
        ControlInfo info;
        ControlFormat format;

        void reset();
        std::string toString() const;
        bool isCtxFile(const std::string& name) const;
    };

    Control();
    // Copies everything but the file transfer, which starts unbound.
    Control(const Control& other);
    Control& operator=(const Control& other);

    // Local and remote access.
    Result init(const ControlID& id, const CLOUD_CONTEXT& ctx);
    // Local access only.
    Result init(const ControlID& id, const LOCAL_CONTEXT& ctx);

    static bool isLegalSeqID(int seqId) { return seqId > 0; }
    ControlID& getControlID() { return id_; }

    // A control file of the party's folder, or the folder for an empty name;
    // "" when the handle is not bound or its id is empty.
    std::string getLocalStatusPath(const std::string& name) const;
    std::string getCloudStatusPath(const std::string& name) const;

    // Adds every entry's name; a missing folder adds nothing.
    static Result localEnum(const std::string& folder, std::set<std::string>& names);
    static Result cloudEnum(const Control& control, FileTransfer& transfer, std::set<std::string>& names);
    // Control, the party's folder and Control/lock.
    Result prepareLocalBaseDir();

    // ---- the legacy files and the keep-alive report ----
    Result getLocalSeqID(bool temp, std::string& seqId) const;
    Result getCloudSeqID(bool temp, std::string& seqId);
    // A missing file is stage (status) 0 with RESULT_OK; a file naming
    // "none", or a name that is not known, is RESULT_UNKNOWN_STATE.
    Result getLocalStage(STAGE& stage) const;
    Result getCloudStage(STAGE& stage);
    Result getLocalStatus(CLOUD_STATUS& status) const;
    Result getCloudStatus(CLOUD_STATUS& status);
    // Appends; a missing file appends nothing.
    Result getLocalActionVersionID(std::vector<OVRE::Backup::VersionId>& versions) const;
    Result getCloudActionVersionID(std::vector<OVRE::Backup::VersionId>& versions);
    // The result code a keep-alive process recorded in the party's local
    // folder; RESULT_OK in `error` when none is. A report that does not
    // parse, or whose "error" is no integer, is RESULT_ERROR.
    Result getKeepAliveError(Result& error) const;

    // ---- contexts from the file names, the legacy files as fall-back ----
    Result getLocalControlCtx(ControlCtx& ctx) const;
    Result getCloudControlCtx(ControlCtx& ctx);
    Result getControlCtx(ControlCtx& local, ControlCtx& cloud);
    Result getLocalControlInfo(ControlInfo& info) const;
    Result getCloudControlInfo(ControlInfo& info);
    Result getControlInfo(ControlInfo& local, ControlInfo& cloud);
    static bool isControlCtxFile(const std::string& name);
    // The writer side's clean-up and checks; nothing here calls them.
    Result cleanLocalControlCtx(const ControlCtx& keep) const;
    Result cleanCloudControlCtx(const ControlCtx& keep);
    static Result checkControlFormat(const ControlCtx& local, const ControlCtx& cloud);
    static Result checkControlInfoSeqID(const ControlInfo& local, const ControlInfo& cloud);

    // The name of a stage; "" for a value outside the enumeration.
    static const char* ToStrStage(STAGE stage);
    // The stage of a name (the whole text, byte for byte); an unknown name is
    // logged and leaves `stage` as it was.
    static bool StrStageToNum(const std::string& text, STAGE& stage);
    // The name of a status; "" for 11 and for a value outside the enumeration.
    static const char* ToStrStatus(CLOUD_STATUS status);
    // As StrStageToNum, for the status names.
    static bool StrStatusToNum(const std::string& text, CLOUD_STATUS& status);

    // The legacy state of one side, read file by file.
    struct LegacyReader;

private:
    Result readLegacyInfoCloud(ControlInfo& info);
    Result readLegacyInfoLocal(ControlInfo& info) const;

    bool inited_ = false;
    ControlID id_;
    CLOUD_CONTEXT cloudCtx_;
    LOCAL_CONTEXT localCtx_;
    Utils::Path path_;
    FileTransfer transfer_;
    std::list<ControlSpecialFile> specialFiles_;
};

// The long form of a control id text; "" (logged) for an empty uuid.
std::string format_str(const std::string& prefix, const std::vector<int>& versionIds, const std::string& uuid);
// Fetches one control file of the party's remote folder and reads its first line.
Result download_read(const std::string& name, Control& control, FileTransfer& transfer, std::string& text);
// The context of a control folder from its names; `legacy` stays true when
// no info name is among them.
Result parseControlCtx(const std::set<std::string>& names, Control::ControlCtx& ctx, bool& legacy);

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
