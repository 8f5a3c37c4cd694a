#include "desktop/shell/core/error_messages.h"

#include <QFile>

#include <sstream>

#include <gtest/gtest.h>

#include "base/path/path_util.h"
#include "desktop/widgets/kit/strtable.h"
#include "support/log_tail.h"
#include "support_qt/catalogue.h"

using namespace OVRE::Backup;

namespace {

struct Mapped {
    ErrorCode code;
    StrEntry entry;
};

// Each code with a text of its own, and the string-table entry it must show.
const Mapped kMapped[] = {
    {ERR_NOT_SUPPORT, kStrErrNotSupported},
    {ERR_INVALID_PARAM, kStrErrInvalidParam},
    {ERR_CANCEL, kStrCancelled},
    {ERR_LOCAL_PERMISSION, kStrErrPermissionDenied},
    {ERR_LOCAL_NO_SPACE, kStrErrNoSpace},
    {ERR_LOCAL_QUOTA, kStrErrNoSpace},
    {ERR_LOCAL_NOT_EXIST, kStrErrPathNotExist},
    {ERR_LOCAL_NOT_REGULAR, kStrErrTargetBroken},
    {ERR_LOCAL_NOT_DIR, kStrErrFolderNotExist},
    {ERR_PASSWORD_INVALID, kStrErrPasswordInvalid},
    {ERR_PERMISSION, kStrErrPermissionDenied},
    {ERR_NO_SPACE, kStrErrNoSpace},
    {ERR_QUOTA, kStrErrNoSpace},
    {ERR_NOT_EXIST, kStrErrPathNotExist},
    {ERR_NOT_REGULAR, kStrErrFileTypeNotSupported},
    {ERR_DEST_FILE_NOT_EXIST, kStrErrBackupFilesMissing},
    {ERR_SERVER_MAINTENANCE, kStrErrServerMaintenance},
    {ERR_NO_SUBSCRIPTION, kStrErrNoSubscription},
    {ERR_VERSION_OLD, kStrErrVersionOld},
    {ERR_VERSION_INCOMPATIBLE, kStrErrVersionOld},
    {ERR_DEST_OFFLINE, kStrErrDestinationOffline},
    {ERR_TIMEOUT, kStrErrCloudNoResponse},
    {ERR_AUTH_EXPIRED, kStrErrConnectionExpired},
    {ERR_TOO_MANY_REQUESTS, kStrErrTooManyRequests},
    {ERR_REPO_NOT_EXIST, kStrErrRepoNotExist},
    {ERR_REPO_PERMISSION, kStrErrPermissionDenied},
    {ERR_REPO_BUSY, kStrErrRepoBusy},
    {ERR_TARGET_NOT_EXIST, kStrErrTargetNotExist},
    {ERR_TARGET_PERMISSION, kStrErrNoTargetPermission},
    {ERR_TARGET_BUSY_PROTECT_ROLLBACK, kStrErrTargetBusyProtectRollback},
    {ERR_TARGET_BROKEN, kStrErrTargetBroken},
    {ERR_TARGET_BUSY, kStrErrTargetBusy},
    {ERR_TARGET_BUSY_CHECKING, kStrErrTargetBusyChecking},
    {ERR_TARGET_BUSY_ROLLBACK, kStrErrTargetBusyRollback},
    {ERR_TARGET_BUSY_BACKUP, kStrErrTargetBusyBackup},
    {ERR_TARGET_BUSY_RESTORE, kStrErrTargetBusyRestore},
    {ERR_TARGET_BUSY_UNLINK, kStrErrTargetBusy},
    {ERR_TARGET_BUSY_DELETE, kStrErrTargetBusy},
    {ERR_TARGET_INVALID_OWNER, kStrErrNoTargetPermission},
    {ERR_TARGET_NOT_SUPPORT, kStrErrNotSupported},
    {ERR_TARGET_KEY_MISMATCH, kStrErrTargetKeyMismatch},
    {ERR_VERSION_NOT_EXIST, kStrErrNoAvailableVersion},
};

// Codes without a text of their own, among them neighbours of mapped ones.
const int kUnmapped[] = {0,    1,    5,    6,    7,    8,    999,  1006, 1401, 2005, 2006,  2011,
                         2103, 2109, 2127, 2203, 2300, 2315, 2401, 3000, 3008, -1,   100000};

class ErrorMessagesTest : public ::testing::Test {
protected:
    void SetUp() override { StrTable::InitStrTable(); }

};

TEST_F(ErrorMessagesTest, EachCodeOfTheTableShowsItsEntry)
{
    EXPECT_EQ(std::size(kMapped), 42u);
    for (const char* code : {"enu", "deu", "jpn"}) {
        ovre_test::InstalledCatalogue catalogue(code);
        ASSERT_TRUE(catalogue.loaded());
        for (const Mapped& mapped : kMapped) {
            EXPECT_EQ(getErrorString(mapped.code), StrTable::LoadStr(mapped.entry))
                << code << " code " << mapped.code;
        }
    }
}

TEST_F(ErrorMessagesTest, ShownTexts)
{
    EXPECT_EQ(getErrorString(ERR_AUTH_EXPIRED), "Connection expired. Please sign in again.");
    // The cloud time-out names the ports, not the plain no-response text.
    EXPECT_TRUE(getErrorString(ERR_TIMEOUT).contains("443 and 8443"));
    EXPECT_NE(getErrorString(ERR_TIMEOUT), StrTable::LoadStr(StrTable::LookupStrID("error_no_response")));
    for (const QString& code : ovre_test::catalogueCodes()) {
        ovre_test::InstalledCatalogue catalogue(code);
        EXPECT_EQ(getErrorString(ERR_CANCEL), StrTable::LoadStr(kStrCancel)) << code.toStdString();
    }
}

TEST_F(ErrorMessagesTest, GermanInterfaceTranslatesEveryText)
{
    ovre_test::InstalledCatalogue catalogue("deu");
    ASSERT_TRUE(catalogue.loaded());
    for (const Mapped& mapped : kMapped) {
        EXPECT_NE(getErrorString(mapped.code), QString::fromUtf8(StrTable::stab[mapped.entry]))
            << "code " << mapped.code;
    }
}

TEST_F(ErrorMessagesTest, OtherCodesAreLoggedAndGiveTheGenericText)
{
    for (int code : kUnmapped) {
        // Other tests of this program log into the same file at the same time,
        // and these lines name no process: look only at this code's line.
        const TestSupport::LogTail log;
        EXPECT_EQ(getErrorString(static_cast<ErrorCode>(code)), "Operation failed.") << code;
        const std::string expected = "Operation Failed. error_code = [" + std::to_string(code) + "]";
        std::istringstream added(log.text());
        int lines = 0;
        for (std::string line; std::getline(added, line);) {
            if (line.find(expected) != std::string::npos) {
                ++lines;
                EXPECT_NE(line.find("desktop/shell/core/error_messages.cpp:"), std::string::npos) << line;
            }
        }
        EXPECT_EQ(lines, 1) << code;
    }
}

TEST_F(ErrorMessagesTest, MappedCodesWriteNoLogRecord)
{
    const TestSupport::LogTail log;
    for (const Mapped& mapped : kMapped) {
        getErrorString(mapped.code);
    }
    // Other processes may log unmapped codes meanwhile; none of these may appear.
    const std::string added = log.text();
    for (const Mapped& mapped : kMapped) {
        const std::string line = "error_code = [" + std::to_string(static_cast<int>(mapped.code)) + "]";
        EXPECT_EQ(added.find(line), std::string::npos) << line;
    }
}

}  // namespace
