// The conversions between the engine's errors, the restore road's results,
// the cloud result codes and the last error, checked against one another:
// one failure gives one code whichever part names it, the side matters only
// where a failure can be on either side, a failure never becomes a success,
// codes round-trip through the cloud tables, and whatever is outside an
// enumeration falls back to the generic value.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/error_code.h"
#include "ovrededup/cloud/result.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/session/error_conversion.h"

using namespace OVRE::Backup;
using OVRE::Dedup::Cloud::Result;

namespace {

// A server-side value of the given code.
Result cloudResult(int code)
{
    Result r;
    r.set(static_cast<Result::RESULT>(code));
    return r;
}

Result fromErrno(int err)
{
    Result r;
    r.setErrno(err);
    return r;
}

Result fromErrorCode(ErrorCode code)
{
    Result r;
    r.set(code);
    return r;
}

Header_Result header(int value)
{
    return static_cast<Header_Result>(value);
}

int engineAsErrorCode(ImgErrorCode::Error code)
{
    ImgErrorCode::clearError();
    ImgErrorCode::setError(code, "opt", "");
    const int result = getErrorCodeByImgErrorCode();
    ImgErrorCode::clearError();
    return result;
}

// Version errors (Version::VersionError, or a version browser's error kind):
// a refused format version, as the version and as the browser name it, and
// the last kind.
constexpr int kVersionRefused = 3;
constexpr int kVersionRefusedByBrowser = 2;
constexpr int kLastVersionError = 10;

// One input of one conversion. Each side the conversion knows is asked; the
// engine's recorded error is always this machine's, the target's never.
struct Way {
    std::string what;
    std::function<int(bool local)> code;
    bool local = true;
    bool remote = true;
    int headerValue = -1;  // the restore road's result, for the results that share a code
};

Way repo(ImgRepository::REPO_ERR err)
{
    return {"repository " + std::to_string(err), [err](bool l) { return getErrorCodeByRepository(err, l); }};
}

Way target(ImgTarget::TARGET_ERR err)
{
    return {"target " + std::to_string(err), [err](bool) { return getErrorCodeByTarget(err); }, false, true};
}

Way result(Header_Result h)
{
    Way w{Header_Result_Name(h), [h](bool l) { return getErrorCodeByHeader(h, l); }};
    w.headerValue = h;
    return w;
}

Way version(int err)
{
    return {"version error " + std::to_string(err), [err](bool l) { return getErrorCodeByVersionError(err, l); }};
}

Way engine(ImgErrorCode::Error err)
{
    return {"engine " + std::to_string(err), [err](bool) { return engineAsErrorCode(err); }, true, false};
}

Way cloud(Result::RESULT code)
{
    return {"cloud " + std::to_string(code),
            [code](bool l) { return getErrorCodeByCloudResult(cloudResult(code), l); }};
}

// The inputs that name one failure. The codes are not written here: the
// tables are checked against one another.
struct Failure {
    const char* name;
    std::vector<Way> ways;
};

std::vector<Failure> failures()
{
    using R = ImgRepository;
    using T = ImgTarget;
    using E = ImgErrorCode;
    return {
        {"success",
         {repo(R::REPO_ERR_NONE), target(T::TARGET_ERR_NONE), result(Header::ST_SUCCESS), result(Header::ST_PARTIAL),
          cloud(Result::RESULT_OK)}},
        // The generic value: nothing finer is known. The target's own checking
        // and suspended errors are not told apart on this way.
        {"nothing finer",
         {repo(R::REPO_ERR_GENERAL), repo(R::REPO_ERR_NOT_DIR), target(T::TARGET_ERR_GENERAL),
          target(T::TARGET_ERR_CHECKING), target(T::TARGET_ERR_RESERVED_9), target(T::TARGET_ERR_RESERVED_10),
          target(T::TARGET_ERR_RESERVED_15), target(T::TARGET_ERR_SUSPENDED), result(Header::ST_UNKNOWN),
          result(Header::ST_DISK_IO_ERROR), result(Header::ST_DB_BROKEN), result(Header::ST_NO_SUCH_VERSION),
          result(Header::ST_CLOUD_NOT_SYNC_NEWER), version(0), engine(E::IMG_ERR_NONE), engine(E::IMG_ERR_IO),
          cloud(Result::RESULT_ERROR), cloud(Result::RESULT_INVALID), cloud(Result::RESULT_DISK_IO_ERROR),
          cloud(Result::RESULT_REMOTE_NEWER), cloud(Result::RESULT_LOCAL_NEWER)}},
        {"target busy", {repo(R::REPO_ERR_BUSY), target(T::TARGET_ERR_BUSY), result(Header::ST_TARGET_BUSY)}},
        {"target broken",
         {repo(R::REPO_ERR_BROKEN), target(T::TARGET_ERR_BROKEN), result(Header::ST_TARGET_BROKEN),
          result(Header::ST_DETECT_BAD), engine(E::IMG_ERR_BAD_FILE)}},
        {"no space",
         {repo(R::REPO_ERR_NO_SPACE), target(T::TARGET_ERR_NO_SPACE), result(Header::ST_SPACE_NOT_ENOUGH),
          result(Header::ST_BUFSIZE_NOT_ENOUGH), version(10), engine(E::IMG_ERR_NO_SPACE)}},
        {"quota", {target(T::TARGET_ERR_QUOTA), result(Header::ST_QUOTA_NOT_ENOUGH), engine(E::IMG_ERR_QUOTA)}},
        {"no permission on the target",
         {repo(R::REPO_ERR_TARGET_PERMISSION), target(T::TARGET_ERR_PERMISSION),
          result(Header::ST_NO_TARGET_PERMISSION), engine(E::IMG_ERR_INVALID_OWNER)}},
        {"no permission on the repository",
         {repo(R::REPO_ERR_PERMISSION), target(T::TARGET_ERR_REPO_PERMISSION), result(Header::ST_NO_REPO_PERMISSION),
          result(Header::ST_FS_READ_ONLY), engine(E::IMG_ERR_READ_ONLY_FS)}},
        {"no permission on a file",
         {result(Header::ST_ACCESS_DENIED), result(Header::ST_AUTH_NOT_ALLOW), result(Header::ST_NO_FILE_PERMISSION),
          version(4), engine(E::IMG_ERR_PERMISSION)}},
        {"destination offline",
         {repo(R::REPO_ERR_OFFLINE), result(Header::ST_DB_NOT_LOAD), result(Header::ST_VOLUME_NOT_AVAILABLE)}},
        {"not found", {target(T::TARGET_ERR_NOT_FOUND), result(Header::ST_NOT_FOUND), version(8)}},
        {"destination file missing",
         {result(Header::ST_FILE_NOT_EXIST), engine(E::IMG_ERR_NOT_EXIST), engine(E::IMG_ERR_MISSING)}},
        {"target missing", {repo(R::REPO_ERR_TARGET_NOT_EXIST), version(6)}},
        {"repository missing", {result(Header::ST_SHARE_NOT_EXIST), version(5)}},
        {"not a folder", {result(Header::ST_IS_NOT_DIR), version(9)}},
        {"bad parameter", {result(Header::ST_BAD_PARAM), version(1)}},
        {"cancelled", {target(T::TARGET_ERR_CANCEL), result(Header::ST_CANCEL)}},
        {"suspended", {result(Header::ST_SUSPEND), cloud(Result::RESULT_SUSPEND)}},
        {"needs a rollback", {target(T::TARGET_ERR_NEED_ROLLBACK), result(Header::ST_TARGET_NEED_ROLLBACK)}},
        {"version locked", {target(T::TARGET_ERR_VERSION_LOCKED), result(Header::ST_VERSION_LOCKED)}},
        {"not the owner", {target(T::TARGET_ERR_NOT_OWNER), result(Header::ST_NOT_TARGET_OWNER)}},
        {"needs a check",
         {target(T::TARGET_ERR_NEED_CHECK), result(Header::ST_NEED_INTEGRITY_CHECK), engine(E::IMG_ERR_DATA_CHECKSUM)}},
        {"destination not ready", {result(Header::ST_SERVICE_NOT_READY), engine(E::IMG_ERR_DEST_NOT_READY)}},
        {"connection failed", {result(Header::ST_CONNECT_FAILED), result(Header::ST_CONNECT_CLOSED)}},
    };
}

// Where a failure can be on either side, the side picks the 1000 series (this
// machine) over the 2000 series (the destination).
bool sidesAgree(int local, int remote)
{
    return local == remote || (local == ERR_LOCAL_NO_SPACE && remote == ERR_NO_SPACE) ||
           (local == ERR_LOCAL_QUOTA && remote == ERR_QUOTA);
}

}  // namespace

TEST(ErrorConversion, OneFailureGivesOneCodeWhicheverPartNamesIt)
{
    std::map<int, std::string> owner;  // code -> the failure that gives it
    for (const Failure& failure : failures()) {
        SCOPED_TRACE(failure.name);
        for (bool local : {true, false}) {
            int code = -1;
            std::string first;
            for (const Way& way : failure.ways) {
                if (!(local ? way.local : way.remote)) {
                    continue;
                }
                const int mine = way.code(local);
                if (first.empty()) {
                    code = mine;
                    first = way.what;
                    continue;
                }
                EXPECT_EQ(mine, code) << way.what << " and " << first << (local ? " (local)" : " (remote)");
            }
            ASSERT_FALSE(first.empty());
            const auto taken = owner.emplace(code, failure.name).first;
            EXPECT_EQ(taken->second, failure.name) << "code " << code << " is also " << taken->second;
        }
    }
    // What the header promises: the generic value when nothing finer applies.
    EXPECT_EQ(owner.at(ERR_NONE), "success");
    EXPECT_EQ(owner.at(ERR_GENERAL), "nothing finer");
}

// Two results give one code only where they name one failure above; the
// generic value aside, every other result keeps a code of its own.
TEST(ErrorConversion, ResultsShareACodeOnlyWhereTheyNameOneFailure)
{
    std::map<int, std::set<int>> sameFailure;  // result -> the results named with it
    for (const Failure& failure : failures()) {
        std::set<int> results;
        for (const Way& way : failure.ways) {
            if (way.headerValue >= 0) {
                results.insert(way.headerValue);
            }
        }
        for (int r : results) {
            sameFailure[r] = results;
        }
    }
    for (bool local : {true, false}) {
        std::map<int, std::set<int>> byCode;
        for (int value = Header::Result_MIN; value <= Header::Result_MAX; ++value) {
            byCode[getErrorCodeByHeader(header(value), local)].insert(value);
        }
        for (const auto& shared : byCode) {
            if (shared.first == ERR_GENERAL || shared.second.size() < 2) {
                continue;
            }
            const int any = *shared.second.begin();
            EXPECT_EQ(sameFailure[any], shared.second)
                << "code " << shared.first << " from " << Header_Result_Name(any);
        }
    }
}

// The side only turns a full disk or quota into this machine's; the version
// errors alone also tell this machine's old client from an incompatible peer.
TEST(ErrorConversion, TheSideMattersOnlyForSpaceQuotaAndTheFormatVersion)
{
    for (int value = Header::Result_MIN - 1; value <= Header::Result_MAX + 1; ++value) {
        EXPECT_TRUE(sidesAgree(getErrorCodeByHeader(header(value), true), getErrorCodeByHeader(header(value), false)))
            << value;
    }
    for (int value = -2; value <= 12; ++value) {
        const auto err = static_cast<ImgRepository::REPO_ERR>(value);
        EXPECT_TRUE(sidesAgree(getErrorCodeByRepository(err, true), getErrorCodeByRepository(err, false))) << value;
    }
    for (int value = -2; value <= 41; ++value) {
        EXPECT_TRUE(sidesAgree(getErrorCodeByCloudResult(cloudResult(value), true),
                               getErrorCodeByCloudResult(cloudResult(value), false)))
            << value;
    }
    for (int value = -2; value <= 12; ++value) {
        const int local = getErrorCodeByVersionError(value, true);
        const int remote = getErrorCodeByVersionError(value, false);
        if (value == kVersionRefused || value == kVersionRefusedByBrowser) {
            // A refused format version: this machine's client is too old, or
            // the peer's format is not one it reads.
            EXPECT_EQ(local, getErrorCodeByHeader(Header::ST_CLIENT_VERSION_NOT_SUPPORT, true)) << value;
            EXPECT_EQ(remote, getErrorCodeByHeader(Header::ST_SERVER_VERSION_NOT_SUPPORT, false)) << value;
            EXPECT_NE(local, remote);
        } else {
            EXPECT_TRUE(sidesAgree(local, remote)) << value;
        }
    }
    // The series: this machine's codes are the 1000s, the destination's the 2000s.
    const int local = getErrorCodeByHeader(Header::ST_SPACE_NOT_ENOUGH, true);
    const int remote = getErrorCodeByHeader(Header::ST_SPACE_NOT_ENOUGH, false);
    EXPECT_EQ(local / 1000, 1);
    EXPECT_EQ(remote / 1000, 2);
}

TEST(ErrorConversion, AFailureNeverBecomesASuccess)
{
    for (int value = Header::Result_MIN - 1; value <= Header::Result_MAX + 1; ++value) {
        const bool success = value == Header::ST_SUCCESS || value == Header::ST_PARTIAL;
        for (bool local : {true, false}) {
            EXPECT_EQ(getErrorCodeByHeader(header(value), local) == ERR_NONE, success) << value;
        }
    }
    for (int value = -2; value <= 22; ++value) {
        EXPECT_EQ(getErrorCodeByTarget(static_cast<ImgTarget::TARGET_ERR>(value)) == ERR_NONE,
                  value == ImgTarget::TARGET_ERR_NONE)
            << value;
        EXPECT_EQ(getErrorCodeByRepository(static_cast<ImgRepository::REPO_ERR>(value), true) == ERR_NONE,
                  value == ImgRepository::REPO_ERR_NONE)
            << value;
        EXPECT_NE(getErrorCodeByVersionError(value, true), ERR_NONE) << value;
        EXPECT_NE(getErrorCodeByVersionError(value, false), ERR_NONE) << value;
    }
    for (int value = -2; value <= 41; ++value) {
        EXPECT_EQ(getErrorCodeByCloudResult(cloudResult(value), true) == ERR_NONE, value == Result::RESULT_OK)
            << value;
    }
    for (int errnum = 0; errnum <= 200; ++errnum) {
        EXPECT_NE(getHeaderResultbyErrno(errnum), Header::ST_SUCCESS) << errnum;
    }
}

// Distinct engine failures stay apart: each input of the engine-facing
// conversions that has a code of its own gives a code no other input gives.
TEST(ErrorConversion, DistinctEngineFailuresKeepDistinctCodes)
{
    std::map<int, int> byCode;
    for (int value = ImgTarget::TARGET_ERR_NONE; value <= ImgTarget::TARGET_ERR_NEED_CHECK; ++value) {
        const int code = getErrorCodeByTarget(static_cast<ImgTarget::TARGET_ERR>(value));
        if (code != ERR_GENERAL) {
            const auto taken = byCode.emplace(code, value).first;
            EXPECT_EQ(taken->second, value) << "target errors " << taken->second << " and " << value;
        }
    }
    byCode.clear();
    for (int value = ImgRepository::REPO_ERR_NONE; value <= ImgRepository::REPO_ERR_BROKEN; ++value) {
        const int code = getErrorCodeByRepository(static_cast<ImgRepository::REPO_ERR>(value), false);
        if (code != ERR_GENERAL) {
            const auto taken = byCode.emplace(code, value).first;
            EXPECT_EQ(taken->second, value) << "repository errors " << taken->second << " and " << value;
        }
    }
    // The reserved repository number still names the target, if nothing finer.
    EXPECT_EQ(getErrorCodeByRepository(ImgRepository::REPO_ERR_RESERVED_3, false), ERR_TARGET_GENERAL);
}

TEST(ErrorConversion, OutsideTheEnumerationsIsTheGenericValue)
{
    for (bool local : {true, false}) {
        for (int outside : {Header::Result_MAX + 1, Header::Result_MIN - 1, 1000}) {
            EXPECT_EQ(getErrorCodeByHeader(header(outside), local), ERR_GENERAL) << outside;
        }
        for (int outside : {ImgRepository::REPO_ERR_BROKEN + 1, -1}) {
            EXPECT_EQ(getErrorCodeByRepository(static_cast<ImgRepository::REPO_ERR>(outside), local), ERR_GENERAL)
                << outside;
        }
        for (int outside : {kLastVersionError + 1, -1, 1000}) {
            EXPECT_EQ(getErrorCodeByVersionError(outside, local), ERR_GENERAL) << outside;
        }
    }
    for (int outside : {ImgTarget::TARGET_ERR_NEED_CHECK + 1, -1}) {
        EXPECT_EQ(getErrorCodeByTarget(static_cast<ImgTarget::TARGET_ERR>(outside)), ERR_GENERAL) << outside;
    }
    for (int outside : {ImgErrorCode::IMG_ERR_DATA_CHECKSUM + 1, -1}) {
        EXPECT_EQ(getHeaderResultByImgErrorCode(outside, false), Header::ST_UNKNOWN) << outside;
        EXPECT_EQ(getHeaderResultByImgErrorCode(outside, true), Header::ST_UNKNOWN) << outside;
    }
    for (int errnum : {0, EINTR, ENOTDIR, EINVAL, -1}) {
        EXPECT_EQ(getHeaderResultbyErrno(errnum), Header::ST_UNKNOWN) << errnum;
    }
}

// An errno reaches the restore road's result directly or through the engine's
// recorded error: both ways agree for every errno.
TEST(ErrorConversion, ErrnosAgreeWithTheEngineErrorTable)
{
    int named = 0;
    for (int errnum = 0; errnum <= 200; ++errnum) {
        errno = errnum;
        const ImgErrorCode::Error engineCode = ImgErrorCode::transfer_errno();
        EXPECT_EQ(getHeaderResultbyErrno(errnum), getHeaderResultByImgErrorCode(engineCode, false)) << errnum;
        named += engineCode != ImgErrorCode::IMG_ERR_NONE;
    }
    EXPECT_GT(named, 0);
    errno = 0;
}

// The engine-error table: engine codes of one message give one result,
// different messages different results; the old peers' row keeps only the
// no-space result.
TEST(ErrorConversion, EngineErrorTable)
{
    std::map<std::string, Header_Result> byMessage;
    std::map<Header_Result, std::string> byResult;
    for (int value = ImgErrorCode::IMG_ERR_NONE; value <= ImgErrorCode::IMG_ERR_DATA_CHECKSUM; ++value) {
        ImgErrorCode::clearError();
        ImgErrorCode::setError(static_cast<ImgErrorCode::Error>(value), "user", "/where");
        const std::string message = ImgErrorCode::getErrMsg(true);
        ImgErrorCode::clearError();
        const Header_Result full = getHeaderResultByImgErrorCode(value, false);
        EXPECT_EQ(byMessage.emplace(message, full).first->second, full) << value << ": " << message;
        EXPECT_EQ(byResult.emplace(full, message).first->second, message) << value << ": " << message;

        const bool noSpace = full == Header::ST_SPACE_NOT_ENOUGH;
        const Header_Result oldPeer = noSpace ? Header::ST_SPACE_NOT_ENOUGH : Header::ST_UNKNOWN;
        EXPECT_EQ(getHeaderResultByImgErrorCode(value, true), oldPeer) << value;
        // The recorded error is read through the full row, on this machine's side.
        EXPECT_EQ(engineAsErrorCode(static_cast<ImgErrorCode::Error>(value)), getErrorCodeByHeader(full, true))
            << value;
    }
    EXPECT_EQ(getHeaderResultByImgErrorCode(ImgErrorCode::IMG_ERR_NO_SPACE, true), Header::ST_SPACE_NOT_ENOUGH);
    EXPECT_EQ(getHeaderResultByImgErrorCode(ImgErrorCode::IMG_ERR_NONE, false), Header::ST_UNKNOWN);
}

// The record read as a failure of the target: its item comes along, and a
// code that has two sides gives the target's, where the plain reading gives
// this machine's.
TEST(ErrorConversion, TheRecordAsTheTargetsFailureNamesItsItem)
{
    struct Case {
        ImgErrorCode::Error code;
        const char* item;
        int target;
    };
    const Case cases[] = {
        {ImgErrorCode::IMG_ERR_BAD_FILE, "/t/Config/@Share/docs/1.db", ERR_TARGET_BROKEN},
        {ImgErrorCode::IMG_ERR_PERMISSION, "/t/Config", ERR_PERMISSION},
        {ImgErrorCode::IMG_ERR_NO_SPACE, "", ERR_NO_SPACE},
        {ImgErrorCode::IMG_ERR_NONE, "", ERR_GENERAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ImgErrorCode::clearError();
        if (c.code != ImgErrorCode::IMG_ERR_NONE) {
            ImgErrorCode::setError(c.code, c.item, "");
        }
        std::string item = "left over";
        EXPECT_EQ(getTargetErrorByImgRecord(item), c.target);
        EXPECT_EQ(item, c.item);
    }
    EXPECT_EQ(engineAsErrorCode(ImgErrorCode::IMG_ERR_NO_SPACE), ERR_LOCAL_NO_SPACE);
    ImgErrorCode::clearError();
}

// A transfer code that the cloud tables name comes back from the restore road
// as itself, except where the road has no finer result: the losses are these.
TEST(ErrorConversion, TransferCodesRoundTripThroughTheRestoreRoad)
{
    const std::map<int, int> losses = {
        // One failed connection, whatever the transfer layer called it.
        {ERR_NETWORK_ERROR, ERR_CONNECT_FAILED},
        {ERR_CONNECT_ERROR, ERR_CONNECT_FAILED},
        {ERR_DEST_OFFLINE, ERR_CONNECT_FAILED},
        // The road has a not-found and a permission result, neither of a side or a share.
        {ERR_REPO_NOT_EXIST, ERR_NOT_EXIST},
        {ERR_LOCAL_NOT_EXIST, ERR_NOT_EXIST},
        {ERR_LOCAL_PERMISSION, ERR_PERMISSION},
        // The road's disk I/O result has no code of its own.
        {ERR_DISK_IO_ERROR, ERR_GENERAL},
    };
    int named = 0;
    for (int value = 0; value < 4000; ++value) {
        const Result r = fromErrorCode(static_cast<ErrorCode>(value));
        bool fromServer = true;
        if (r.get(fromServer) == Result::RESULT_ERROR) {
            continue;
        }
        ++named;
        const auto lost = losses.find(value);
        EXPECT_EQ(getErrorCodeByCloudResult(r, !fromServer), lost == losses.end() ? value : lost->second) << value;
    }
    EXPECT_GT(named, static_cast<int>(losses.size()));
    for (const auto& lost : losses) {
        EXPECT_NE(fromErrorCode(static_cast<ErrorCode>(lost.first)).get(), Result::RESULT_ERROR) << lost.first;
    }
}

TEST(ErrorConversion, CloudPairsAreSearchedInOrder)
{
    // The pairs name each code once, and the generic failure ends them.
    ASSERT_GT(gErrProtoMappingCount, 1u);
    const ERR_PROTO_MAPPING& last = gErrProtoMapping[gErrProtoMappingCount - 1];
    EXPECT_EQ(last.cloudResult, Result::RESULT_ERROR);
    EXPECT_EQ(last.headerResult, Header::ST_UNKNOWN);
    std::set<int> codes;
    for (size_t i = 0; i + 1 < gErrProtoMappingCount; ++i) {
        const ERR_PROTO_MAPPING& pair = gErrProtoMapping[i];
        EXPECT_TRUE(codes.insert(pair.cloudResult).second) << "code " << pair.cloudResult << " twice";
        EXPECT_TRUE(Header_Result_IsValid(pair.headerResult)) << pair.headerResult;
        // A named code keeps the result's own flag, which the out-argument
        // receives whatever it held.
        bool fromServer = false;
        EXPECT_EQ(toHeaderResult(cloudResult(pair.cloudResult), fromServer), pair.headerResult) << pair.cloudResult;
        EXPECT_TRUE(fromServer) << pair.cloudResult;
    }
    // The generic failure and unnamed codes count as the server's.
    for (int code = -1; code <= 100; ++code) {
        if (codes.count(code)) {
            continue;
        }
        bool fromServer = false;
        EXPECT_EQ(toHeaderResult(cloudResult(code), fromServer), Header::ST_UNKNOWN) << code;
        EXPECT_TRUE(fromServer) << code;
    }
    bool fromServer = false;
    EXPECT_EQ(toHeaderResult(fromErrno(EIO), fromServer), Header::ST_UNKNOWN);
    EXPECT_TRUE(fromServer);

    // Results a peer reads: a missing share is a not-found of the server, and
    // the sync states of a cloud copy keep results of their own.
    fromServer = false;
    EXPECT_EQ(toHeaderResult(fromErrorCode(ERR_REPO_NOT_EXIST), fromServer), Header::ST_NOT_FOUND);
    EXPECT_TRUE(fromServer);
    EXPECT_EQ(toHeaderResult(cloudResult(Result::RESULT_NOT_FOUND), fromServer), Header::ST_NOT_FOUND);
    EXPECT_EQ(toHeaderResult(cloudResult(Result::RESULT_REMOTE_NEWER), fromServer), Header::ST_CLOUD_NOT_SYNC_NEWER);
    EXPECT_EQ(toHeaderResult(cloudResult(Result::RESULT_LOCAL_NEWER), fromServer), Header::ST_CLOUD_NOT_SYNC_OLDER);

    // Only the local side's errno and ErrorCode rows give a result of this
    // machine; the flag comes through as it is.
    for (const Result& local : {fromErrno(ENOENT), fromErrno(EACCES), fromErrno(ENOSPC), fromErrno(0),
                                fromErrorCode(ERR_LOCAL_QUOTA), fromErrorCode(ERR_VERSION_OLD)}) {
        fromServer = true;
        EXPECT_EQ(toHeaderResult(local, fromServer), toHeaderResult(cloudResult(local.get()), fromServer))
            << local.get();
        fromServer = true;
        toHeaderResult(local, fromServer);
        EXPECT_FALSE(fromServer) << local.get();
    }
}

TEST(ErrorConversion, CloudResultsAsErrorCodes)
{
    // The way goes through the restore road's result: neither the ErrorCode
    // the value carries nor its side is consulted.
    for (int value = -2; value <= 41; ++value) {
        for (bool local : {true, false}) {
            bool fromServer = true;
            const Header_Result road = toHeaderResult(cloudResult(value), fromServer);
            EXPECT_EQ(getErrorCodeByCloudResult(cloudResult(value), local), getErrorCodeByHeader(road, local)) << value;
        }
    }
    EXPECT_EQ(getErrorCodeByCloudResult(fromErrorCode(ERR_CONNECT_ERROR), true), ERR_CONNECT_FAILED);
    EXPECT_EQ(getErrorCodeByCloudResult(fromErrorCode(ERR_OBJECT_ARCHIVED), true), ERR_OBJECT_ARCHIVED);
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
        bool fromServer = row.status == 1;
        const ImgErrInfo info =
            getImgErrInfobyCloudResult(gone, fromServer, static_cast<Protocol::VER_RESUME_STATUS>(row.status));
        ASSERT_TRUE(info.has_resumable_status());
        EXPECT_EQ(info.resumable_status(), row.expected) << row.status;
        const std::string line = "BUG: bad param: unknown st[" + std::to_string(row.status) + "]";
        const std::string mine = tail.mine();
        const size_t first = mine.find(line);
        EXPECT_EQ(first != std::string::npos, row.logs) << row.status;
        if (first != std::string::npos) {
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

TEST(ErrorConversion, EngineErrorWithPath)
{
    ImgErrorCode::clearError();
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, "Pool/0/1.bucket", "");
    Header_Result result = Header::ST_SUCCESS;
    ImgErrInfo info;
    info.set_unknown_message("kept");
    getImgErrPath(result, info);
    EXPECT_EQ(result, Header::ST_DETECT_BAD);
    // The engine's record hands out no text here, but the path is set all the same.
    EXPECT_TRUE(info.has_path());
    EXPECT_EQ(info.path(), "");
    EXPECT_EQ(info.unknown_message(), "kept");
    EXPECT_FALSE(info.has_user_name());
    EXPECT_FALSE(info.has_resumable_status());

    ImgErrorCode::clearError();
    getImgErrPath(result, info);
    EXPECT_EQ(result, Header::ST_UNKNOWN);
}
