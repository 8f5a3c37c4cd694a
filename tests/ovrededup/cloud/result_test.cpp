// The cloud result value: its setters, the transfer-code and errno tables, and
// the reverse search back to an ErrorCode.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "base/error_code.h"
#include "ovrededup/cloud/result.h"

using OVRE::Backup::ErrorCode;
using OVRE::Dedup::Cloud::ERR_TA_MAPPING;
using OVRE::Dedup::Cloud::gErrnoMapping;
using OVRE::Dedup::Cloud::gErrTAMapping;
using OVRE::Dedup::Cloud::Result;

namespace {

struct State {
    int result;
    bool fromServer;
    int errorCode;
};

State stateOf(const Result& r)
{
    State s;
    s.result = r.get(s.fromServer);
    s.errorCode = r.getErrorCode();
    return s;
}

Result::RESULT code(int value)
{
    return static_cast<Result::RESULT>(value);
}

ErrorCode err(int value)
{
    return static_cast<ErrorCode>(value);
}

}  // namespace

TEST(CloudResult, DefaultIsAFailure)
{
    const Result r;
    EXPECT_TRUE(!r);
    bool fromServer = false;
    EXPECT_EQ(r.get(fromServer), Result::RESULT_ERROR);
    EXPECT_TRUE(fromServer);
    EXPECT_EQ(r.get(), 1);
    EXPECT_EQ(r.getErrorCode(), 1);
    EXPECT_EQ(r.getErrorPath(), "");
    EXPECT_EQ(r.getErrorMsg(), "");

    Result ok;
    ok.set(Result::RESULT_OK);
    EXPECT_FALSE(!ok);
}

// Every setter replaces the whole state: it is checked from a fresh value and
// from one that carries a local transfer code, a path and a message.
TEST(CloudResult, SettersFromCleanAndUsedValues)
{
    struct Case {
        const char* desc;
        std::function<void(Result&)> apply;
        State expected;
    };
    const Case cases[] = {
        {"set RESULT_NOT_FOUND", [](Result& r) { r.set(Result::RESULT_NOT_FOUND); }, {2, true, 2003}},
        {"errno ENOENT", [](Result& r) { r.setErrno(ENOENT); }, {2, false, 1003}},
        {"errno ENOTDIR", [](Result& r) { r.setErrno(ENOTDIR); }, {2, false, 1003}},
        {"errno EACCES", [](Result& r) { r.setErrno(EACCES); }, {3, false, 1000}},
        {"errno EPERM", [](Result& r) { r.setErrno(EPERM); }, {3, false, 1000}},
        {"errno ENOSPC", [](Result& r) { r.setErrno(ENOSPC); }, {16, false, 1001}},
        {"errno EIO (unmapped)", [](Result& r) { r.setErrno(EIO); }, {1, true, 1}},
        {"errno 0: no row has RESULT_OK on this side", [](Result& r) { r.setErrno(0); }, {0, false, 1}},
        {"ErrorCode 0", [](Result& r) { r.set(OVRE::Backup::ERR_NONE); }, {0, true, 0}},
        {"set RESULT_OK", [](Result& r) { r.set(Result::RESULT_OK); }, {0, true, 0}},
        {"ErrorCode 4", [](Result& r) { r.set(OVRE::Backup::ERR_CANCEL); }, {11, true, 4}},
        {"RESULT 4 is not ErrorCode 4", [](Result& r) { r.set(Result::RESULT_INVALID); }, {4, true, 1}},
        {"ErrorCode 2100, a local row", [](Result& r) { r.set(OVRE::Backup::ERR_VERSION_OLD); }, {20, false, 2100}},
        {"set RESULT_VERSION_NOT_SUPPORT: no server row",
         [](Result& r) { r.set(Result::RESULT_VERSION_NOT_SUPPORT); },
         {20, true, 1}},
        {"ErrorCode 2106 is kept", [](Result& r) { r.set(err(2106)); }, {15, true, 2106}},
        {"set RESULT_CONNECT_FAILED: first row wins",
         [](Result& r) { r.set(Result::RESULT_CONNECT_FAILED); },
         {15, true, 2113}},
        {"ErrorCode 2005 (unmapped) is kept", [](Result& r) { r.set(err(2005)); }, {1, true, 2005}},
        {"ErrorCode 1 is the terminator", [](Result& r) { r.set(OVRE::Backup::ERR_GENERAL); }, {1, true, 1}},
    };
    for (bool used : {false, true}) {
        for (const Case& c : cases) {
            Result r;
            if (used) {
                r.set(OVRE::Backup::ERR_LOCAL_QUOTA);
                r.setErrorPath("Pool/0/1.bucket");
                r.setErrorMsg("quota");
            }
            c.apply(r);
            const State s = stateOf(r);
            const std::string where = std::string(c.desc) + (used ? " (used value)" : "");
            EXPECT_EQ(s.result, c.expected.result) << where;
            EXPECT_EQ(s.fromServer, c.expected.fromServer) << where;
            EXPECT_EQ(s.errorCode, c.expected.errorCode) << where;
            EXPECT_EQ(r.getErrorPath(), "") << where;
            EXPECT_EQ(r.getErrorMsg(), "") << where;
        }
    }
}

TEST(CloudResult, TransferTableRowsInOrder)
{
    // {RESULT, from server, ErrorCode}; the last row ends the table.
    const std::vector<State> rows = {
        {0, true, 0},      {2, true, 2003},   {11, true, 4},     {13, true, 2305},  {14, true, 2104},
        {15, true, 2113},  {15, true, 2110},  {3, true, 2000},   {16, true, 2001},  {17, true, 2002},
        {18, true, 2109},  {19, true, 2200},  {15, true, 2106},  {15, true, 2102},  {21, true, 2201},
        {22, true, 2315},  {23, true, 2314},  {24, true, 2107},  {25, true, 2103},  {26, true, 2108},
        {27, true, 2114},  {33, true, 2116},  {30, true, 2009},  {36, true, 2127},  {31, true, 2010},
        {32, true, 2008},  {35, true, 2011},  {2, false, 1003},  {3, false, 1000},  {16, false, 1001},
        {17, false, 1002}, {20, false, 2100}, {34, true, 3006},  {37, true, 3008},  {38, true, 2600},
        {39, true, 2128},  {1, true, 1},
    };
    size_t count = 1;
    while (gErrTAMapping[count - 1].errorCode != OVRE::Backup::ERR_GENERAL) {
        ++count;
    }
    ASSERT_EQ(count, rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const ERR_TA_MAPPING& row = gErrTAMapping[i];
        EXPECT_EQ(row.fromServer, rows[i].fromServer) << "row " << i;
        EXPECT_EQ(row.errorCode, rows[i].errorCode) << "row " << i;
        EXPECT_EQ(row.result, rows[i].result) << "row " << i;
    }

    // Each row's ErrorCode comes back with the row's code and side, and is kept.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        Result r;
        r.set(err(rows[i].errorCode));
        const State s = stateOf(r);
        EXPECT_EQ(s.result, rows[i].result) << rows[i].errorCode;
        EXPECT_EQ(s.fromServer, rows[i].fromServer) << rows[i].errorCode;
        EXPECT_EQ(s.errorCode, rows[i].errorCode) << rows[i].errorCode;
    }
}

TEST(CloudResult, CodeBackToErrorCode)
{
    // set(RESULT) counts as the server's: the first server row of the code, or 1.
    std::vector<int> expected(41, 1);
    const std::pair<int, int> serverRows[] = {
        {0, 0},     {2, 2003},  {11, 4},    {13, 2305}, {14, 2104}, {15, 2113}, {3, 2000},
        {16, 2001}, {17, 2002}, {18, 2109}, {19, 2200}, {21, 2201}, {22, 2315}, {23, 2314},
        {24, 2107}, {25, 2103}, {26, 2108}, {27, 2114}, {33, 2116}, {30, 2009}, {36, 2127},
        {31, 2010}, {32, 2008}, {35, 2011}, {34, 3006}, {37, 3008}, {38, 2600}, {39, 2128},
    };
    for (const auto& row : serverRows) {
        expected[row.first] = row.second;
    }
    for (int value = 0; value <= 40; ++value) {
        Result r;
        r.set(code(value));
        EXPECT_EQ(r.get(), value);
        EXPECT_EQ(r.getErrorCode(), expected[value]) << value;
    }
}

TEST(CloudResult, ErrnoTableRowsInOrder)
{
    const std::pair<int, int> rows[] = {
        {0, 0}, {ENOENT, 2}, {ENOTDIR, 2}, {EACCES, 3}, {EPERM, 3}, {ENOSPC, 16},
    };
    size_t i = 0;
    for (; i < sizeof(rows) / sizeof(rows[0]); ++i) {
        EXPECT_EQ(gErrnoMapping[i].err, rows[i].first) << "row " << i;
        EXPECT_EQ(gErrnoMapping[i].result, rows[i].second) << "row " << i;
    }
    EXPECT_EQ(gErrnoMapping[i].result, Result::RESULT_ERROR) << "the terminator";
}

// Path and message are added after the code and travel with every copy.
TEST(CloudResult, DetailSettersAndCopies)
{
    Result r;
    r.set(err(2106));
    r.setErrorMsg("connection reset");
    r.setErrorPath("Pool/0/7.bucket");
    EXPECT_EQ(r.getErrorCode(), 2106) << "the detail setters change nothing else";
    EXPECT_EQ(r.get(), Result::RESULT_CONNECT_FAILED);

    const Result copy = r;
    bool fromServer = false;
    EXPECT_EQ(copy.get(fromServer), Result::RESULT_CONNECT_FAILED);
    EXPECT_TRUE(fromServer);
    EXPECT_EQ(copy.getErrorCode(), 2106);
    EXPECT_EQ(copy.getErrorMsg(), "connection reset");
    EXPECT_EQ(copy.getErrorPath(), "Pool/0/7.bucket");

    Result local;
    local.setErrno(ENOSPC);
    local.setErrorMsg("disk full");
    Result assigned;
    assigned = local;
    EXPECT_EQ(assigned.get(fromServer), Result::RESULT_NO_SPACE);
    EXPECT_FALSE(fromServer);
    EXPECT_EQ(assigned.getErrorCode(), 1001);
    EXPECT_EQ(assigned.getErrorMsg(), "disk full");
}
