/*
 * Sets the restore protocol's and the image engine's debug levels, either from a name and a level
 * or from a "name,level" string. The level can also be read from the hidden debug file beside the
 * program through OptionMap. DebugHelper's text renderers build their result in the _text member
 * and return a pointer into it. The static renderers return fixed strings, chosen by a switch or
 * by a bounds-checked table index. DaemonHelper reaps child processes with waitpid: either every
 * child that has ended, or a given set one pid at a time.
 */
#include "ovrededup/protocol/debug_helper.h"

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/filelog.h"
#include "base/logging.h"
#include "base/option_map.h"
#include "base/path/path_util.h"
#include "ovrededup/core/img_error_code.h"

// Starts at -1, below every >= 0 and >= 2 check in this code, so those lines stay off until a
// level is set.
int gDebugLvl = -1;

namespace Protocol {

namespace {

// Lines of the debug switches carry no prefix.
void syslog(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Shadows the system syslog inside this file. The priority is ignored, and the text goes to the
// file log at error priority.
void syslog(int, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfilelog(LOG_PRIO_ERR, format, args);
    va_end(args);
}

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

}  // namespace

void DebugHelper::SetDebugLevel(const char* name, int level)
{
    if (!name) {
        return;
    }
    // Names must match exactly; an unknown name changes nothing.
    if (strcmp(name, "proto") == 0) {
        gDebugLvl = level;
    } else if (strcmp(name, "lib") == 0) {
        ImgBkpDbgLevelSet(level);
    }
}

void DebugHelper::SetDebugLevel(char* setting)
{
    if (!setting) {
        syslog(LOG_PRIO_ERR, "BUG: bad debug parameter: [NULL]");
        return;
    }
    // Only the first comma splits. For "proto,2" the name is "proto" and the level is 2, and atoi
    // turns a level with no digits into 0.
    char* comma = strchr(setting, ',');
    if (!comma) {
        syslog(LOG_PRIO_ERR, "BUG: bad debug parameter: [%s]", setting);
        return;
    }
    *comma = '\0';
    SetDebugLevel(setting, atoi(comma + 1));
}

std::string DebugHelper::DebugFilePath()
{
    using OVRE::Backup::Path::dirname;
    using OVRE::Backup::Path::getBinPath;
    using OVRE::Backup::Path::join;
    return join(dirname(getBinPath()), ".Varnel.cfg");
}

bool DebugHelper::DebugEnable(int& level)
{
    OVRE::Backup::OptionMap options;
    // A missing file or section gives false and leaves `level` untouched.
    if (!options.optSectionLoad(DebugFilePath(), "general", -1)) {
        return false;
    }
    const std::string text = options.optString("debug_level", "");
    if (text.empty()) {
        return false;
    }
    // strtol runs with no end check: "3x" gives 3, and text with no leading digits gives 0.
    level = static_cast<int>(strtol(text.c_str(), nullptr, 10));
    return true;
}

bool DebugHelper::DebugEnable(std::string& option)
{
    int level = -1;
    // The option is built even when nothing was found, so callers must check the result. With no
    // file the option reads "-Dproto,-1".
    const bool found = DebugEnable(level);
    option = "-Dproto," + std::to_string(level);
    return found;
}

void DebugHelper::Init(const std::string& name)
{
    _name = name;
}

const char* DebugHelper::StrDBInfo(const IMG_LOCAL_DB_INFO& db)
{
    static const char* const names[] = {"Unknown", "share", "app", "app_share", "Unknown"};
    // Types outside 0..4 give an empty type name instead of reading past the table; 0 and 4 both
    // print Unknown.
    const char* type = (db.type >= 0 && db.type <= 4) ? names[db.type] : "";
    _text = std::string("DB Type: ") + type + ", Name: " + db.share.getName();
    return _text.c_str();
}

const char* DebugHelper::StrDetailPath(const DetailPathInfo& path)
{
    const std::string db = StrDBInfo(path.db);
    // snprintf cuts the text to 1023 characters when the paths are long.
    char buf[1024];
    snprintf(buf, sizeof(buf), "db:{%s}, relative_path:[%s], abs_path:[%s]", db.c_str(), path.relative_path.c_str(),
             path.abs_path.c_str());
    _text = buf;
    return _text.c_str();
}

const char* DebugHelper::StrFilePath(std::list<FILE_INFO>& files)
{
    // _text is not cleared first, so the result follows whatever the last renderer left. For files
    // a and b it ends with "a, b, ".
    for (const FILE_INFO& file : files) {
        _text += file.path + ", ";
    }
    return _text.c_str();
}

const char* DebugHelper::Print(const google::protobuf::Message& message)
{
    _text.clear();
    google::protobuf::TextFormat::PrintToString(message, &_text);
    // Replacing every newline, including the one after the last field, keeps a multi-line message
    // on one log line.
    std::replace(_text.begin(), _text.end(), '\n', ',');
    return _text.c_str();
}

const char* DebugHelper::Print(const ProtocolBuf& buf)
{
    _text = "len: [" + std::to_string(buf.length) + "]";
    return _text.c_str();
}

int DebugHelper::DumpFile(const std::list<FILE_INFO>& files)
{
    PROTO_LOG("-------------- [Dump Backup File] --------------------");
    for (const FILE_INFO& f : files) {
        PROTO_LOG("file_info {");
        PROTO_LOG("  path: \"%s\", path_len: \"%zu\", share: \"%s\", share_len: \"%zu\", uid: \"%u\", gid: \"%u\"",
                  f.path.c_str(), f.path.size(), f.share.c_str(), f.share.size(), f.uid, f.gid);
        PROTO_LOG("  ver_done: \"%s\", chg_status: \"%s\", bkp_status: \"%s\"", boolText(f.ver_done),
                  StrFileChg(f.chg_status), StrBkpStatus(f.bkp_status));
        PROTO_LOG("  cand_id: \"%lld\", dedup_id: \"%lld\", virtual_idx_offset: \"%lld\"", (long long)f.cand_id,
                  (long long)f.dedup_id, (long long)f.virtual_idx_offset);
        PROTO_LOG("  dup_check: \"%s\", size: \"%lld\", mode: \"%d\"", boolText(f.dup_check), (long long)f.size,
                  f.mode);
        PROTO_LOG("  mtime_sec: \"%lld\", mtime_nsec: \"%d\", chtime_sec: \"%lld\", chtime_nsec: \"%d\", "
                  "crtime_sec: \"%lld\", crtime_nsec: \"%d\"",
                  (long long)f.mtime_sec, f.mtime_nsec, (long long)f.chtime_sec, f.chtime_nsec,
                  (long long)f.crtime_sec, f.crtime_nsec);
        PROTO_LOG("  acl_size: \"%zu\"", f.acl.size());
        PROTO_LOG("  nlink: \"%lld\", device: \"%lld\", fsUuid: \"%s\"", (long long)f.nlink, (long long)f.device,
                  f.fsUuid.c_str());
        PROTO_LOG("}");
    }
    return 0;
}

const char* DebugHelper::StrOverwriteOpt(IMG_OVERWRITE_OPT opt)
{
    switch (opt) {
    case IMG_OVERWRITE_ALL:
        return "All overwrite";
    case IMG_OVERWRITE_META:
        return "Overwrite meta only";
    case IMG_OVERWRITE_SKIP:
        return "Skip all";
    }
    // Values outside the three cases leave the switch and get Unknown.
    return "Unknown";
}

const char* DebugHelper::StrFileType(FileType type)
{
    switch (type) {
    case FILE_TYPE_REG:
        return "File";
    case FILE_TYPE_DIR:
        return "Dir";
    case FILE_TYPE_SYMLINK:
        return "Symbolic Link";
    default:
        return "Unknown";
    }
}

const char* DebugHelper::StrFileChgSt(int status)
{
    static const char* const names[] = {"Modify", "New", "Meta", "No Change", "Continue", "Middle Done"};
    // Statuses start at 1: status 3 maps to names[2], "Meta". Both 0 and 7 give an empty string.
    return (status >= 1 && status <= 6) ? names[status - 1] : "";
}

const char* DebugHelper::StrConnRet(int result)
{
    // Codes 6, 8, 9, 12 and 13, like any other unlisted code, fall to the empty string.
    switch (result) {
    case 1:
        return "Success";
    case 2:
        return "DNS error";
    case 3:
        return "Timeout";
    case 4:
        return "Connection closed";
    case 5:
        return "Unknown";
    case 7:
        return "failed to authenticate";
    case 10:
        return "Client Version is too old";
    case 11:
        return "Server Version is too old";
    case 14:
        return "failed to verify SSL";
    default:
        return "";
    }
}

const char* DebugHelper::StrFileChg(int status)
{
    static const char* const names[] = {"File_ERROR", "File_Unchange", "File_New",      "File_Modify",
                                        "File_Meta",  "Dir_Unchange",  "Dir_New",       "Dir_Meta",
                                        "File_Continue", "File_Middle_Done"};
    // The table starts at -1. Status -1 gives names[0], "File_ERROR", and status 2 gives names[3],
    // "File_Modify".
    return (status >= -1 && status <= 8) ? names[status + 1] : "";
}

const char* DebugHelper::StrBkpStatus(int status)
{
    static const char* const names[] = {"Backup_Done",     "Backup Working",          "Backup_Wait",
                                        "Backup_Fail_Vir_DB", "Backup_Fail_CandID_Find", "Backup_Fail_Dup_Check",
                                        "Backup_Fail_Pool", "Backup_Fail_Cand_List"};
    // Status 0 is done; 3 and above are failure kinds. Anything outside 0..7 gives an empty
    // string.
    return (status >= 0 && status <= 7) ? names[status] : "";
}

int DaemonHelper::WaitChild(bool block)
{
    // With WNOHANG, waitpid returns 0 once no ended child is left, which ends the loop. A blocking
    // wait loops until waitpid fails, for example when no children remain.
    const int options = block ? 0 : WNOHANG;
    int status = 0;
    while (waitpid(-1, &status, options) > 0) {
    }
    return 0;
}

int DaemonHelper::WaitChild(const std::set<int>& pids, bool block)
{
    const int options = block ? 0 : WNOHANG;
    // std::set yields the pids in ascending order, so children are waited for in that order.
    for (int pid : pids) {
        // 0 and -1 would reap children that are not ours.
        if (pid <= 0) {
            PROTO_LOG("BUG: bad child pid [%d]", pid);
            continue;
        }
        if (gDebugLvl >= 0) {
            PROTO_LOG("child to wait: [%u]", (unsigned)pid);
        }
        int status = 0;
        pid_t ret;
        // Retried on EINTR so that a signal does not count as a failure.
        do {
            ret = waitpid(pid, &status, options);
        } while (ret < 0 && errno == EINTR);
        // 0 from a non-blocking wait means the child is still running; it is skipped and not
        // waited for again.
        if (ret >= 0) {
            continue;
        }
        // ECHILD: the child was already reaped or is not this process's child.
        if (errno == ECHILD) {
            if (gDebugLvl >= 0) {
                PROTO_LOG("child dead [%u]", (unsigned)pid);
            }
            continue;
        }
        PROTO_LOG("failed to wait child [%u], errno=[%m]", (unsigned)pid);
        return -1;
    }
    return 0;
}

}  // namespace Protocol
