// The writer threads commit small files unnamed and linked where the file
// system allows it, and under a temporary name and renamed where it does not:
// a whole restore gives the same tree either way, and a file that fails on the
// way (a damaged chunk, a full disk) leaves neither its name nor a temporary.

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "ovrededup/restore/dest_folder.h"
#include "ovrededup/session/local_restore_fixture.h"
#include "support/tree_details.h"

using namespace LocalRestoreTesting;

namespace {

// One way of committing a restored small file: the label that SCOPED_TRACE shows, and the
// unnamed-file support that the restore is made to assume while the Road is in use.
struct Road {
    const char* what;
    RestoreDest::UnnamedSupport support;
};

// Every test runs once per entry here. The first entry is also the setting that SupportScope puts
// back, so the last road leaves the system's own behaviour in place for later tests.
const Road kRoads[] = {
    {"as the system offers", RestoreDest::UNNAMED_AS_SYSTEM},
    {"unnamed files refused", RestoreDest::UNNAMED_REFUSED},
    {"no /proc", RestoreDest::UNNAMED_NO_PROC},
};

// Sets the support for as long as it lives. Because the destructor puts back UNNAMED_AS_SYSTEM, an
// ASSERT that returns early from a test still ends the forced setting.
class SupportScope {
public:
    explicit SupportScope(RestoreDest::UnnamedSupport support) { RestoreDest::setUnnamedSupportForTests(support); }
    ~SupportScope() { RestoreDest::setUnnamedSupportForTests(RestoreDest::UNNAMED_AS_SYSTEM); }
};

// Takes the entry by value, so a factory's result can be given a mode in one expression.
EntryLayout withMode(EntryLayout e, uint32_t mode)
{
    e.mode = mode;
    return e;
}

// Builds the tree the commit tests share: a file with owner ids and an atime with nanoseconds, an
// executable, an empty file, a sparse file, forty files of growing size, and three names that
// occupyNames fills beforehand.
std::vector<EntryLayout> smallFiles()
{
    std::vector<EntryLayout> entries = {EntryLayout::folder("in"), EntryLayout::folder("in/deep")};
    EntryLayout owned = withMode(EntryLayout::file("in/owned.txt", "owned\n"), 0640);
    // These ids are only checked when the test runs as root (euid 0), since only root can give a
    // file another owner.
    owned.uid = 1234;
    owned.gid = 2345;
    owned.atimeSec = kTimeBase - 77;
    owned.atimeNsec = 456000;
    entries.push_back(owned);
    entries.push_back(withMode(EntryLayout::file("in/run.sh", "#!/bin/sh\n"), 0755));
    entries.push_back(EntryLayout::emptyFile("in/empty"));
    // Runs of zeros longer than a chunk are stored as sparse chunks: holes
    // inside and at the end.
    entries.push_back(EntryLayout::file("in/deep/sparse", textLike(1, 3000) + std::string(200000, '\0') + "mid" +
                                                              std::string(100000, '\0')));
    // Sizes run 100 + 997*i, so f0 has 100 bytes and f39 has 38983. The distinct mtimeNsec values
    // (0, 1000, … 39000) show whether nanoseconds survive on each road.
    for (int i = 0; i < 40; ++i) {
        EntryLayout f = EntryLayout::file("in/deep/f" + std::to_string(i), textLike(10 + i, 100 + 997 * i));
        f.mtimeNsec = 1000 * i;
        entries.push_back(f);
    }
    entries.push_back(EntryLayout::file("top.txt", "top\n"));
    // The three taken-* entries are plain files in the image. Before the restore they meet a file,
    // a folder with a child, and a symlink, so both overwrite modes are tested against each kind
    // of occupant.
    entries.push_back(EntryLayout::file("taken-file", "new file\n"));
    entries.push_back(EntryLayout::file("taken-folder", "new file\n"));
    entries.push_back(EntryLayout::file("taken-link", "new file\n"));
    return entries;
}

class LocalRestoreCommitTest : public LocalRestoreFixture {
protected:
    // Each road starts from an empty destination, so what one road committed cannot count for the
    // next.
    void freshDest()
    {
        TempDir::removeTree(dest);
        makeDirs(dest);
    }
    // What stands at three of the names before the restore.
    void occupyNames()
    {
        writeFileBytes(dest + "/taken-file", "old\n");
        makeDirs(dest + "/taken-folder/child");
        writeFileBytes(outside(), "outside\n");
        ASSERT_EQ(symlink(outside().c_str(), (dest + "/taken-link").c_str()), 0);
    }
    std::string outside() const { return dir.path() + "/outside"; }

    // A restore of the whole docs share with the overwrite mode and the partial flag set.
    Protocol::RestoreParameter share(IMG_OVERWRITE_OPT overwrite, bool partial = false) const
    {
        Protocol::RestoreParameter p = wholeShare("docs");
        p.overwrite = overwrite;
        p.enablePartial = partial;
        return p;
    }
};

}  // namespace

TEST_F(LocalRestoreCommitTest, EveryRoadRestoresTheSameTree)
{
    const std::vector<EntryLayout> entries = smallFiles();
    for (bool encrypted : {false, true}) {
        // The repository is rebuilt for each encryption setting, so the plain and encrypted
        // targets never share files.
        TempDir::removeTree(repo);
        const TargetLayout t = dataTarget(entries, 1, encrypted);
        write(t);
        for (IMG_OVERWRITE_OPT overwrite : {IMG_OVERWRITE_ALL, IMG_OVERWRITE_SKIP}) {
            // The description of the tree left by the first road for this overwrite mode; every
            // later road must give exactly the same one.
            std::map<std::string, std::string> first;
            for (const Road& road : kRoads) {
                SCOPED_TRACE(std::string(road.what) + (encrypted ? " encrypted" : "") +
                             (overwrite == IMG_OVERWRITE_ALL ? " overwrite" : " skip"));
                SupportScope scope(road.support);
                freshDest();
                occupyNames();
                ASSERT_EQ(restore(t, 1, share(overwrite)), Header::ST_SUCCESS);
                EXPECT_EQ(readFileBytes(outside()), "outside\n");
                std::map<std::string, std::string> tree = describeTree(dest);
                const std::string owned = tree.at("in/owned.txt");
                // describeTree's entry starts with the mode in octal and a space, then "uid:gid ",
                // as the substr offsets 0 and 4 assume.
                EXPECT_EQ(owned.substr(0, 4), "640 ");
                if (geteuid() == 0) {
                    EXPECT_EQ(owned.substr(4, 10), "1234:2345 ");
                }
                EXPECT_NE(owned.find(" a" + std::to_string(kTimeBase - 77) + ".456000 "), std::string::npos) << owned;
                if (overwrite == IMG_OVERWRITE_ALL) {
                    // With overwrite-all the whole layout must match, so all three occupants were
                    // replaced by the image's plain files, the folder with its child included.
                    expectTree(dest, entries);
                } else {
                    EXPECT_EQ(readFileBytes(dest + "/taken-file"), "old\n");
                    EXPECT_TRUE(pathExists(dest + "/taken-folder/child"));
                    EXPECT_EQ(tree.at("taken-link"), "link " + outside());
                    EXPECT_EQ(readFileBytes(dest + "/top.txt"), "top\n");
                    // Made anew before each road, at its own time.
                    for (const char* kept : {"taken-file", "taken-folder/", "taken-folder/child/"}) {
                        tree.erase(kept);
                    }
                }
                struct stat st;
                ASSERT_EQ(lstat((dest + "/in/deep/sparse").c_str(), &st), 0);
                // st_blocks counts 512-byte units. Fewer allocated bytes than st_size means that
                // at least part of the 200000- and 100000-byte zero runs became holes rather than
                // written zeros.
                EXPECT_LT(st.st_blocks * 512, st.st_size) << "holes were written";
                // An empty map marks the first road; from then on every road is compared with it.
                if (first.empty()) {
                    first = tree;
                } else {
                    EXPECT_EQ(tree, first);
                }
            }
        }
    }
}

TEST_F(LocalRestoreCommitTest, ADamagedChunkLeavesNeitherTheFileNorATemporaryOnEveryRoad)
{
    std::vector<EntryLayout> entries = smallFiles();
    const TargetLayout t = dataTarget(entries, 1, false);
    WrittenData data;
    ImageWriter(repo).writeTarget(t, data);
    // Takes the first chunk of in/deep/f30 and flips the byte halfway into its stored bytes in the
    // bucket data file, so only that file's data is damaged.
    const WrittenChunk& chunk = data.entry(1, "docs", "in/deep/f30").chunks.at(0);
    flipByte(ImageWriter(repo).targetPath(t) + "/" + data.bucketDataPath(chunk.bucketId),
             chunk.bucketOffset + chunk.storedLength / 2);
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.what);
        SupportScope scope(road.support);
        // Each road runs both with and without the partial option, on a fresh destination each
        // time.
        for (bool partial : {false, true}) {
            freshDest();
            occupyNames();
            const Header_Result result = restore(t, 1, share(IMG_OVERWRITE_ALL, partial));
            // With partial the restore goes on and reports ST_PARTIAL; without it the restore
            // stops with ST_DETECT_BAD and names the share-relative path.
            EXPECT_EQ(result, partial ? Header::ST_PARTIAL : Header::ST_DETECT_BAD);
            if (!partial) {
                EXPECT_EQ(errPath, "docs/in/deep/f30");
            }
            // Any listed path holding "f30", whatever its form, fails the test.
            for (const std::string& path : listTree(dest)) {
                EXPECT_EQ(path.find("f30"), std::string::npos) << path;
            }
            if (partial) {
                // With partial every other entry must arrive intact, the occupied names replaced
                // as in a full restore.
                expectTree(dest, entriesExcept(t, {"in/deep/f30"}));
            }
        }
    }
}

TEST_F(LocalRestoreCommitTest, AFullDiskLeavesNoTemporaryOnEveryRoad)
{
    // A tmpfs makes unnamed files: the road as the system offers is the
    // unnamed one there.
    std::vector<EntryLayout> entries = {EntryLayout::folder("in")};
    // 60 files of 20000 bytes make 1,200,000 bytes of data against a 512k tmpfs, so the disk fills
    // partway through.
    for (int i = 0; i < 60; ++i) {
        entries.push_back(
            EntryLayout::file("in/f" + std::to_string(i), deterministicBytes(static_cast<uint32_t>(i), 20000)));
    }
    const TargetLayout t = dataTarget(entries, 1, false);
    write(t);
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.what);
        SupportScope scope(road.support);
        std::string names;
        // -2 fails the test and -1 skips it when no mount namespace can be made; any other value
        // is the restore's result. names receives the listing that is parsed below.
        const int answer = restoreOnTmpfs(t, share(IMG_OVERWRITE_ALL, true), 0, "size=512k", &names);
        ASSERT_NE(answer, -2);
        if (answer == -1) {
            GTEST_SKIP() << "no mount namespace here";
        }
        EXPECT_EQ(answer, static_cast<int>(Header::ST_SPACE_NOT_ENOUGH));
        // Only whole files under their final names: "in/", "in/fN:20000".
        std::istringstream listed(names);
        std::string name;
        int files = 0;
        // Each listed name must be "in/" or "in/f<digits>:20000". A shorter size or any other
        // name, such as a temporary, breaks one of these checks.
        while (listed >> name) {
            if (name == "in/") {
                continue;
            }
            ASSERT_EQ(name.compare(0, 4, "in/f"), 0) << name;
            const size_t colon = name.find(':');
            ASSERT_NE(colon, std::string::npos) << name;
            const std::string number = name.substr(4, colon - 4);
            EXPECT_TRUE(!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) << name;
            EXPECT_EQ(name.substr(colon + 1), "20000") << name;
            ++files;
        }
        // Fewer than all 60 must be present, which shows that the disk did fill.
        EXPECT_LT(files, 60);
    }
}
