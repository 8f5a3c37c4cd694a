/*
 * Checks the process-wide package settings and the system query helpers. The package type can be
 * set only once per process, so every test that sets or queries it runs its body in a forked child
 * through expectInChild or EXPECT_EXIT. Setting a different type after one is fixed, or after a
 * first query has fixed the stand-alone type, aborts the child. When no type is set, paths resolve
 * beside the test executable; each server type has a fixed root. The remaining tests feed
 * getVmByFields hand-made "name: value" files and read the live memory and resident-size figures
 * of this process.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "base/package.h"
#include "base/system_query.h"
#include "support/file_util.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;

namespace {

// The folder of this test program, found without the code under test.
std::string exeFolder()
{
    char buf[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length n rather than
    // from buf as a C string.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    // A failed readlink gives an empty string; the caller asserts on that before forking, so an
    // empty folder never reaches the path comparisons.
    if (n <= 0) {
        return std::string();
    }
    std::string exe(buf, static_cast<size_t>(n));
    // Keeps everything before the last "/", which drops the executable's own name.
    return exe.substr(0, exe.rfind('/'));
}

// The package type is set once per process, so tests that set it run in a
// child: it exits 0, or prints what differed and exits 1.
void expectInChild(const std::function<std::string()>& body)
{
    // EXPECT_EXIT forks, so each body starts with the package type still unset. The empty regex
    // accepts any stderr, and a body that printed differences exits 1 and fails the check.
    EXPECT_EXIT(
        {
            std::string failure = body();
            if (!failure.empty()) {
                fprintf(stderr, "%s\n", failure.c_str());
                _exit(1);
            }
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Returns an empty string on a match and one bracketed line otherwise; callers add these together,
// so an empty total means every value matched.
std::string expectText(const char* what, const std::string& got, const std::string& want)
{
    return got == want ? std::string() : std::string(what) + ": [" + got + "] != [" + want + "]\n";
}

}  // namespace

TEST(PackagePath, UnsetMeansStandAloneBesideTheExecutable)
{
    const std::string folder = exeFolder();
    ASSERT_FALSE(folder.empty());
    expectInChild([&folder]() {
        // "0" before any query shows that nothing has been set yet.
        std::string failures = expectText("type before", std::to_string(getPackageType()), "0");
        failures += expectText("path", getPackagePath(), folder);
        // The first query keeps the stand-alone type.
        failures += expectText("type after", std::to_string(getPackageType()), "3");
        failures += expectText("name", getPackageName(), "TesseraBackup");
        failures += expectText("version", getPackageVersion(), "3.0.0-2058");
        failures += expectText("target", getPackageTargetPath(), folder + "/target");
        failures += expectText("info", getPackageInfoPath(), folder + "/INFO");
        failures += expectText("worker", getImgBkpWorkerPath(), folder + "/vantry");
        // Seeded with "stale" to prove that getAddonPath overwrites its output both on success and
        // on the empty-name failure, where it leaves "".
        std::string addon = "stale";
        failures += expectText("addon found", getAddonPath("x", addon) ? "yes" : "no", "yes");
        failures += expectText("addon", addon, folder + "/target/addon/x");
        failures += expectText("empty addon", getAddonPath("", addon) ? "yes" : "no", "no");
        failures += expectText("empty addon path", addon, "");
        // The same type again is accepted.
        failures += expectText("by exe path", setPackageByExePath("ignored") ? "yes" : "no", "yes");
        return failures;
    });
}

TEST(PackagePath, ServerLayoutsHaveFixedRoots)
{
    struct Case { PackageType type; const char* root; const char* name; };
    const Case cases[] = {
        {PACKAGE_TYPE_SERVER, "/var/packages/TesseraBackup", "TesseraBackup"},
        {PACKAGE_TYPE_SERVER_VAULT, "/var/packages/TesseraBackupVault", "TesseraBackupVault"},
    };
    // Each layout needs its own child, because a second setPackageType with a different type would
    // abort.
    for (const Case& c : cases) {
        expectInChild([&c]() {
            setPackageType(c.type);
            const std::string root = c.root;
            std::string addon;
            // The boolean result is ignored here; only the path written into addon is compared.
            getAddonPath("tool", addon);
            return expectText("type", std::to_string(getPackageType()), std::to_string(c.type)) +
                   expectText("path", getPackagePath(), root) + expectText("name", getPackageName(), c.name) +
                   expectText("target", getPackageTargetPath(), root + "/target") +
                   expectText("info", getPackageInfoPath(), root + "/INFO") +
                   expectText("addon", addon, root + "/target/addon/tool") +
                   expectText("worker", getImgBkpWorkerPath(), root + "/vantry");
        });
    }
}

TEST(PackagePath, TypeIsSetOnce)
{
    // Setting the same type twice is accepted and keeps type 1.
    expectInChild([]() {
        setPackageType(PACKAGE_TYPE_SERVER);
        setPackageType(PACKAGE_TYPE_SERVER);
        return expectText("type", std::to_string(getPackageType()), "1");
    });
    // A second, different type kills the child with SIGABRT.
    EXPECT_EXIT(
        {
            setPackageType(PACKAGE_TYPE_SERVER);
            setPackageType(PACKAGE_TYPE_SERVER_VAULT);
            _exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(
        {
            getPackagePath();  // a query fixes the stand-alone type
            setPackageType(PACKAGE_TYPE_SERVER);
            _exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    // setPackageByExePath also counts as setting the type, so calling it after a server type
    // aborts.
    EXPECT_EXIT(
        {
            setPackageType(PACKAGE_TYPE_SERVER);
            setPackageByExePath("/any");
            _exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

TEST(PackagePath, ImpossibleTypeGivesEmptyPaths)
{
    expectInChild([]() {
        // 7 lies outside the named types, so every query falls to its empty-result branch.
        setPackageType(static_cast<PackageType>(7));
        std::string addon = "stale";
        const bool addonFound = getAddonPath("x", addon);
        // addon is seeded "stale", so the expected "" proves getAddonPath returned false and also
        // cleared the output.
        return expectText("name", getPackageName(), "") + expectText("path", getPackagePath(), "") +
               expectText("target", getPackageTargetPath(), "") + expectText("worker", getImgBkpWorkerPath(), "") +
               expectText("addon", addonFound ? "found" : addon, "");
    });
}

TEST(SystemQuery, CoreNumber)
{
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 when the count is unknown; GetCoreNum is expected to report at least 1 in
    // that case.
    EXPECT_EQ(GetCoreNum(), online > 0 ? online : 1);
}

TEST(SystemQuery, FieldReader)
{
    TestSupport::TempDir dir;
    const std::string path = dir.path() + "/status";
    TestSupport::writeFileBytes(path,
                                "Name:\tvantry\n"
                                "MemTotal:       16000 kB\n"
                                "Runs::\t 7\n"          // runs of separators count as one
                                "Three: 1:2\n"          // three pieces: not a field line
                                "  Spaced: 9\n"         // the name is taken as it stands
                                "Neg:  -12\n");

    // Only the names in the map are looked up. "Runs::\t 7" shows that repeated ":" and whitespace
    // act as one separator, and "Neg:  -12" shows that signed values are parsed.
    std::map<std::string, long long> fields = {{"MemTotal", 0}, {"Runs", 0}, {"Neg", 0}};
    EXPECT_TRUE(getVmByFields(path, fields));
    EXPECT_EQ(fields["MemTotal"], 16000);
    EXPECT_EQ(fields["Runs"], 7);
    EXPECT_EQ(fields["Neg"], -12);

    // "Three" has three pieces and "  Spaced" keeps its leading blanks as part of the name, so
    // neither is found. That leaves two names unfound, hence "left[2]", and both keep their seeded
    // -1.
    std::map<std::string, long long> missing = {{"MemTotal", 0}, {"Three", -1}, {"Spaced", -1}};
    TestSupport::LogTail log;
    EXPECT_FALSE(getVmByFields(path, missing));
    EXPECT_TRUE(log.has("Error: failed to parse path [" + path + "], left[2]")) << log.mine();
    // The result is false, yet fields found before the failure are still written into the map.
    EXPECT_EQ(missing["MemTotal"], 16000) << "found fields are stored even when others are missing";
    EXPECT_EQ(missing["Three"], -1);
    EXPECT_EQ(missing["Spaced"], -1);

    std::map<std::string, long long> none = {{"MemTotal", 0}};
    // A missing file fails at fopen and logs the path.
    EXPECT_FALSE(getVmByFields(dir.path() + "/absent", none));
    EXPECT_TRUE(log.has("failed to fopen " + dir.path() + "/absent")) << log.mine();

    std::map<std::string, long long> nothingWanted;
    // With no names wanted, nothing is left to find, so the call succeeds.
    EXPECT_TRUE(getVmByFields(path, nothingWanted));
}

TEST(SystemQuery, LongLinesGrowTheBuffer)
{
    TestSupport::TempDir dir;
    const std::string path = dir.path() + "/long";
    // A 5000-character line comes before the wanted field; the field must still be read after that
    // long line.
    TestSupport::writeFileBytes(path, "Pad: " + std::string(5000, 'x') + "\nWanted: 5\n");
    std::map<std::string, long long> fields = {{"Wanted", 0}};
    EXPECT_TRUE(getVmByFields(path, fields));
    EXPECT_EQ(fields["Wanted"], 5);
}

TEST(SystemQuery, MemoryAndResidentSizeFromProcessFiles)
{
    Memory_Usage usage;
    ASSERT_TRUE(getMemoryUsage(usage));
    EXPECT_GT(usage.total, 0);
    EXPECT_LE(usage.used, usage.total);
    // The totals are checked to be multiples of 1024, which is consistent with kB figures scaled
    // to bytes.
    EXPECT_EQ(usage.total % 1024, 0);

    long long rss = 0;
    ASSERT_TRUE(getRssVm(getpid(), rss));
    EXPECT_GT(rss, 0);
    EXPECT_EQ(rss % 1024, 0);
    // A negative pid has no process files, so the lookup fails.
    EXPECT_FALSE(getRssVm(-5, rss));
}
