/*
 * Checks the image layout's path builders, which join a repository root, a target id and a share
 * name into fixed folder and file names. A builder returns an empty string when any part fails its
 * checks. A table test compares each builder's output with a literal path, including the root-less
 * forms that give paths relative to the target folder. A second test passes unsafe ids and share
 * names and expects empty results and an invalid-parameter error. Later tests cover the log line
 * written for bad input, parsing a version list database path back into share and id, and mapping
 * between backup types and share names.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/error_code.h"
#include "ovrededup/core/img_layout.h"
#include "support/log_tail.h"

namespace {

// One table row: a label printed when the row fails, a closure that calls one builder, and the
// exact string that builder must return.
struct PathCase {
    const char* name;
    // A std::function lets capturing and non-capturing lambdas share one array; the capturing rows
    // take R and T by reference, and both live in the same test body as the array.
    std::function<std::string()> build;
    std::string expected;
};

}  // namespace

// Rooted forms start with "/Volumes/usb/task1" and root-less forms start at the target folder. The
// rows also fix these edge cases: a trailing slash on the root is not doubled, and an empty share
// on the folder builder stops at "@Share". An empty root still gives "task1/Config" for
// RepoConfPath, but gives "" for the mirror log, link key and repository info builders. Version id
// 0, or an empty share on the list or complete database builders, also gives "".
TEST(ImgLayout, PathBuilderTable)
{
    const std::string R = "/Volumes/usb";
    const std::string T = "task1";
    const PathCase cases[] = {
        {"RepoConfPath()", [] { return RepoConfPath(); }, "Config"},
        {"RepoPoolPath()", [] { return RepoPoolPath(); }, "Pool"},
        {"TargetIndexVerPath()", [] { return TargetIndexVerPath(); }, "Config/index_ver.json"},
        {"VersionInfoDbPath()", [] { return VersionInfoDbPath(); }, "Config/version_info.db"},
        {"VkeyDbPath()", [] { return VkeyDbPath(); }, "Pool/vkey.db"},
        {"VersionShareFolderPath(s)", [] { return VersionShareFolderPath("docs"); }, "Config/@Share/docs"},
        {"VersionListDbPath(s, 12)", [] { return VersionListDbPath("docs", 12); }, "Config/@Share/docs/12.db"},
        {"VersionCompleteDbPath(s)", [] { return VersionCompleteDbPath("docs"); },
         "Config/@Share/docs/complete_list.db"},
        {"RepoTargetPath", [&] { return RepoTargetPath(R, T); }, "/Volumes/usb/task1"},
        {"RepoConfPath", [&] { return RepoConfPath(R, T); }, "/Volumes/usb/task1/Config"},
        {"RepoConfPath slash", [&] { return RepoConfPath(R + "/", T); }, "/Volumes/usb/task1/Config"},
        {"RepoPoolPath", [&] { return RepoPoolPath(R, T); }, "/Volumes/usb/task1/Pool"},
        {"RepoControlPath", [&] { return RepoControlPath(R, T); }, "/Volumes/usb/task1/Control"},
        {"TargetInfoDbPath", [&] { return TargetInfoDbPath(R, T); }, "/Volumes/usb/task1/Config/target_info.db"},
        {"TargetDbVerPath", [&] { return TargetDbVerPath(R, T); }, "/Volumes/usb/task1/Config/target_ver.json"},
        {"TargetIndexVerPath", [&] { return TargetIndexVerPath(R, T); },
         "/Volumes/usb/task1/Config/index_ver.json"},
        {"TargetRecoverInfoPath", [&] { return TargetRecoverInfoPath(R, T); },
         "/Volumes/usb/task1/Config/target_recover.info"},
        {"MustUploadMirrorLogPath", [&] { return MustUploadMirrorLogPath(R, T); },
         "/Volumes/usb/task1/Config/must.mirror_log"},
        {"TargetLinkKeyPath", [&] { return TargetLinkKeyPath(R, T); }, "/Volumes/usb/task1/Control/link_key"},
        {"TargetUniKeyPath", [&] { return TargetUniKeyPath(R, T); }, "/Volumes/usb/task1/Control/unique_key"},
        {"VersionInfoDbPath", [&] { return VersionInfoDbPath(R, T); },
         "/Volumes/usb/task1/Config/version_info.db"},
        {"VkeyDbPath", [&] { return VkeyDbPath(R, T); }, "/Volumes/usb/task1/Pool/vkey.db"},
        {"VersionShareFolderPath", [&] { return VersionShareFolderPath(R, T, "docs"); },
         "/Volumes/usb/task1/Config/@Share/docs"},
        {"VersionShareFolderPath empty share", [&] { return VersionShareFolderPath(R, T, ""); },
         "/Volumes/usb/task1/Config/@Share"},
        {"VersionListDbPath", [&] { return VersionListDbPath(R, T, "docs", 12); },
         "/Volumes/usb/task1/Config/@Share/docs/12.db"},
        {"VersionListDbPath id 0", [&] { return VersionListDbPath(R, T, "docs", 0); }, ""},
        {"VersionListDbPath no share", [&] { return VersionListDbPath(R, T, "", 12); }, ""},
        {"VersionCompleteDbPath", [&] { return VersionCompleteDbPath(R, T, "@AppConfig"); },
         "/Volumes/usb/task1/Config/@Share/@AppConfig/complete_list.db"},
        {"VersionCompleteDbPath no share", [&] { return VersionCompleteDbPath(R, T, ""); }, ""},
        {"RepoInfoDbPath", [&] { return RepoInfoDbPath(R); }, "/Volumes/usb/repository_info.db"},
        {"RepoInfoDbPath empty", [] { return RepoInfoDbPath(""); }, ""},
        {"relative repository", [&] { return RepoConfPath("", T); }, "task1/Config"},
        {"MustUploadMirrorLogPath no repo", [&] { return MustUploadMirrorLogPath("", T); }, ""},
        {"TargetLinkKeyPath no repo", [&] { return TargetLinkKeyPath("", T); }, ""},
    };
    // EXPECT_EQ does not abort, so every row runs even after one fails, and the streamed name
    // tells which row it was.
    for (const PathCase& c : cases) {
        EXPECT_EQ(c.build(), c.expected) << c.name;
    }
}

TEST(ImgLayout, HostileTargetIdsAndSharesBuildNothing)
{
    const std::string R = "/Volumes/usb";
    // Wraps every builder that takes a target id, sixteen in all, so that one loop can pass each
    // hostile id to each of them; the share builders get the valid share "docs", so only the id
    // can cause a failure.
    const std::vector<std::function<std::string(const std::string&)>> forms = {
        [&](const std::string& t) { return RepoTargetPath(R, t); },
        [&](const std::string& t) { return RepoConfPath(R, t); },
        [&](const std::string& t) { return RepoPoolPath(R, t); },
        [&](const std::string& t) { return RepoControlPath(R, t); },
        [&](const std::string& t) { return TargetInfoDbPath(R, t); },
        [&](const std::string& t) { return TargetDbVerPath(R, t); },
        [&](const std::string& t) { return TargetIndexVerPath(R, t); },
        [&](const std::string& t) { return TargetRecoverInfoPath(R, t); },
        [&](const std::string& t) { return MustUploadMirrorLogPath(R, t); },
        [&](const std::string& t) { return TargetLinkKeyPath(R, t); },
        [&](const std::string& t) { return TargetUniKeyPath(R, t); },
        [&](const std::string& t) { return VersionInfoDbPath(R, t); },
        [&](const std::string& t) { return VkeyDbPath(R, t); },
        [&](const std::string& t) { return VersionShareFolderPath(R, t, "docs"); },
        [&](const std::string& t) { return VersionListDbPath(R, t, "docs", 3); },
        [&](const std::string& t) { return VersionCompleteDbPath(R, t, "docs"); },
    };
    // The ids are empty, the two dot entries, a separator, a parent climb, the root, and an
    // embedded NUL. The NUL id is built with an explicit length of 3 because the literal alone
    // would stop at the NUL and give just "t".
    const std::string hostile[] = {"", ".", "..", "a/b", "../task1", "/", std::string("t\0x", 3)};
    for (const std::string& target : hostile) {
        for (size_t i = 0; i < forms.size(); ++i) {
            // Resets the shared error before each call, so the check below sees only what this one
            // builder set.
            OVRE::Backup::setError(OVRE::Backup::ERR_NONE);
            EXPECT_EQ(forms[i](target), "") << "form " << i << " target [" << target << "]";
            if (!target.empty()) {  // an empty id may stop at a plain emptiness test
                EXPECT_EQ(OVRE::Backup::getError(), OVRE::Backup::ERR_INVALID_PARAM) << i;
            }
        }
    }

    // None of these share names is a single plain folder name. Both the root-less and the rooted
    // forms of all three share builders must return "" for them, even though target "task1" is
    // valid.
    const std::string badShares[] = {"..", ".", "a/b", "../../x"};
    for (const std::string& share : badShares) {
        EXPECT_EQ(VersionShareFolderPath(share), "") << share;
        EXPECT_EQ(VersionListDbPath(share, 3), "") << share;
        EXPECT_EQ(VersionCompleteDbPath(share), "") << share;
        EXPECT_EQ(VersionShareFolderPath(R, "task1", share), "") << share;
        EXPECT_EQ(VersionListDbPath(R, "task1", share, 3), "") << share;
        EXPECT_EQ(VersionCompleteDbPath(R, "task1", share), "") << share;
    }
}

TEST(ImgLayout, InvalidInputIsLogged)
{
    // LogTail collects log output from the moment it is built, so the searches below see only
    // lines written by this test.
    TestSupport::LogTail log;
    // A negative version id is refused, and the log line joins root, target, share and id with
    // colons, as in "/r-marker:t:s:-4". The marker roots keep each line distinct in the captured
    // text.
    EXPECT_EQ(VersionListDbPath("/r-marker", "t", "s", -4), "");
    EXPECT_TRUE(log.contains("Invalid input /r-marker:t:s:-4")) << log.text();
    EXPECT_EQ(RepoConfPath("/r-marker2", ""), "");
    // With an empty target, the joined line ends right after "/r-marker2:" with a newline, and a
    // second line names the empty target and the root.
    EXPECT_TRUE(log.contains("Invalid input /r-marker2:\n")) << log.text();
    EXPECT_TRUE(log.contains("targetId [] is empty. repoPath [/r-marker2].")) << log.text();
}

// ParseVersionListDbPath returns 0 and fills share and id from the last two path parts. On failure
// it returns -1 and leaves both outputs untouched.
TEST(ImgLayout, ParseVersionListDbPath)
{
    const struct {
        const char* path;
        int result;
        const char* share;
        int id;
    } rows[] = {
        {"/Volumes/usb/task1/Config/@Share/docs/12.db", 0, "docs", 12},
        {"/Volumes/usb/task1/Config/@Share/docs//12.db", 0, "docs", 12},
        {"Config/@Share/@AppConfig/7x.db", 0, "@AppConfig", 7},
        {"Config/@Share/docs/ab.db", -1, "keep", -5},
        {"Config/@Share/docs/.db", -1, "keep", -5},
        {"Config/@Share/docs/12.dbx", -1, "keep", -5},
        {"Config/@Share/docs/99999999999.db", -1, "keep", -5},
    };
    // A doubled slash still parses, and "7x.db" gives 7, so leading digits are taken up to the
    // first non-digit. These cases fail: no digits ("ab", ""), a suffix other than ".db", and an
    // id too large for int.
    for (const auto& r : rows) {
        // Both outputs are seeded with "keep" and -5 so a failed parse can be shown to leave them
        // unchanged.
        std::string share = "keep";
        int id = -5;
        EXPECT_EQ(ParseVersionListDbPath(r.path, share, id), r.result) << r.path;
        EXPECT_EQ(share, r.share) << r.path;
        EXPECT_EQ(id, r.id) << r.path;
    }
}

// getLocalDBShareName depends on the type. Type 1 or 3 gives the stored share as it is, and type 2
// gives "@AppConfig" whatever the share holds. Any other type returns false and leaves out
// unchanged.
TEST(ImgLayout, ShareFolderNamesAndKinds)
{
    const struct {
        int type;
        const char* share;
        bool ok;
        const char* name;
    } rows[] = {
        {1, "docs", true, "docs"},
        {2, "ignored", true, "@AppConfig"},
        {3, "@AppShare_mail", true, "@AppShare_mail"},
        {0, "docs", false, "keep"},
        {4, "docs", false, "keep"},
        {9, "docs", false, "keep"},
    };
    for (const auto& r : rows) {
        IMG_LOCAL_DB_INFO db;
        db.type = r.type;
        db.share.loadShare(r.share);
        std::string out = "keep";
        EXPECT_EQ(getLocalDBShareName(db, out), r.ok) << r.type;
        EXPECT_EQ(out, r.name) << r.type;
    }
    // Type 2 needs an exact "@AppConfig", and type 3 needs the prefix "@AppShare_", even with
    // nothing after it. Any other name gives 1, including "@AppConfigX", and "@AppShare" without
    // the underscore.
    EXPECT_EQ(getBackupTypeByShareName("@AppConfig"), 2);
    EXPECT_EQ(getBackupTypeByShareName("@AppShare_"), 3);
    EXPECT_EQ(getBackupTypeByShareName("@AppShare_x"), 3);
    EXPECT_EQ(getBackupTypeByShareName("@AppConfigX"), 1);
    EXPECT_EQ(getBackupTypeByShareName("@AppShare"), 1);
    EXPECT_EQ(getBackupTypeByShareName("docs"), 1);

    // The != operator compares type and share name case-sensitively, so "Docs" and "docs" differ.
    // It ignores the bad flag: setBad(true) on an otherwise equal share still compares equal. A
    // different type makes the two differ again.
    IMG_LOCAL_DB_INFO a, b;
    a.type = b.type = 1;
    a.share.loadShare("Docs");
    b.share.loadShare("docs");
    EXPECT_TRUE(a != b);
    b.share.loadShare("Docs");
    b.share.setBad(true);
    EXPECT_FALSE(a != b);
    b.type = 3;
    EXPECT_TRUE(a != b);
}
