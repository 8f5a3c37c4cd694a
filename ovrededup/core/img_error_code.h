#pragma once
// The image engine's error record: the first error wins until somebody clears
// it or overwrites it on purpose. Beside it the engine's log fronts and level.

#include <unistd.h>

#include <cstdint>
#include <string>

#include "base/logging.h"

class ImgErrorCode {
public:
    enum Error : int32_t {
        IMG_ERR_NONE = 0,
        IMG_ERR_NO_SPACE = 1,
        IMG_ERR_QUOTA = 2,
        IMG_ERR_PERMISSION = 3,
        IMG_ERR_NOT_EXIST = 4,
        IMG_ERR_DEST_NOT_READY = 5,
        IMG_ERR_INVALID_OWNER = 6,
        IMG_ERR_IO = 7,
        IMG_ERR_BAD_FILE = 8,
        IMG_ERR_READ_ONLY_FS = 9,
        IMG_ERR_MISSING = 10,
        IMG_ERR_DATA_CHECKSUM = 11,
    };

    struct ErrorInfo {
        unsigned int uid = static_cast<unsigned int>(-1);  // all ones: none
        Error code = IMG_ERR_NONE;
        std::string opt1;
        std::string opt2;
    };

    // Section and keys of the exported error file.
    static const std::string SECTION_NAME;
    static const std::string ERROR_KEY;
    static const std::string UID_KEY;
    static const std::string OPT1_KEY;
    static const std::string OPT2_KEY;

    ImgErrorCode() = delete;

    // Records code, euid and options when no code is recorded yet.
    static void setError(Error code, const std::string& opt1, const std::string& opt2);
    // The code comes from the current errno.
    static void setError(const std::string& opt1, const std::string& opt2);
    static void setSqlError(int sqliteResult, const std::string& opt1, const std::string& opt2);
    // Empties the record: the way to replace a recorded error on purpose.
    static void clearError();
    // Fills opt1, then opt2, of a recorded error; otherwise drops the text.
    static void addOpt(const std::string& text);
    // Names the damaged file of the target behind a failure: recorded with
    // code when nothing is, else filled in when the record names no item yet.
    static void nameDamagedFile(Error code, const std::string& path);
    static void getError(ErrorInfo& out);
    static Error getErrno();
    // Code only: uid out is always all ones and text out always empty.
    static void getError(Error& code, unsigned int& uid, std::string& text, bool);
    static std::string getErrMsg(bool);

    // The record as section "ImgErrorInfo" of a section-config file; an import
    // overwrites the record whatever it holds.
    static void exportError(const std::string& path);
    static void importError(const std::string& path);

    static Error transfer_errno();
    static Error transfer_sql_error(int sqliteResult);

    // The client record: errors of the side that writes restored data.
    static void setClientError(const std::string& opt1);
    static void setClientError(Error code, const std::string& opt1);
    static void setClientSqlError(int sqliteResult, const std::string& opt1);
    static void clearClientError();
    static void getClientError(ErrorInfo& out);
    static void getClientError(Error& code, unsigned int& uid, std::string& text);
    static void addClientOpt(const std::string& text);
};

extern int gImgBkpDebugLevel;

// One log record; with withErrno set a second record with the text of errno as
// it was on entry. errno is left as it was on entry.
void ImgErr(int withErrno, const char* format, ...) __attribute__((format(printf, 2, 3)));
// One record when the engine's debug level is at least `level`.
void ImgDbg(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ImgBkpDbgLevelSet(int level);
int ImgBkpDbgLevelGet();

// Engine log lines: "[pid]file:line " and the text.
#define IMGERR(withErrno, fmt, ...) OVRE_ENGINE_LINE(ImgErr, withErrno, fmt, ##__VA_ARGS__)
#define IMGDBG(level, fmt, ...) OVRE_ENGINE_LINE(ImgDbg, level, fmt, ##__VA_ARGS__)
