#pragma once
// The result value of an operation on a remote image: a code of its own (0
// success), whether a failure belongs to the remote side, and the path and
// message of the failure. A default value is a failure; an operation sets
// RESULT_OK when it succeeds. A plain value, copied member by member.
//
// Only what the local managers use is here so far; the conversion tables
// from transfer errors and errno values come with the cloud image cache.

#include <cstdint>
#include <string>

namespace OVRE {
namespace Dedup {
namespace Cloud {

class Result {
public:
    enum RESULT : int32_t {
        RESULT_OK = 0,
        RESULT_ERROR = 1,
        RESULT_NOT_FOUND = 2,
        RESULT_PERMISSION_DENIED = 3,
        RESULT_INVALID = 4,
    };

    Result() = default;

    bool operator!() const { return code_ != RESULT_OK; }
    int get() const { return code_; }
    int get(bool& fromServer) const
    {
        fromServer = fromServer_;
        return code_;
    }
    void set(int code) { code_ = static_cast<RESULT>(code); }
    void setFromServer(bool fromServer) { fromServer_ = fromServer; }
    const std::string& getErrorPath() const { return errorPath_; }
    const std::string& getErrorMsg() const { return errorMsg_; }

private:
    RESULT code_ = RESULT_ERROR;
    bool fromServer_ = true;
    std::string errorPath_;
    std::string errorMsg_;
};

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
