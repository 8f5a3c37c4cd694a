// The cloud result value: its setters, the transfer-code and errno tables
// checked both ways and against the process-wide file-error codes, and the
// reverse search back to an ErrorCode.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "base/error_code.h"
#include "ovrededup/cloud/result.h"

using OVRE::Backup::ErrorCode;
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

// Every setter replaces the whole state: on a value that carries a local
// transfer code, a path and a message it gives what it gives on a fresh one.
TEST(CloudResult, SettersReplaceTheWholeState)
{
    struct Case {
        const char* desc;
        std::function<void(Result&)> apply;
    };
    const Case cases[] = {
        {"set RESULT_NOT_FOUND", [](Result& r) { r.set(Result::RESULT_NOT_FOUND); }},
        {"set RESULT_OK", [](Result& r) { r.set(Result::RESULT_OK); }},
        {"set RESULT_INVALID", [](Result& r) { r.set(Result::RESULT_INVALID); }},
        {"set RESULT_CONNECT_FAILED", [](Result& r) { r.set(Result::RESULT_CONNECT_FAILED); }},
        {"setLocal RESULT_ERROR", [](Result& r) { r.setLocal(Result::RESULT_ERROR); }},
        {"errno ENOENT", [](Result& r) { r.setErrno(ENOENT); }},
        {"errno ENOSPC", [](Result& r) { r.setErrno(ENOSPC); }},
        {"errno EIO (unmapped)", [](Result& r) { r.setErrno(EIO); }},
        {"errno 0", [](Result& r) { r.setErrno(0); }},
        {"ErrorCode 0", [](Result& r) { r.set(OVRE::Backup::ERR_NONE); }},
        {"ErrorCode 2100, a local row", [](Result& r) { r.set(OVRE::Backup::ERR_VERSION_OLD); }},
        {"ErrorCode 2106", [](Result& r) { r.set(err(2106)); }},
        {"ErrorCode 2005 (unmapped)", [](Result& r) { r.set(err(2005)); }},
        {"ErrorCode 1, the terminator", [](Result& r) { r.set(OVRE::Backup::ERR_GENERAL); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        Result fresh;
        c.apply(fresh);
        Result used;
        used.set(OVRE::Backup::ERR_LOCAL_QUOTA);
        used.setErrorPath("Pool/0/1.bucket");
        used.setErrorMsg("quota");
        c.apply(used);
        const State f = stateOf(fresh);
        const State u = stateOf(used);
        EXPECT_EQ(u.result, f.result);
        EXPECT_EQ(u.fromServer, f.fromServer);
        EXPECT_EQ(u.errorCode, f.errorCode);
        EXPECT_EQ(used.getErrorPath(), "");
        EXPECT_EQ(used.getErrorMsg(), "");
    }
}

// Only a not-found of the server is the cloud's missing object; the same
// code from this machine (a folder gone, a local not-exist) never is.
TEST(CloudResult, OnlyTheServersNotFoundIsAMissingObject)
{
    const struct {
        const char* desc;
        std::function<void(Result&)> apply;
        bool remote;
    } cases[] = {
        {"set RESULT_NOT_FOUND", [](Result& r) { r.set(Result::RESULT_NOT_FOUND); }, true},
        {"ErrorCode 2003", [](Result& r) { r.set(OVRE::Backup::ERR_NOT_EXIST); }, true},
        {"setLocal RESULT_NOT_FOUND", [](Result& r) { r.setLocal(Result::RESULT_NOT_FOUND); }, false},
        {"errno ENOENT", [](Result& r) { r.setErrno(ENOENT); }, false},
        {"ErrorCode 1003, the local not-exist", [](Result& r) { r.set(OVRE::Backup::ERR_LOCAL_NOT_EXIST); }, false},
        {"set RESULT_ERROR", [](Result& r) { r.set(Result::RESULT_ERROR); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desc);
        Result r;
        c.apply(r);
        EXPECT_EQ(r.remoteNotFound(), c.remote);
    }
    Result local;
    local.setLocal(Result::RESULT_ERROR);
    bool fromServer = true;
    EXPECT_EQ(local.get(fromServer), Result::RESULT_ERROR);
    EXPECT_FALSE(fromServer);
}

// set(ErrorCode) over the whole range of codes, and set(RESULT) back: a
// transfer code is always kept as given; a code that names a result reads
// back as a transfer code of that result and side; a result that no server
// row names reads back as ERR_GENERAL.
TEST(CloudResult, TransferCodesBothWays)
{
    std::map<std::pair<int, bool>, std::set<int>> named;  // {result, from server} -> transfer codes
    for (int value = -5; value < 4000; ++value) {
        Result r;
        r.set(err(value));
        const State s = stateOf(r);
        EXPECT_EQ(s.errorCode, value) << "kept as given";
        if (s.result == Result::RESULT_ERROR) {
            EXPECT_TRUE(s.fromServer) << value << ": an unnamed code counts as the server's";
            continue;
        }
        named[{s.result, s.fromServer}].insert(value);
    }
    // The terminating row is never compared, and no code stands for the generic failure.
    Result generic;
    generic.set(OVRE::Backup::ERR_GENERAL);
    EXPECT_EQ(stateOf(generic).result, Result::RESULT_ERROR);
    EXPECT_EQ(stateOf(generic).errorCode, OVRE::Backup::ERR_GENERAL);
    EXPECT_EQ(named.count({Result::RESULT_ERROR, true}) + named.count({Result::RESULT_ERROR, false}), 0u);
    EXPECT_EQ(named.at({Result::RESULT_OK, true}), std::set<int>{OVRE::Backup::ERR_NONE});

    // Only a failed connection gathers several transfer codes on one side.
    std::set<std::pair<int, bool>> shared;
    for (const auto& group : named) {
        if (group.second.size() > 1) {
            shared.insert(group.first);
        }
    }
    EXPECT_EQ(shared, (std::set<std::pair<int, bool>>{{Result::RESULT_CONNECT_FAILED, true}}));

    for (int value = -1; value <= 41; ++value) {
        Result r;
        r.set(code(value));
        EXPECT_EQ(r.get(), value);
        const auto group = named.find({value, true});
        if (group == named.end()) {
            EXPECT_EQ(r.getErrorCode(), OVRE::Backup::ERR_GENERAL) << value << ": no server row names it";
        } else {
            EXPECT_EQ(group->second.count(r.getErrorCode()), 1u) << value;
        }
    }
    // Of the failed connection's codes the reverse gives the first row's.
    Result connect;
    connect.set(Result::RESULT_CONNECT_FAILED);
    EXPECT_EQ(connect.getErrorCode(), OVRE::Backup::ERR_NETWORK_ERROR);
    EXPECT_EQ(named.at({Result::RESULT_CONNECT_FAILED, true}).count(OVRE::Backup::ERR_CONNECT_ERROR), 1u);
    EXPECT_EQ(named.at({Result::RESULT_CONNECT_FAILED, true}).count(OVRE::Backup::ERR_CONNECT_FAILED), 1u);
    // A result named only on this machine's side reads back as nothing finer.
    Result version;
    version.set(Result::RESULT_VERSION_NOT_SUPPORT);
    EXPECT_EQ(version.getErrorCode(), OVRE::Backup::ERR_GENERAL);
    EXPECT_EQ(named.count({Result::RESULT_VERSION_NOT_SUPPORT, false}), 1u);
}

// The errno table is the process-wide file-error conversion of this machine's
// side taken through the transfer table, except in the four places named here.
TEST(CloudResult, ErrnosAgreeWithTheFileErrorCodes)
{
    for (int value = 0; value <= 200; ++value) {
        SCOPED_TRACE(value);
        Result r;
        r.setErrno(value);
        const State s = stateOf(r);

        const ErrorCode local = OVRE::Backup::getErrorCodeByLibcFileIo(value, true);
        Result viaTransfer;
        viaTransfer.set(local);
        bool mapped = !stateOf(viaTransfer).fromServer;
        State expected = {stateOf(viaTransfer).result, false, local};
        if (value == 0) {
            // Success, on this machine's side, where no transfer row has it.
            mapped = true;
            expected = {Result::RESULT_OK, false, OVRE::Backup::ERR_GENERAL};
        } else if (value == ENOTDIR) {
            // A path through a file is a missing path.
            mapped = true;
            expected = {Result::RESULT_NOT_FOUND, false, OVRE::Backup::ERR_LOCAL_NOT_EXIST};
        } else if (value == EROFS || value == EDQUOT) {
            mapped = false;  // not known to this layer
        }
        if (!mapped) {
            expected = {Result::RESULT_ERROR, true, OVRE::Backup::ERR_GENERAL};
        }
        EXPECT_EQ(s.result, expected.result);
        EXPECT_EQ(s.fromServer, expected.fromServer);
        EXPECT_EQ(s.errorCode, expected.errorCode);
    }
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
