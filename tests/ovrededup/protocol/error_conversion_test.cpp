// Every row of the conversion tables between the engine's errors, the
// restore road's results, the cloud result codes and the last error.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/error_code.h"
#include "ovrededup/cloud/result.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/protocol/error_conversion.h"

using namespace OVRE::Backup;
using OVRE::Dedup::Cloud::Result;

namespace {

// One row for a conversion that takes a side flag: the input value, the code expected with the
// flag true, and the code expected with it false.
struct LocalPair {
    int input;
    int local;
    int remote;
};

// A server-side value of the given code.
Result cloudResult(int code)
{
    Result r;
    r.set(static_cast<Result::RESULT>(code));
    return r;
}

// A value whose error comes from an errno, used for the rows where the conversion takes the local
// side.
Result fromErrno(int err)
{
    Result r;
    r.setErrno(err);
    return r;
}

// A value carrying one of the ErrorCode constants, so the cases can check which named errors a
// conversion keeps and which it drops.
Result fromErrorCode(ErrorCode code)
{
    Result r;
    r.set(code);
    return r;
}

}  // namespace

TEST(ErrorConversion, RepositoryErrors)
{
    // Most inputs give the same code on both sides. Only input 9 differs, giving 1001 with the
    // flag true and 2001 with it false. Inputs 8 and 11, the one past the last named row, and -1
    // all fall back to 1.
    const LocalPair rows[] = {
        {0, 0, 0},       {1, 1, 1},       {2, 2305, 2305}, {3, 2300, 2300}, {4, 2301, 2301}, {5, 2302, 2302},
        {6, 2201, 2201}, {7, 2102, 2102}, {8, 1, 1},       {9, 1001, 2001}, {10, 2304, 2304}, {11, 1, 1},
        {-1, 1, 1},
    };
    for (const LocalPair& row : rows) {
        const auto err = static_cast<ImgRepository::REPO_ERR>(row.input);
        // Each row is checked on both sides, and the input is streamed so that a failing row names
        // itself.
        EXPECT_EQ(getErrorCodeByRepository(err, true), row.local) << row.input;
        EXPECT_EQ(getErrorCodeByRepository(err, false), row.remote) << row.input;
    }
}

TEST(ErrorConversion, TargetErrors)
{
    // Indexed by the target error 0 to 20; this conversion has no side flag. Values without their
    // own code, such as 1, 7, 9 and 10, give 1.
    const int expected[] = {0, 1,    2305, 2302, 2201, 2303, 2304, 1,    2003, 1,    1,
                            2401, 2312, 1006, 2313, 1,    1,    2001, 2002, 4,    2319};
    for (int err = 0; err <= 20; ++err) {
        EXPECT_EQ(getErrorCodeByTarget(static_cast<ImgTarget::TARGET_ERR>(err)), expected[err]) << err;
    }
    // Values just past the table (21) or negative (-1) also give 1, as the unnamed rows inside it
    // do.
    EXPECT_EQ(getErrorCodeByTarget(static_cast<ImgTarget::TARGET_ERR>(21)), 1);
    EXPECT_EQ(getErrorCodeByTarget(static_cast<ImgTarget::TARGET_ERR>(-1)), 1);
}

TEST(ErrorConversion, HeaderResults)
{
    // Indexed by the result; {local, remote} where the side matters.
    const std::vector<std::pair<int, int>> rows = {
        {0, 0},       {1, 1},       {2003, 2003}, {2000, 2000}, {2, 2},       {3, 3},       {1, 1},
        {1, 1},       {2005, 2005}, {1001, 2001}, {1, 1},       {2102, 2102}, {1, 1},       {1, 1},
        {2102, 2102}, {2307, 2307}, {2303, 2303}, {2305, 2305}, {2107, 2107}, {4, 4},       {1, 1},
        {2110, 2110}, {2103, 2103}, {1, 1},       {1, 1},       {1, 1},       {1, 1},       {1, 1},
        {1, 1},       {2314, 2314}, {1, 1},       {2100, 2100}, {2101, 2101}, {2104, 2104}, {2110, 2110},
        {1, 1},       {2105, 2105}, {1001, 2001}, {2000, 2000}, {2306, 2306}, {2304, 2304}, {2302, 2302},
        {2201, 2201}, {2108, 2108}, {2111, 2111}, {2112, 2112}, {2401, 2401}, {2006, 2006}, {1002, 2002},
        {2000, 2000}, {2008, 2008}, {2109, 2109}, {7, 7},       {1006, 1006}, {1, 1},       {0, 0},
        {2304, 2304}, {2114, 2114}, {10, 10},     {1, 1},       {1, 1},       {2115, 2115}, {2201, 2201},
        {2009, 2009}, {2315, 2315}, {2010, 2010}, {2200, 2200}, {2116, 2116}, {2316, 2316}, {2117, 2117},
        {2118, 2118}, {2119, 2119}, {2120, 2120}, {2121, 2121}, {2122, 2122}, {3006, 3006}, {2011, 2011},
        {2127, 2127}, {2319, 2319}, {1, 1},       {1, 1},       {3008, 3008}, {1, 1},       {2600, 2600},
    };
    // The size guard keeps the table and the 84-value loop in step. Only results 9, 37 and 48
    // depend on the side: 1001 against 2001 for the first two and 1002 against 2002 for the last.
    ASSERT_EQ(rows.size(), 84u);
    for (int value = 0; value < 84; ++value) {
        const auto result = static_cast<Header_Result>(value);
        // Each failing row is reported with its enum name, which is easier to find than the bare
        // index.
        EXPECT_EQ(getErrorCodeByHeader(result, true), rows[value].first) << Header_Result_Name(value);
        EXPECT_EQ(getErrorCodeByHeader(result, false), rows[value].second) << Header_Result_Name(value);
    }
    // Values after the last result, negative values and far values all give ERR_GENERAL, checked
    // here with the flag true.
    for (int outside : {84, -1, 1000}) {
        EXPECT_EQ(getErrorCodeByHeader(static_cast<Header_Result>(outside), true), ERR_GENERAL) << outside;
    }
}

TEST(ErrorConversion, VersionErrors)
{
    // Value 0 gives 1, the same as the unknown 11 and -1. Values 2 and 3 give 2100 with the flag
    // true and 2101 with it false, and value 10 gives 1001 against 2001.
    const LocalPair rows[] = {
        {0, 1, 1},       {1, 3, 3},       {2, 2100, 2101}, {3, 2100, 2101}, {4, 2000, 2000},
        {5, 2200, 2200}, {6, 2301, 2301}, {7, 2400, 2400}, {8, 2003, 2003}, {9, 2005, 2005},
        {10, 1001, 2001}, {11, 1, 1},     {-1, 1, 1},
    };
    for (const LocalPair& row : rows) {
        EXPECT_EQ(getErrorCodeByVersionError(row.input, true), row.local) << row.input;
        EXPECT_EQ(getErrorCodeByVersionError(row.input, false), row.remote) << row.input;
    }
}

TEST(ErrorConversion, Errnos)
{
    // EPERM and EACCES both mean no file permission. 0, EINTR and ENOTDIR have no row and give
    // ST_UNKNOWN.
    const std::pair<int, Header_Result> rows[] = {
        {EPERM, Header::ST_NO_FILE_PERMISSION}, {EACCES, Header::ST_NO_FILE_PERMISSION},
        {ENOENT, Header::ST_FILE_NOT_EXIST},    {EIO, Header::ST_DISK_IO_ERROR},
        {ENOSPC, Header::ST_SPACE_NOT_ENOUGH},  {EROFS, Header::ST_FS_READ_ONLY},
        {EDQUOT, Header::ST_QUOTA_NOT_ENOUGH},  {0, Header::ST_UNKNOWN},
        {EINTR, Header::ST_UNKNOWN},            {ENOTDIR, Header::ST_UNKNOWN},
    };
    for (const auto& row : rows) {
        // The errno is streamed so that a failing row shows which errno broke.
        EXPECT_EQ(getHeaderResultbyErrno(row.first), row.second) << row.first;
    }
}

TEST(ErrorConversion, EngineErrorTable)
{
    // Indexed by engine error code 0 to 11. Codes 4 and 10 both map to ST_FILE_NOT_EXIST, and code
    // 0 maps to ST_UNKNOWN.
    const Header_Result full[] = {
        Header::ST_UNKNOWN,           Header::ST_SPACE_NOT_ENOUGH,   Header::ST_QUOTA_NOT_ENOUGH,
        Header::ST_NO_FILE_PERMISSION, Header::ST_FILE_NOT_EXIST,    Header::ST_SERVICE_NOT_READY,
        Header::ST_NO_TARGET_PERMISSION, Header::ST_DISK_IO_ERROR,   Header::ST_DETECT_BAD,
        Header::ST_FS_READ_ONLY,      Header::ST_FILE_NOT_EXIST,     Header::ST_NEED_INTEGRITY_CHECK,
    };
    for (int code = 0; code <= 11; ++code) {
        EXPECT_EQ(getHeaderResultByImgErrorCode(code, false), full[code]) << code;
        // With the second argument true, only code 1 is mapped, to ST_SPACE_NOT_ENOUGH; every
        // other code gives ST_UNKNOWN.
        EXPECT_EQ(getHeaderResultByImgErrorCode(code, true),
                  code == 1 ? Header::ST_SPACE_NOT_ENOUGH : Header::ST_UNKNOWN)
            << code;
    }
    // Codes outside 0 to 11 give ST_UNKNOWN whichever way the second argument is set.
    for (int outside : {12, -1}) {
        EXPECT_EQ(getHeaderResultByImgErrorCode(outside, false), Header::ST_UNKNOWN);
        EXPECT_EQ(getHeaderResultByImgErrorCode(outside, true), Header::ST_UNKNOWN);
    }
}

TEST(ErrorConversion, RecordedEngineErrorAsErrorCode)
{
    // The conversion reads the error last recorded through setError. No error and an IO error both
    // give ERR_GENERAL.
    const std::pair<ImgErrorCode::Error, int> rows[] = {
        {ImgErrorCode::IMG_ERR_NONE, ERR_GENERAL},
        {ImgErrorCode::IMG_ERR_NO_SPACE, ERR_LOCAL_NO_SPACE},
        {ImgErrorCode::IMG_ERR_BAD_FILE, ERR_TARGET_BROKEN},
        {ImgErrorCode::IMG_ERR_IO, ERR_GENERAL},
        {ImgErrorCode::IMG_ERR_DATA_CHECKSUM, ERR_TARGET_NEED_CHECK},
    };
    for (const auto& row : rows) {
        // The recorded error is process-wide, so each row clears it before setting its own, and
        // the case clears it again on exit.
        ImgErrorCode::clearError();
        ImgErrorCode::setError(row.first, "opt", "");
        EXPECT_EQ(getErrorCodeByImgErrorCode(), row.second) << row.first;
    }
    ImgErrorCode::clearError();
}

TEST(ErrorConversion, CloudMappingInOrder)
{
    // The pairs follow gErrProtoMapping row by row. The count check catches a row added or
    // removed, and the order checks catch rows moved. Codes 2 and 19 both map to ST_NOT_FOUND.
    const std::pair<int, Header_Result> pairs[] = {
        {0, Header::ST_SUCCESS},
        {2, Header::ST_NOT_FOUND},
        {11, Header::ST_CANCEL},
        {12, Header::ST_SUSPEND},
        {13, Header::ST_TARGET_BUSY},
        {14, Header::ST_TIMEOUT},
        {15, Header::ST_CONNECT_FAILED},
        {3, Header::ST_NO_FILE_PERMISSION},
        {16, Header::ST_SPACE_NOT_ENOUGH},
        {17, Header::ST_QUOTA_NOT_ENOUGH},
        {19, Header::ST_NOT_FOUND},
        {18, Header::ST_TIME_SKEW},
        {20, Header::ST_CLIENT_VERSION_NOT_SUPPORT},
        {21, Header::ST_NO_REPO_PERMISSION},
        {22, Header::ST_TARGET_UNIKEY_NOT_MATCH},
        {23, Header::ST_TARGET_LINKKEY_NOT_MATCH},
        {24, Header::ST_AUTH_FAILED},
        {25, Header::ST_CONNECT_DNS_FAILED},
        {26, Header::ST_NO_APP_PERMISSION},
        {27, Header::ST_REQUESTS_TOO_MANY},
        {33, Header::ST_UNENCRYPTED_TRANSMISSION_NOT_SUPPORT},
        {30, Header::ST_SERVER_UNDER_MAINTENANCE},
        {36, Header::ST_SERVER_INTERNAL_ERROR},
        {31, Header::ST_NO_ACTIVE_SUBSCRIPTION},
        {32, Header::ST_FILE_NOT_EXIST},
        {34, Header::ST_OBJECT_IN_GLACIER},
        {35, Header::ST_NOT_DOWNLOADABLE},
        {6, Header::ST_CLOUD_NOT_SYNC_NEWER},
        {7, Header::ST_CLOUD_NOT_SYNC_OLDER},
        {37, Header::ST_TRANSFER_UNKNOWN},
        {38, Header::ST_CLOUD_NOT_SUPPORT_ACD},
        {39, Header::ST_DISK_IO_ERROR},
        {1, Header::ST_UNKNOWN},
    };
    const size_t count = sizeof(pairs) / sizeof(pairs[0]);
    ASSERT_EQ(gErrProtoMappingCount, count);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(gErrProtoMapping[i].cloudResult, pairs[i].first) << i;
        EXPECT_EQ(gErrProtoMapping[i].headerResult, pairs[i].second) << i;
    }

    // A named code keeps the result's own flag, which the out-argument receives
    // whatever it held.
    for (size_t i = 0; i + 1 < count; ++i) {
        // Starting from false shows that the conversion wrote true. The last pair, 1 to
        // ST_UNKNOWN, is left out of this loop.
        bool fromServer = false;
        EXPECT_EQ(toHeaderResult(cloudResult(pairs[i].first), fromServer), pairs[i].second) << pairs[i].first;
        EXPECT_TRUE(fromServer) << pairs[i].first;
    }
    // Only the local side's errno and ErrorCode rows give a result of this
    // machine; the flag comes through as it is.
    const std::pair<Result, Header_Result> localResults[] = {
        {fromErrno(ENOENT), Header::ST_NOT_FOUND},
        {fromErrno(EACCES), Header::ST_NO_FILE_PERMISSION},
        {fromErrno(ENOSPC), Header::ST_SPACE_NOT_ENOUGH},
        {fromErrno(0), Header::ST_SUCCESS},
        {fromErrorCode(ERR_LOCAL_QUOTA), Header::ST_QUOTA_NOT_ENOUGH},
        {fromErrorCode(ERR_VERSION_OLD), Header::ST_CLIENT_VERSION_NOT_SUPPORT},
    };
    for (const auto& row : localResults) {
        // Starting from true shows that the conversion writes false for these local rows.
        // fromErrno(0) gives ST_SUCCESS rather than an error.
        bool fromServer = true;
        EXPECT_EQ(toHeaderResult(row.first, fromServer), row.second) << row.first.get();
        EXPECT_FALSE(fromServer) << row.first.get();
    }
    // A missing share is a not-found of the server.
    bool fromServer = false;
    // ERR_REPO_NOT_EXIST leaves the flag true and gives ST_NOT_FOUND, unlike the local ErrorCode
    // rows above.
    EXPECT_EQ(toHeaderResult(fromErrorCode(ERR_REPO_NOT_EXIST), fromServer), Header::ST_NOT_FOUND);
    EXPECT_TRUE(fromServer);

    // The generic failure and unnamed codes count as the server's.
    for (int code : {1, 4, 5, 8, 9, 10, 28, 29, 40, 100, -1}) {
        // Each code here is 1 or absent from the mapping table, including negative and large
        // values. All of them give ST_UNKNOWN with the flag set to true.
        fromServer = false;
        EXPECT_EQ(toHeaderResult(cloudResult(code), fromServer), Header::ST_UNKNOWN) << code;
        EXPECT_TRUE(fromServer) << code;
    }
    fromServer = false;
    // An errno without a row, here EIO, is handled like an unnamed code: ST_UNKNOWN with the flag
    // true.
    EXPECT_EQ(toHeaderResult(fromErrno(EIO), fromServer), Header::ST_UNKNOWN);
    EXPECT_TRUE(fromServer);
}

TEST(ErrorConversion, CloudResultsAsErrorCodes)
{
    // Cloud code 16 gives 1001 or 2001 and code 17 gives 1002 or 2002 depending on the side. Codes
    // 2 and 19 both give 2003. Code 39, which maps to a disk IO result above, gives 1 here.
    const LocalPair rows[] = {
        {0, 0, 0},       {16, 1001, 2001}, {17, 1002, 2002}, {35, 2011, 2011}, {2, 2003, 2003},
        {39, 1, 1},      {1, 1, 1},        {40, 1, 1},       {12, 10, 10},     {34, 3006, 3006},
        {19, 2003, 2003}, {15, 2110, 2110}, {4, 1, 1},
    };
    for (const LocalPair& row : rows) {
        EXPECT_EQ(getErrorCodeByCloudResult(cloudResult(row.input), true), row.local) << row.input;
        EXPECT_EQ(getErrorCodeByCloudResult(cloudResult(row.input), false), row.remote) << row.input;
    }
    // The way goes through the restore road's result: neither the ErrorCode
    // the value carries nor its side is consulted.
    EXPECT_EQ(getErrorCodeByCloudResult(fromErrorCode(ERR_CONNECT_ERROR), true), ERR_CONNECT_FAILED);
    EXPECT_EQ(getErrorCodeByCloudResult(fromErrorCode(ERR_OBJECT_ARCHIVED), true), ERR_OBJECT_ARCHIVED);
    // Worked path: ENOSPC becomes ST_SPACE_NOT_ENOUGH, which gives ERR_NO_SPACE with the flag
    // false. The same result with the flag true gives ERR_LOCAL_NO_SPACE on the next line.
    EXPECT_EQ(getErrorCodeByCloudResult(fromErrno(ENOSPC), false), ERR_NO_SPACE);
    EXPECT_EQ(getErrorCodeByCloudResult(fromErrorCode(ERR_NO_SPACE), true), ERR_LOCAL_NO_SPACE);
}

TEST(ErrorConversion, CloudErrorDetail)
{
    struct Row {
        int status;
        ResumeStatus expected;
        bool logs;
    };
    // Statuses 0, 1 and 2 map to NOT_RESUMABLE, RESUMABLE and NODUP_RESUMABLE. Status 4 is
    // silently not resumable. The other statuses are not resumable and log a BUG line once each.
    const Row rows[] = {
        {0, NOT_RESUMABLE, false}, {1, RESUMABLE, false},    {2, NODUP_RESUMABLE, false},
        {4, NOT_RESUMABLE, false}, {8, NOT_RESUMABLE, true}, {3, NOT_RESUMABLE, true},
        {5, NOT_RESUMABLE, true},  {9, NOT_RESUMABLE, true}, {-2, NOT_RESUMABLE, true},
    };
    Result gone;
    gone.setErrno(ENOENT);
    gone.setErrorMsg("gone");
    gone.setErrorPath("Pool/0/1.bucket");
    for (const Row& row : rows) {
        TestSupport::LogTail tail;
        // Only the resumable row passes true, so the from_server check below follows the argument
        // and not the result's own flag.
        bool fromServer = row.status == 1;
        const ImgErrInfo info =
            getImgErrInfobyCloudResult(gone, fromServer, static_cast<Protocol::VER_RESUME_STATUS>(row.status));
        ASSERT_TRUE(info.has_resumable_status());
        EXPECT_EQ(info.resumable_status(), row.expected) << row.status;
        // The expected line names the status, e.g. "unknown st[8]" for status 8.
        const std::string line = "BUG: bad param: unknown st[" + std::to_string(row.status) + "]";
        const std::string mine = tail.mine();
        const size_t first = mine.find(line);
        EXPECT_EQ(first != std::string::npos, row.logs) << row.status;
        if (first != std::string::npos) {
            // A second search that starts after the first hit proves the line was logged only
            // once.
            EXPECT_EQ(mine.find(line, first + 1), std::string::npos) << "logged once: " << row.status;
        }
        EXPECT_EQ(info.from_server(), row.status == 1) << "the argument, not the result's own flag";
        EXPECT_EQ(fromServer, row.status == 1) << "only read";
        EXPECT_TRUE(info.has_user_name());
        EXPECT_TRUE(info.user_name().empty());
        EXPECT_TRUE(info.has_path());
        EXPECT_TRUE(info.path().empty()) << "only a file that cannot be downloaded carries its path";
        EXPECT_EQ(info.unknown_message(), "gone");
    }

    Result notDownloadable;
    // ERR_LIST_FILE_NOT_EXIST copies the error path into the info, unlike the ENOENT rows above
    // whose path stays empty.
    notDownloadable.set(ERR_LIST_FILE_NOT_EXIST);
    notDownloadable.setErrorMsg("no");
    notDownloadable.setErrorPath("Pool/0/1.bucket");
    bool fromServer = true;
    const ImgErrInfo info = getImgErrInfobyCloudResult(notDownloadable, fromServer, Protocol::VER_RESUME_NOT_RESUMABLE);
    EXPECT_EQ(info.path(), "Pool/0/1.bucket");
    EXPECT_EQ(info.unknown_message(), "no");
    EXPECT_TRUE(info.from_server());
    EXPECT_EQ(info.resumable_status(), NOT_RESUMABLE);
}
