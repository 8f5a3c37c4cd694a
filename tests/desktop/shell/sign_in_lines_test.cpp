// The texts around a cloud sign-in: the answer the page hands back, the page's
// address with and without the test marker, and the wizard's row lines.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <unistd.h>

#include "desktop/shell/login_address.h"
#include "desktop/shell/login_view.h"
#include "desktop/shell/sign_in_answer.h"
#include "desktop/shell/target_lines.h"
#include "desktop/widgets/kit/strtable.h"
#include "support/temp_dir.h"
#include "support_qt/print_qstring.h"

namespace {

// Every test here calls StrTable::InitStrTable first, so the LoadStr texts the expected strings
// are built from come from the same loaded table the code under test reads.
class SignInLinesTest : public ::testing::Test {
protected:
    void SetUp() override { StrTable::InitStrTable(); }
};

TEST_F(SignInLinesTest, AnswersWithTooFewEntriesAreRefusedAndLeaveTheRecordAlone)
{
    // None of these has the four entries the next test shows to be the fewest accepted; ";;"
    // splits into three empty ones. On each refusal an error text is set and accessToken still
    // reads "before", so a refused answer leaves the record as it was.
    for (const char* answer : {"", "token", "token;project", "token;project;key", ";;"}) {
        AuthInfo auth;
        auth.accessToken = "before";
        QString error;
        EXPECT_FALSE(parseSignInAnswer(QString::fromLatin1(answer), auth, error)) << answer;
        EXPECT_FALSE(error.isEmpty()) << answer;
        EXPECT_EQ(auth.accessToken, QString("before")) << answer;
    }
}

TEST_F(SignInLinesTest, AnswerEntriesLandInTheirFieldsAndTheRegionFallsBackToEu)
{
    struct Case {
        const char* answer;
        const char* region;
    };
    // The fifth entry is the region: when it is empty or absent the region reads "eu", and entries
    // after the fifth are ignored ("ap;extra" gives "ap").
    const Case cases[] = {
        {"tok;proj;key;secret", "eu"},
        {"tok;proj;key;secret;", "eu"},
        {"tok;proj;key;secret;us-east-2", "us-east-2"},
        {"tok;proj;key;secret;ap;extra", "ap"},
    };
    for (const Case& c : cases) {
        AuthInfo auth;
        QString error;
        ASSERT_TRUE(parseSignInAnswer(QString::fromLatin1(c.answer), auth, error)) << c.answer;
        EXPECT_EQ(auth.accessToken, QString("tok"));
        EXPECT_EQ(auth.projectId, QString("proj"));
        EXPECT_EQ(auth.remoteKey, QString("key"));
        EXPECT_EQ(auth.remoteSecret, QString("secret"));
        EXPECT_EQ(auth.region, QString::fromLatin1(c.region)) << c.answer;
    }
}

TEST_F(SignInLinesTest, RegionMustBeOneDnsLabel)
{
    // Anything that is not a single DNS label is refused, whether a dotted host, a slash, a
    // leading or trailing hyphen, a space, a port or a non-ASCII letter, and after the refusal the
    // region still reads "eu".
    for (const char* region : {"evil.example.com", "a/b", "-eu", "eu-", "e u", "eu:443", "ü"}) {
        AuthInfo auth;
        QString error;
        EXPECT_FALSE(parseSignInAnswer(QString("t;p;k;s;") + QString::fromUtf8(region), auth, error)) << region;
        EXPECT_EQ(auth.region, QString("eu")) << region;
    }
    // 63 characters is the longest label accepted; 64 is refused.
    EXPECT_TRUE(isDnsLabel(QString(63, QChar('a'))));
    EXPECT_FALSE(isDnsLabel(QString(64, QChar('a'))));
}

TEST_F(SignInLinesTest, PublishedObjectJoinsTheListAndHearsOnlyTheSignInOrigin)
{
    bool onSignInPage = true;
    // The lambda tells the object whether its view is on the sign-in page; authDone is emitted
    // only while it returns true.
    LoginObject object([&onSignInPage]() { return onSignInPage; });
    QSignalSpy answers(&object, SIGNAL(authDone(QString)));
    // Each call emits the entries joined with ';' as they stand: an empty list gives an empty
    // string, and ("a;b", "c") gives "a;b;c".
    object.oauth({"tok", "proj", "key", "sec", "eu"});
    object.oauth({});
    object.oauth({"a;b", "c"});
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers.at(0).at(0).toString(), QString("tok;proj;key;sec;eu"));
    EXPECT_EQ(answers.at(1).at(0).toString(), QString());
    EXPECT_EQ(answers.at(2).at(0).toString(), QString("a;b;c"));

    // Off the sign-in page the call emits nothing, so the count stays at 3.
    onSignInPage = false;
    object.oauth({"tok", "proj", "key", "sec"});
    EXPECT_EQ(answers.size(), 3);
}

TEST_F(SignInLinesTest, PageAddressChangesOnlyItsHostUnderTheTestMarker)
{
    // The second argument selects the test host; scheme, path and query stay the same, and only
    // the host changes.
    const QUrl live = loginPageUrl("ptg", false);
    const QUrl test = loginPageUrl("ptg", true);
    EXPECT_EQ(live.scheme(), QString("https"));
    EXPECT_EQ(live.path(), QString("/pt-eu/wjx/"));
    EXPECT_EQ(live.query(), QString("version=Varnel/3.0.0-2072"));
    EXPECT_EQ(live.host(), loginHost());
    EXPECT_EQ(test.host(), loginTestHost());
    EXPECT_NE(live.host(), test.host());
    EXPECT_EQ(test.path(), live.path());
    EXPECT_EQ(test.query(), live.query());

    // "nor" maps to "nn-no", and an unknown code falls back to "en-global", as English does.
    EXPECT_EQ(loginLocaleSegment("nor"), QString("nn-no"));
    EXPECT_EQ(loginLocaleSegment("enu"), QString("en-global"));
    EXPECT_EQ(loginLocaleSegment("xyz"), QString("en-global"));
}

TEST_F(SignInLinesTest, TestMarkerCountsAsADanglingLinkToo)
{
    TestSupport::TempDir dir;
    // isTestEnv looks for the marker by a relative name, so the test works in a temporary current
    // folder and restores the previous one at the end.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path())));
    EXPECT_FALSE(isTestEnv());
    // The link points at nothing, yet isTestEnv counts it, so the link itself is checked and not
    // the file it points to.
    ASSERT_EQ(::symlink("nowhere", "@Cumulo_TEST"), 0);
    EXPECT_TRUE(isTestEnv());
    QFile::remove("@Cumulo_TEST");
    EXPECT_FALSE(isTestEnv());
    QDir::setCurrent(previous);
}

TEST_F(SignInLinesTest, DurationsPickTheirUnitByWholeHoursAndMinutes)
{
    const QString s = StrTable::LoadStr(kStrSeconds);
    const QString m = StrTable::LoadStr(kStrMinutes);
    const QString h = StrTable::LoadStr(kStrHours);
    struct Case {
        qint32 seconds;
        QString text;
    };
    // The unit is picked by whole multiples, truncating: 60 stays seconds, 61 gives 1 minute, 3600
    // gives 60 minutes, 3601 and 7199 both give 1 hour, and a negative value stays in seconds.
    const Case cases[] = {
        {0, "0 " + s},     {60, "60 " + s},   {61, "1 " + m},   {3600, "60 " + m},
        {3601, "1 " + h},  {7199, "1 " + h},  {7200, "2 " + h}, {-5, "-5 " + s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(durationText(c.seconds), c.text) << c.seconds;
    }
}

TEST_F(SignInLinesTest, DetailLineSaysCorruptedNeverOrLastBackup)
{
    // State "broken" overrides the times; with zero start and end the line reads "never backed
    // up".
    TargetInfo broken{"nas-task.tsr", "nas", "broken", 100, 200};
    EXPECT_EQ(targetDetailLine(broken), StrTable::LoadStr(kStrDestinationCorrupted));

    TargetInfo never{"nas-task.tsr", "nas", "ok", 0, 0};
    EXPECT_EQ(targetDetailLine(never), StrTable::LoadStr(kStrNeverBackedUp));

    TargetInfo done{"nas-task.tsr", "nas", "ok", 1700000000, 1700000000 + 7200};
    // The date shown is the end time (start plus 7200) in local time, followed by the duration,
    // here 2 hours.
    const QString when = QDateTime::fromSecsSinceEpoch(1700007200).toString("yyyy-MM-dd hh:mm:ss");
    EXPECT_EQ(targetDetailLine(done), StrTable::LoadStr(kStrLastBackup) + ": " + when + "  " +
                                          StrTable::LoadStr(kStrDuration) + ": 2 " + StrTable::LoadStr(kStrHours));

    // An end before the start reads as negative seconds, not a huge unsigned number.
    TargetInfo backwards{"nas-task.tsr", "nas", "ok", 1700000010, 1700000000};
    EXPECT_TRUE(targetDetailLine(backwards).endsWith(": -10 " + StrTable::LoadStr(kStrSeconds)));
}

TEST_F(SignInLinesTest, TitleDropsTheNamesLastFourCharacters)
{
    struct Case {
        const char* name;
        const char* title;
    };
    // A name shorter than four characters stays whole; ".tsr" and "" both leave nothing after
    // "host : ".
    const Case cases[] = {
        {"weekly.tsr", "host : weekly"}, {".tsr", "host : "}, {"abc", "host : abc"}, {"", "host : "},
    };
    for (const Case& c : cases) {
        TargetInfo target;
        target.hostName = "host";
        target.targetName = QString::fromLatin1(c.name);
        EXPECT_EQ(targetTitleLine(target), QString::fromLatin1(c.title)) << c.name;
    }
}

}  // namespace
