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
    int entry;
};

// Each code with a text of its own, and the number of the string-table entry
// it must show: the table's own numbers, not the names the code uses.
const Mapped kMapped[] = {
    {ERR_NOT_SUPPORT, 58},
    {ERR_INVALID_PARAM, 75},
    {ERR_CANCEL, 38},
    {ERR_LOCAL_PERMISSION, 73},
    {ERR_LOCAL_NO_SPACE, 59},
    {ERR_LOCAL_QUOTA, 59},
    {ERR_LOCAL_NOT_EXIST, 61},
    {ERR_LOCAL_NOT_REGULAR, 91},
    {ERR_LOCAL_NOT_DIR, 60},
    {ERR_PASSWORD_INVALID, 74},
    {ERR_PERMISSION, 73},
    {ERR_NO_SPACE, 59},
    {ERR_QUOTA, 59},
    {ERR_NOT_EXIST, 61},
    {ERR_NOT_REGULAR, 85},
    {ERR_DEST_FILE_NOT_EXIST, 140},
    {ERR_SERVER_MAINTENANCE, 129},
    {ERR_NO_SUBSCRIPTION, 130},
    {ERR_VERSION_OLD, 149},
    {ERR_VERSION_INCOMPATIBLE, 149},
    {ERR_DEST_OFFLINE, 56},
    {ERR_TIMEOUT, 135},
    {ERR_AUTH_EXPIRED, 136},
    {ERR_TOO_MANY_REQUESTS, 133},
    {ERR_REPO_NOT_EXIST, 62},
    {ERR_REPO_PERMISSION, 73},
    {ERR_REPO_BUSY, 63},
    {ERR_TARGET_NOT_EXIST, 64},
    {ERR_TARGET_PERMISSION, 73},
    {ERR_TARGET_BUSY_PROTECT_ROLLBACK, 65},
    {ERR_TARGET_BROKEN, 91},
    {ERR_TARGET_BUSY, 66},
    {ERR_TARGET_BUSY_CHECKING, 67},
    {ERR_TARGET_BUSY_ROLLBACK, 68},
    {ERR_TARGET_BUSY_BACKUP, 69},
    {ERR_TARGET_BUSY_RESTORE, 70},
    {ERR_TARGET_BUSY_UNLINK, 66},
    {ERR_TARGET_BUSY_DELETE, 66},
    {ERR_TARGET_INVALID_OWNER, 72},
    {ERR_TARGET_NOT_SUPPORT, 58},
    {ERR_TARGET_KEY_MISMATCH, 131},
    {ERR_VERSION_NOT_EXIST, 87},
    {ERR_NOT_A_TARGET, 165},
};

// Codes without a text of their own, among them neighbours of mapped ones.
const int kUnmapped[] = {0,    1,    5,    6,    7,    8,    999,  1006, 1401, 2005, 2006, 2011,
                         2103, 2109, 2127, 2203, 2300, 2315, 2321, 2401, 3000, 3008, -1,   100000};

class ErrorMessagesTest : public ::testing::Test {
protected:
    void SetUp() override { StrTable::InitStrTable(); }
};

TEST_F(ErrorMessagesTest, EachCodeOfTheTableShowsItsEntry)
{
    EXPECT_EQ(std::size(kMapped), 43u);
    for (const char* code : {"enu", "deu", "jpn"}) {
        ovre_test::InstalledCatalogue catalogue(code);
        ASSERT_TRUE(catalogue.loaded());
        for (const Mapped& mapped : kMapped) {
            EXPECT_EQ(getErrorString(mapped.code), StrTable::LoadStr(mapped.entry))
                << code << " code " << mapped.code;
        }
    }
}

// The path of the last error goes with its own code only: an earlier error's
// path never names what a later one is about.
TEST_F(ErrorMessagesTest, ThePathLineNamesTheLastErrorsPathOnly)
{
    setError(ERR_NOT_A_TARGET, "no target store", "/home/u/a<b>&c");
    EXPECT_EQ(errorPathLine(ERR_NOT_A_TARGET), QStringLiteral("<br>/home/u/a&lt;b&gt;&amp;c"));
    EXPECT_EQ(errorPathLine(ERR_TARGET_NOT_EXIST), QString());
    setError(ERR_TARGET_PERMISSION);
    EXPECT_EQ(errorPathLine(ERR_TARGET_PERMISSION), QString());
    setError(ERR_NONE);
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
