/*
 * Builds and parses the text that names a party's control folder, binds a Control handle to a
 * cloud or local context, and resolves paths of control files from it. It also lists a control
 * folder locally or remotely, creates the local folder chain, and maps stage and status numbers to
 * and from their names. A ControlID yields folder text through format_str, and the path getters
 * turn that text into paths through path_, so init must succeed first or they return "". localEnum
 * and cloudEnum fill a name set that the context readers then parse. kStageNames and kStatusNames
 * are indexed by enum value, so they must stay in the order of STAGE and CLOUD_STATUS.
 */
#include "ovrededup/cloud/control.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <iterator>
#include <memory>

#include "base/path/path_util.h"
#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/core/convert.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

// The id vocabulary; loadFromStr and controlTypeOfText compare against these byte for byte.
const std::string Control::ControlID::CONTROL_WRITER = "@writer";
const std::string Control::ControlID::CONTROL_READER = "@reader";
const std::string Control::ControlID::VERSION = "version";
const std::string Control::ControlID::UUID_PLACEHOLDER = "XXbatXXX";

// controlInfoSuffix_ and controlFormatSuffix_ carry no leading dot because they are compared with
// the last field after a name is split at dots.
const std::string Control::seqIDFile_ = "sequence_id";
const std::string Control::strTempSuffix_ = ".temp";
const std::string Control::stageFile_ = "stage";
const std::string Control::statusFile_ = "status";
const std::string Control::actionVersionIDFile_ = "actioning_version";
const std::string Control::keepAliveErrorReportFile_ = "keepalive_error_report";
const std::string Control::lockFolder_ = "lock";
const std::string Control::controlInfoSuffix_ = "cinfo";
const std::string Control::controlFormatSuffix_ = "cformat";
const std::string Control::seqMappingFileName_ = "seq_mapping";
const std::string Control::strGenerateSuffix_ = ".generate";
const std::string Control::strDeleteSuffix_ = ".delete_me";
const std::string Control::lockKeepAlivePrefix_ = "lock_keep_alive";
const std::string Control::conflictRemoveName_ = "conflict_remove";
const std::string Control::lockOwnerFile_ = "lock_owner";
const std::string Control::markSuspendFile_ = "mark_suspend";
const std::string Control::everSuspendFile_ = "ever_suspend";
const std::string Control::doInMemoryFile_ = "do_in_memory";
const std::string Control::backupIndexMirrorLog_ = "backup_index_mirror_log";
const std::string Control::suspendQueueMirrorLog_ = "suspend_queue_mirror_log";
const std::string Control::suspendCloudGuard_ = "suspend_cloud_guard";
const std::string Control::deleteVersionIndexCompactMirrorLog_ = "del_version_index_mirror_log";
const std::string Control::deleteVersionBucketCompactMirrorLog_ = "del_version_bucket_mirror_log";
const std::string Control::strVevaduvorTempSuffix_ = ".cumulo_temp";
const std::string Control::strDupSuffix_ = ".dup";
const std::string Control::discardFile_ = "discard";
const std::string Control::cloudRollbackOnlyFile_ = ".cloud_rollback_for_relink";
const std::string Control::timeoutFile_ = "timeout_check";

namespace {

// Indexed by STAGE.
const char* const kStageNames[] = {
    "none",
    "chunking",
    "only_upload",
    "remove_conflict",
    "download_restore",
    "compact_index",
    "upload_index_compact",
    "upload_bucket_compact",
    "upload_after_bucket_compact",
    "remove_compact_conflict_v2",
    "rollback_mark_version_delete",
    "rollback_compact_index",
    "rollback_remove_bucket",
    "start",
    "commit",
    "give-up",
    "delete-control",
    "sync_target",
};
// Older writers name stage 9 without its suffix.
const char kStageRemoveCompactConflictOld[] = "remove_compact_conflict";

// One entry of kStatusNames: a status can print a name it does not read back from, so the entry
// holds both the text and whether the reverse lookup may pick it.
struct StatusName {
    const char* name;
    // False for the numbers whose name belongs to another one (or is empty):
    // the name reads back as that other number.
    bool readable;
};

// Indexed by CLOUD_STATUS.
const StatusName kStatusNames[] = {
    {"none", true},
    {"create_target", true},
    {"backup", true},
    {"restore", true},
    {"delete_version", true},
    {"delete_target", true},
    {"rollback_full_link", true},
    {"error_detect", true},
    {"relink_browsing", true},
    {"backup", false},
    {"rollback_backup", false},
    {"", false},
    {"rollback_backup", true},
    {"rollback_restore", true},
    {"rollback_delete_version", true},
    {"rollback_control_only", true},
};

// Wraps an errno value in a Result; callers copy errno into a local before logging, so the value
// passed here is the failing call's.
Result fromErrno(int err)
{
    Result r;
    r.setErrno(err);
    return r;
}

// Text of a type for the folder name; nullptr for CONTROL_TYPE_INVALID or any other value, which
// strControlID turns into an empty id.
const char* controlTypeText(Control::CONTROL_TYPE type)
{
    switch (type) {
    case Control::CONTROL_TYPE_WRITER:
        return Control::ControlID::CONTROL_WRITER.c_str();
    case Control::CONTROL_TYPE_READER:
        return Control::ControlID::CONTROL_READER.c_str();
    default:
        return nullptr;
    }
}

// Only an exact "@writer" or "@reader" matches; on no match `type` keeps its value.
bool controlTypeOfText(const std::string& text, Control::CONTROL_TYPE& type)
{
    if (text == Control::ControlID::CONTROL_WRITER) {
        type = Control::CONTROL_TYPE_WRITER;
        return true;
    }
    if (text == Control::ControlID::CONTROL_READER) {
        type = Control::CONTROL_TYPE_READER;
        return true;
    }
    return false;
}

// Deleter for the unique_ptr around opendir's handle, so every early return closes the directory;
// a null handle is skipped.
struct DirCloser {
    void operator()(DIR* dir) const
    {
        if (dir) {
            closedir(dir);
        }
    }
};

}  // namespace

// Example: prefix "@reader", ids {3, 5} and uuid "u1" give "@reader_version_3_5.u1"; with no ids
// it is "@reader.u1". The uuid always follows the last dot, which loadFromStr relies on when it
// splits at the rightmost ".".
std::string format_str(const std::string& prefix, const std::vector<int>& versionIds, const std::string& uuid)
{
    if (uuid.empty()) {
        CLOUD_ERR("bad parameter: uuid should not empty");
        return std::string();
    }
    std::string text = prefix;
    if (!versionIds.empty()) {
        text += "_" + Control::ControlID::VERSION;
        for (int id : versionIds) {
            text += "_" + std::to_string(id);
        }
    }
    return text + "." + uuid;
}

// Example: versionId -1 gives an empty list and 4 gives {4}; every other check is done by the
// vector overload.
Result Control::ControlID::set(CONTROL_TYPE type, int versionId, const std::string& uuid)
{
    std::vector<int> ids;
    if (versionId >= 0) {
        ids.push_back(versionId);
    }
    return set(type, ids, uuid);
}

Result Control::ControlID::set(CONTROL_TYPE type, const std::vector<int>& versionIds, const std::string& uuid)
{
    // The uuid is stored before the type is checked, so a refused type still leaves the new uuid;
    // an empty uuid becomes UUID_PLACEHOLDER, which keeps a reader's text in long form.
    uuid_ = uuid.empty() ? UUID_PLACEHOLDER : uuid;
    if (type != CONTROL_TYPE_WRITER && type != CONTROL_TYPE_READER) {
        CLOUD_ERR("bad param");
        return Result::of(Result::RESULT_ERROR);
    }
    type_ = type;
    // All ids are checked before any is stored, so one negative id leaves versionIds_ as it was
    // while type_ is already set.
    for (int id : versionIds) {
        if (!isLegalVersionID(id)) {
            CLOUD_ERR("BUG: bad param [%d]", id);
            return Result::of(Result::RESULT_ERROR);
        }
    }
    versionIds_ = versionIds;
    return Result::ok();
}

std::string Control::ControlID::strControlID(bool writerLong) const
{
    const char* text = controlTypeText(type_);
    if (!text) {
        CLOUD_ERR("BUG: bad parameter");
        return std::string();
    }
    // A reader is long whenever it has a uuid, which set always gives it; only a reader with an
    // empty uuid prints the bare "@reader". A writer is long only on request, and the path getters
    // pass false, so its folder there is "@writer".
    const bool longForm = type_ == CONTROL_TYPE_READER ? !uuid_.empty() : writerLong;
    return longForm ? format_str(text, versionIds_, uuid_) : std::string(text);
}

Result Control::ControlID::loadFromStr(const std::string& text, bool& isControlID)
{
    isControlID = false;
    // Example: "@reader_version_3_5.u1" finds the infix at 7 and the last dot at 19, giving uuid
    // "u1", type text "@reader" and the list "3_5", read as ids 3 then 5.
    static const std::string kVersionInfix = "_" + VERSION + "_";
    const size_t h = text.find(kVersionInfix);
    const size_t d = text.rfind('.');
    std::string typeText;
    if (d == std::string::npos) {
        typeText = text;
    } else {
        // The text after the last dot becomes the uuid even when the type text later proves
        // invalid.
        uuid_ = text.substr(d + 1);
        if (h == std::string::npos) {
            typeText = text.substr(0, d);
        } else {
            typeText = text.substr(0, h);
            const size_t listStart = h + kVersionInfix.size();
            // An infix that reaches the last dot leaves no list, as in "@reader_version_.u1" (list
            // start 16, dot 16), and is a hard error.
            if (listStart >= d) {
                CLOUD_ERR("BUG: position of version should < position of last dot (%zu) / (%zu)", listStart, d);
                return Result::of(Result::RESULT_ERROR);
            }
            const std::string list = text.substr(listStart, d - listStart);
            size_t from = 0;
            while (true) {
                const size_t sep = list.find('_', from);
                // Each piece between underscores is converted, the last one running to the end of
                // the list; ids are appended to whatever versionIds_ already held.
                const int id = StrToInt(list.substr(from, sep == std::string::npos ? std::string::npos : sep - from));
                if (!isLegalVersionID(id)) {
                    CLOUD_ERR("BUG: bad version id: [%d]", id);
                    CLOUD_ERR("failed to parse version list: [%s]", list.c_str());
                    return Result::of(Result::RESULT_ERROR);
                }
                versionIds_.push_back(id);
                if (sep == std::string::npos) {
                    break;
                }
                from = sep + 1;
            }
        }
    }
    CONTROL_TYPE type = CONTROL_TYPE_INVALID;
    if (!controlTypeOfText(typeText, type)) {
        CLOUD_ERR("illegal control type: [%s]", typeText.c_str());
        if (d == std::string::npos) {
            CLOUD_ERR("failed to parse control id: [%s]", text.c_str());
        } else {
            CLOUD_ERR("failed to parse control id: [%s], control_type: [%s]", text.c_str(), typeText.c_str());
        }
        // An unknown type text is not an error: RESULT_OK with isControlID false, type_ unchanged,
        // while uuid_ and versionIds_ may already be filled.
        return Result::ok();
    }
    type_ = type;
    isControlID = true;
    return Result::ok();
}

bool Control::ControlID::operator==(const ControlID& other) const
{
    // All three parts must match, including the order of the version ids.
    return type_ == other.type_ && versionIds_ == other.versionIds_ && uuid_ == other.uuid_;
}

// Every handle starts with these two entries, which copies and assignments carry along.
Control::Control()
{
    // Kinds of the writer side, carried unread.
    specialFiles_.push_back({lockKeepAlivePrefix_, 3});
    specialFiles_.push_back({seqMappingFileName_, 1});
}

// transfer_ is not in the list, so the copy gets a default-constructed one while inited_ is copied
// as it stands.
Control::Control(const Control& other)
    : inited_(other.inited_),
      id_(other.id_),
      cloudCtx_(other.cloudCtx_),
      localCtx_(other.localCtx_),
      path_(other.path_),
      specialFiles_(other.specialFiles_)
{
}

Control& Control::operator=(const Control& other)
{
    if (this != &other) {
        inited_ = other.inited_;
        id_ = other.id_;
        cloudCtx_ = other.cloudCtx_;
        localCtx_ = other.localCtx_;
        path_ = other.path_;
        // The target's own transfer is replaced by a fresh one, not kept and not copied from
        // `other`.
        transfer_ = FileTransfer();
        specialFiles_ = other.specialFiles_;
    }
    return *this;
}

// Steps run in order: context check, transfer setup, path setup. id_, cloudCtx_ and inited_ change
// only after all three pass, though a path failure comes after transfer_ was already set up.
Result Control::init(const ControlID& id, const CLOUD_CONTEXT& ctx)
{
    Result ret;
    if (!Utils::checkCloudCtx(ctx)) {
        CLOUD_ERR("Parameter error");
        ret.set(Result::RESULT_ERROR);
    } else if (!(ret = transfer_.init(ctx))) {
        CLOUD_ERR("failed to init file transfer [%s]", ctx.repoPath.c_str());
    } else if (!path_.init(Utils::Path::ToPathContext(ctx))) {
        CLOUD_ERR("failed to init Utils::Path");
        ret.set(Result::RESULT_ERROR);
    } else {
        id_ = id;
        cloudCtx_ = ctx;
        inited_ = true;
        return Result::ok();
    }
    CLOUD_ERR("failed to init common utils [%s]", ctx.repoPath.c_str());
    return ret;
}

// Sets up paths only and leaves transfer_ as it is, so remote calls on this handle use a transfer
// this init never prepared.
Result Control::init(const ControlID& id, const LOCAL_CONTEXT& ctx)
{
    if (!Utils::checkLocalCtx(ctx)) {
        CLOUD_ERR("Parameter error");
        return Result::of(Result::RESULT_ERROR);
    }
    if (!path_.init(Utils::Path::ToPathContext(ctx))) {
        CLOUD_ERR("failed to init Utils::Path");
        return Result::of(Result::RESULT_ERROR);
    }
    id_ = id;
    localCtx_ = ctx;
    inited_ = true;
    return Result::ok();
}

std::string Control::getLocalStatusPath(const std::string& name) const
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return std::string();
    }
    // The short id text is used, so the writer's folder ignores its version ids and uuid.
    const std::string idText = id_.strControlID(false);
    if (idText.empty()) {
        CLOUD_ERR("bad parameter");
        return std::string();
    }
    const std::string folder = path_.getLocalControlPath(idText);
    // An empty name returns the folder itself; an empty folder comes back as "" rather than being
    // joined.
    return name.empty() || folder.empty() ? folder : OVRE::Backup::Path::join(folder, name);
}

std::string Control::getCloudStatusPath(const std::string& name) const
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return std::string();
    }
    const std::string idText = id_.strControlID(false);
    if (idText.empty()) {
        CLOUD_ERR("bad parameter");
        return std::string();
    }
    const std::string folder = path_.getCloudControlPath(idText);
    return name.empty() || folder.empty() ? folder : OVRE::Backup::Path::join(folder, name);
}

Result Control::localEnum(const std::string& folder, std::set<std::string>& names)
{
    // names is only added to, never cleared, so several folders can be merged into one set.
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        const int err = errno;
        Result r = fromErrno(err);
        // A folder that does not exist counts as empty: RESULT_OK with nothing added.
        if (r.get() == Result::RESULT_NOT_FOUND) {
            return Result::ok();
        }
        // errno is put back so the %m in the log reports the opendir failure.
        errno = err;
        CLOUD_ERR("failed to opendir [%s], errno=[%m]", folder.c_str());
        return r;
    }
    errno = 0;
    while (struct dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.insert(name);
        }
    }
    // Released from the unique_ptr so the directory is closed once and the close result can be
    // checked; a failing close is returned even though all names were read.
    if (closedir(dir.release()) != 0) {
        const int err = errno;
        CLOUD_ERR("failed to closedir [%s], errno=[%m]", folder.c_str());
        return fromErrno(err);
    }
    return Result::ok();
}

Result Control::cloudEnum(const Control& control, FileTransfer& transfer, std::set<std::string>& names)
{
    const std::string folder = control.getCloudStatusPath("");
    // Empty when the handle is not bound or its id text is empty.
    if (folder.empty()) {
        CLOUD_ERR("BUG: bad parameter.");
        return Result::of(Result::RESULT_ERROR);
    }
    std::list<OVRE::Backup::FileInfo> entries;
    Result r = transfer.listDir(folder, entries);
    if (!r) {
        // As in localEnum, a missing remote folder counts as an empty one.
        if (r.get() == Result::RESULT_NOT_FOUND) {
            return Result::ok();
        }
        CLOUD_ERR("failed to list dir [%s]", folder.c_str());
        return r;
    }
    for (const OVRE::Backup::FileInfo& entry : entries) {
        names.insert(entry.getRelativePath());
    }
    return Result::ok();
}

Result Control::prepareLocalBaseDir()
{
    // Order matters: mkdir creates one level, so Control must exist before the party's folder and
    // the lock folder inside it. A folder that already exists (EEXIST) is accepted.
    const std::string folders[] = {
        path_.getLocalControlPath(""),
        getLocalStatusPath(""),
        path_.getLocalControlPath(lockFolder_),
    };
    for (const std::string& folder : folders) {
        if (folder.empty()) {
            CLOUD_ERR("bad parameter");
            return Result::of(Result::RESULT_ERROR);
        }
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            const int err = errno;
            CLOUD_ERR("failed to mkdir [%s], errno=%m", folder.c_str());
            return fromErrno(err);
        }
    }
    return Result::ok();
}

const char* Control::ToStrStage(STAGE stage)
{
    // The bound comes from the table, 18 names for 0 to 17, so an out-of-range value prints ""
    // instead of reading past the end.
    if (stage < 0 || stage >= static_cast<int>(std::size(kStageNames))) {
        return "";
    }
    return kStageNames[stage];
}

bool Control::StrStageToNum(const std::string& text, STAGE& stage)
{
    for (size_t i = 0; i < std::size(kStageNames); ++i) {
        if (text == kStageNames[i]) {
            stage = static_cast<STAGE>(i);
            return true;
        }
    }
    // Example: "remove_compact_conflict" reads as 9, like "remove_compact_conflict_v2", while 9
    // always prints with the suffix.
    if (text == kStageRemoveCompactConflictOld) {
        stage = STAGE_REMOVE_COMPACT_CONFLICT_V2;
        return true;
    }
    CLOUD_ERR("Error: unknown stage: [%s]", text.c_str());
    return false;
}

const char* Control::ToStrStatus(CLOUD_STATUS status)
{
    // Example: 11 prints "", 9 prints "backup" and 10 prints "rollback_backup".
    if (status < 0 || status >= static_cast<int>(std::size(kStatusNames))) {
        return "";
    }
    return kStatusNames[status].name;
}

bool Control::StrStatusToNum(const std::string& text, CLOUD_STATUS& status)
{
    for (size_t i = 0; i < std::size(kStatusNames); ++i) {
        // Entries with readable false are skipped, so "backup" gives 2 and "rollback_backup" gives
        // 12, never 9 or 10, and "" matches nothing.
        if (kStatusNames[i].readable && text == kStatusNames[i].name) {
            status = static_cast<CLOUD_STATUS>(i);
            return true;
        }
    }
    CLOUD_ERR("Error: unknown status: [%s]", text.c_str());
    return false;
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
