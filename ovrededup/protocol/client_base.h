#pragma once
// The base of the restore road's controllers (the desktop program's restore
// controller and the worker's download controller). It owns the event loop,
// the restore writer bridge and the debug helper, keeps the error state of the
// whole operation, turns signals delivered through its loop into that state,
// and reports the final outcome to a progress sink.
//
// Error state rules: the first real result wins (SetErr, SetErrDetail); a
// forced detail replaces it; the not-resumable level only rises until ClearErr;
// a cancel by SIGINT or SIGTERM overrides whatever was recorded.

#include <cstdint>
#include <memory>
#include <string>

#include "header.pb.h"

#include "ovrededup/protocol/client_helper.h"
#include "ovrededup/protocol/debug_helper.h"
#include "ovrededup/protocol/event_helper.h"
#include "ovrededup/protocol/progress_helper.h"

namespace Protocol {

enum backup_type : int32_t {
    BACKUP_TYPE_DOWNLOADER = 0,
    BACKUP_TYPE_RESTORE = 2,
};

enum _tag_terminate_flag : int32_t {
    TERMINATE_AFTER_ERROR = 2,  // after an error or a cancel
    TERMINATE_STOP_WORKER = 4,  // the normal end of a worker's run
};

// Not-resumable levels.
enum : int32_t {
    RESUME_LEVEL_NONE = 0,
    RESUME_LEVEL_RESUMABLE = 1,
    RESUME_LEVEL_NODUP = 2,
    RESUME_LEVEL_NOT_RESUMABLE = 4,
};

class ClientBase {
public:
    explicit ClientBase(backup_type kind);
    virtual ~ClientBase();
    ClientBase(const ClientBase&) = delete;
    ClientBase& operator=(const ClientBase&) = delete;

    virtual int ReleaseChild() = 0;
    virtual void DoSafeTerminate(_tag_terminate_flag flag) = 0;

    backup_type GetClientType() const { return _clientType; }

    void SetErrDetail(Header_Result result, const ImgErrInfo& info, bool force, bool fromServer);
    void SetErr(Header_Result result)
    {
        if (!HasErr()) {
            _result = result;
            _hasErr = true;
        }
        raiseLevel(RESUME_LEVEL_NOT_RESUMABLE);
    }
    void ClearErr()
    {
        _hasErr = false;
        _result = Header::ST_SUCCESS;
        _resumeLevel = RESUME_LEVEL_NONE;
        _errUserName.clear();
        _errPath.clear();
        _errMessage.clear();
        _fromServer = true;
    }

    // A recorded ST_SUCCESS counts as no error.
    bool HasErr() const { return _hasErr && _result != Header::ST_SUCCESS; }
    Header_Result GetErr() const { return _result; }
    int32_t GetResumeLevel() const { return _resumeLevel; }
    const std::string& GetErrUserName() const { return _errUserName; }
    const std::string& GetErrPath() const { return _errPath; }
    const std::string& GetErrMessage() const { return _errMessage; }
    bool IsErrFromServer() const { return _fromServer; }

    static void SetProgressResult(bool isError, Header_Result result, std::shared_ptr<ProgressHelper> progress);

    // Signal events for SIGTERM, SIGINT, SIGHUP, SIGCHLD and SIGUSR1, each
    // handled by SignCB of `ctx`; -1 at the first that cannot be registered.
    int AddBuiltInEvent(void* ctx);
    void RemoveBuiltInEvent();
    static void signal_cb(evutil_socket_t signum, short events, void* ctx);
    void SignCB(int signum, short events);
    void SafeTerminate(_tag_terminate_flag flag) { DoSafeTerminate(flag); }

    EventHelper& GetEventHelper() { return _eventHelper; }
    ClientHelper& GetClientHelper() { return _clientHelper; }
    DebugHelper& GetDebugHelper() { return _debugHelper; }

    // The level an error detail stands for.
    static int32_t ResumeLevelOf(const ImgErrInfo& info);

protected:
    void raiseLevel(int32_t level)
    {
        if (level > _resumeLevel) {
            _resumeLevel = level;
        }
    }
    // A cancel wins over any result recorded before it.
    void recordCancel();

private:
    enum : int32_t { TERM_FLAG_INT = 1, TERM_FLAG_TERM = 2 };

    bool _hasErr = false;
    Header_Result _result = Header::ST_SUCCESS;
    int32_t _resumeLevel = RESUME_LEVEL_NONE;
    std::string _errUserName;
    std::string _errPath;
    std::string _errMessage;
    bool _fromServer = true;
    EventHelper _eventHelper;
    ClientHelper _clientHelper;
    DebugHelper _debugHelper;
    backup_type _clientType;
    int32_t _termFlags = 0;
};

}  // namespace Protocol
