// Every row of the conversion tables between the engine's errors, the
// restore road's results, the cloud result codes and the last error.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/error_code.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/protocol/error_conversion.h"

using namespace OVRE::Backup;

namespace {

struct LocalPair {
    int input;
    int local;
    int remote;
};

}  // namespace

TEST(ErrorConversion, RepositoryErrors)
{
    const LocalPair rows[] = {
        {0, 0, 0},       {1, 1, 1},       {2, 2305, 2305}, {3, 2300, 2300}, {4, 2301, 2301}, {5, 2302, 2302},
        {6, 2201, 2201}, {7, 2102, 2102}, {8, 1, 1},       {9, 1001, 2001}, {10, 2304, 2304}, {11, 1, 1},
        {-1, 1, 1},
    };
    for (const LocalPair& row : rows) {
        const auto err = static_cast<ImgRepository::REPO_ERR>(row.input);
        EXPECT_EQ(getErrorCodeByRepository(err, true), row.local) << row.input;
        EXPECT_EQ(getErrorCodeByRepository(err, false), row.remote) << row.input;
    }
}

TEST(ErrorConversion, TargetErrors)
{
    const int expected[] = {0, 1,    2305, 2302, 2201, 2303, 2304, 1,    2003, 1,    1,
                            2401, 2312, 1006, 2313, 1,    1,    2001, 2002, 4,    2319};
    for (int err = 0; err <= 20; ++err) {
        EXPECT_EQ(getErrorCodeByTarget(static_cast<ImgTarget::TARGET_ERR>(err)), expected[err]) << err;
    }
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
    ASSERT_EQ(rows.size(), 84u);
    for (int value = 0; value < 84; ++value) {
        const auto result = static_cast<Header_Result>(value);
        EXPECT_EQ(getErrorCodeByHeader(result, true), rows[value].first) << Header_Result_Name(value);
        EXPECT_EQ(getErrorCodeByHeader(result, false), rows[value].second) << Header_Result_Name(value);
    }
    for (int outside : {84, -1, 1000}) {
        EXPECT_EQ(getErrorCodeByHeader(static_cast<Header_Result>(outside), true), ERR_GENERAL) << outside;
    }
}

TEST(ErrorConversion, VersionErrors)
{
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
    const std::pair<int, Header_Result> rows[] = {
        {EPERM, Header::ST_NO_FILE_PERMISSION}, {EACCES, Header::ST_NO_FILE_PERMISSION},
        {ENOENT, Header::ST_FILE_NOT_EXIST},    {EIO, Header::ST_DISK_IO_ERROR},
        {ENOSPC, Header::ST_SPACE_NOT_ENOUGH},  {EROFS, Header::ST_FS_READ_ONLY},
        {EDQUOT, Header::ST_QUOTA_NOT_ENOUGH},  {0, Header::ST_UNKNOWN},
        {EINTR, Header::ST_UNKNOWN},            {ENOTDIR, Header::ST_UNKNOWN},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(getHeaderResultbyErrno(row.first), row.second) << row.first;
    }
}

TEST(ErrorConversion, EngineErrorTable)
{
    const Header_Result full[] = {
        Header::ST_UNKNOWN,           Header::ST_SPACE_NOT_ENOUGH,   Header::ST_QUOTA_NOT_ENOUGH,
        Header::ST_NO_FILE_PERMISSION, Header::ST_FILE_NOT_EXIST,    Header::ST_SERVICE_NOT_READY,
        Header::ST_NO_TARGET_PERMISSION, Header::ST_DISK_IO_ERROR,   Header::ST_DETECT_BAD,
        Header::ST_FS_READ_ONLY,      Header::ST_FILE_NOT_EXIST,     Header::ST_NEED_INTEGRITY_CHECK,
    };
    for (int code = 0; code <= 11; ++code) {
        EXPECT_EQ(getHeaderResultByImgErrorCode(code, false), full[code]) << code;
        EXPECT_EQ(getHeaderResultByImgErrorCode(code, true),
                  code == 1 ? Header::ST_SPACE_NOT_ENOUGH : Header::ST_UNKNOWN)
            << code;
    }
    for (int outside : {12, -1}) {
        EXPECT_EQ(getHeaderResultByImgErrorCode(outside, false), Header::ST_UNKNOWN);
        EXPECT_EQ(getHeaderResultByImgErrorCode(outside, true), Header::ST_UNKNOWN);
    }
}

TEST(ErrorConversion, RecordedEngineErrorAsErrorCode)
{
    const std::pair<ImgErrorCode::Error, int> rows[] = {
        {ImgErrorCode::IMG_ERR_NONE, ERR_GENERAL},
        {ImgErrorCode::IMG_ERR_NO_SPACE, ERR_LOCAL_NO_SPACE},
        {ImgErrorCode::IMG_ERR_BAD_FILE, ERR_TARGET_BROKEN},
        {ImgErrorCode::IMG_ERR_IO, ERR_GENERAL},
        {ImgErrorCode::IMG_ERR_DATA_CHECKSUM, ERR_TARGET_NEED_CHECK},
    };
    for (const auto& row : rows) {
        ImgErrorCode::clearError();
        ImgErrorCode::setError(row.first, "opt", "");
        EXPECT_EQ(getErrorCodeByImgErrorCode(), row.second) << row.first;
    }
    ImgErrorCode::clearError();
}

TEST(ErrorConversion, CloudMappingInOrder)
{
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

    // A named code keeps the result's own flag.
    for (size_t i = 0; i + 1 < count; ++i) {
        for (bool flag : {false, true}) {
            bool fromServer = !flag;
            EXPECT_EQ(toHeaderResultByCloudCode(pairs[i].first, flag, fromServer), pairs[i].second) << pairs[i].first;
            EXPECT_EQ(fromServer, flag) << pairs[i].first;
        }
    }
    // The generic failure and unnamed codes count as the server's.
    for (int code : {1, 4, 5, 8, 9, 10, 28, 29, 40, 100, -1}) {
        bool fromServer = false;
        EXPECT_EQ(toHeaderResultByCloudCode(code, false, fromServer), Header::ST_UNKNOWN) << code;
        EXPECT_TRUE(fromServer) << code;
        Header_Result found = Header::ST_SUCCESS;
        EXPECT_FALSE(findHeaderResultByCloudCode(code, found)) << code;
        EXPECT_EQ(found, Header::ST_UNKNOWN);
    }
}

TEST(ErrorConversion, CloudCodesAsErrorCodes)
{
    const LocalPair rows[] = {
        {0, 0, 0},       {16, 1001, 2001}, {17, 1002, 2002}, {35, 2011, 2011}, {2, 2003, 2003},
        {39, 1, 1},      {1, 1, 1},        {40, 1, 1},       {12, 10, 10},     {34, 3006, 3006},
    };
    for (const LocalPair& row : rows) {
        EXPECT_EQ(getErrorCodeByCloudCode(row.input, true), row.local) << row.input;
        EXPECT_EQ(getErrorCodeByCloudCode(row.input, false), row.remote) << row.input;
    }
}

TEST(ErrorConversion, CloudErrorDetail)
{
    struct Row {
        int status;
        ResumeStatus expected;
        bool logs;
    };
    const Row rows[] = {
        {0, NOT_RESUMABLE, false}, {1, RESUMABLE, false},    {2, NODUP_RESUMABLE, false},
        {4, NOT_RESUMABLE, false}, {8, NOT_RESUMABLE, true}, {3, NOT_RESUMABLE, true},
        {5, NOT_RESUMABLE, true},  {9, NOT_RESUMABLE, true}, {-2, NOT_RESUMABLE, true},
    };
    for (const Row& row : rows) {
        TestSupport::LogTail tail;
        const ImgErrInfo info = getImgErrInfoByCloudFields(2, "gone", "Pool/0/1.bucket", row.status == 1,
                                                           static_cast<Protocol::VER_RESUME_STATUS>(row.status));
        ASSERT_TRUE(info.has_resumable_status());
        EXPECT_EQ(info.resumable_status(), row.expected) << row.status;
        const std::string line = "BUG: bad param: unknown st[" + std::to_string(row.status) + "]";
        EXPECT_EQ(tail.contains(line), row.logs) << row.status;
        EXPECT_EQ(info.from_server(), row.status == 1);
        EXPECT_TRUE(info.has_user_name());
        EXPECT_TRUE(info.user_name().empty());
        EXPECT_TRUE(info.has_path());
        EXPECT_TRUE(info.path().empty()) << "only code 35 carries its path";
        EXPECT_EQ(info.unknown_message(), "gone");
    }

    const ImgErrInfo notDownloadable =
        getImgErrInfoByCloudFields(35, "no", "Pool/0/1.bucket", true, Protocol::VER_RESUME_NOT_RESUMABLE);
    EXPECT_EQ(notDownloadable.path(), "Pool/0/1.bucket");
    EXPECT_TRUE(notDownloadable.from_server());
}
