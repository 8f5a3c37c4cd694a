#pragma once
// Debug switches of the restore road (its own level and the image engine's,
// read from the hidden debug file beside the program), text renderings of
// records and enumerations for log lines, and the reaper of child processes.

#include <list>
#include <set>
#include <string>

#include "ovrededup/core/img_local_db_info.h"
#include "ovrededup/filelist/file_info.h"
#include "ovrededup/protocol/protocol_buf.h"
#include "ovrededup/protocol/restore_paths.h"
#include "ovrededup/restore/client_restore.h"

namespace google {
namespace protobuf {
class Message;
}
}  // namespace google

// The restore protocol's debug level: -1 errors only, 0 and above informational
// lines, above 0 and 2 and above trace the data path.
extern int gDebugLvl;

namespace Protocol {

class DebugHelper {
public:
    // "proto" sets gDebugLvl, "lib" the image engine's level; other names nothing.
    void SetDebugLevel(const char* name, int level);
    // "name,level"; the comma in `setting` is overwritten with a terminating zero.
    void SetDebugLevel(char* setting);
    // The hidden debug file beside the executable: section "general", key
    // "debug_level". True with `level` set when the key is there and not empty.
    bool DebugEnable(int& level);
    // Sets `option` to "-Dproto," and the level (-1 when the file gives none).
    bool DebugEnable(std::string& option);
    static std::string DebugFilePath();
    void Init(const std::string& name);
    const std::string& GetName() const { return _name; }

    // Renderers that build text in the helper return a pointer into it, valid
    // until the next such call.
    const char* StrDBInfo(const IMG_LOCAL_DB_INFO& db);
    const char* StrDetailPath(const DetailPathInfo& path);
    // Appends "path, " for each record to the helper's text.
    const char* StrFilePath(std::list<FILE_INFO>& files);
    // The message in text format on one line: newlines become commas.
    const char* Print(const google::protobuf::Message& message);
    const char* Print(const ProtocolBuf& buf);
    int DumpFile(const std::list<FILE_INFO>& files);

    static const char* StrOverwriteOpt(IMG_OVERWRITE_OPT opt);
    static const char* StrFileType(FileType type);
    static const char* StrFileChgSt(int status);
    static const char* StrConnRet(int result);
    static const char* StrFileChg(int status);
    static const char* StrBkpStatus(int status);

private:
    std::string _text;
    std::string _name;
};

class DaemonHelper {
public:
    // Reaps every child that has ended (waits for them when `block`); always 0.
    int WaitChild(bool block);
    // Reaps the given children in ascending order; a child that is gone counts
    // as reaped. -1 at the first other failure.
    int WaitChild(const std::set<int>& pids, bool block);
};

}  // namespace Protocol
