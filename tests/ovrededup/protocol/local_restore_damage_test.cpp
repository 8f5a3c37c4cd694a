// Damage met by a restore: what the result names, what a partial restore
// survives, and how much a damaged image may make the restore allocate.

#include <sys/stat.h>

#include "ovrededup/protocol/local_restore_fixture.h"

using namespace LocalRestoreTesting;

namespace {

class LocalRestoreDamageTest : public LocalRestoreFixture {
protected:
    Protocol::RestoreParameter share(bool partial) const
    {
        Protocol::RestoreParameter p = wholeShare("docs");
        p.recursive = true;
        p.enablePartial = partial;
        return p;
    }
};

}  // namespace

TEST_F(LocalRestoreDamageTest, AnUndecryptableNameIsOneDamagedEntry)
{
    // Stored encrypted, the name is far longer than one the reader decrypts.
    const std::vector<EntrySpec> entries = {EntrySpec::folder("in"), EntrySpec::file("in/a.txt", "a\n"),
                                            EntrySpec::file("in/" + std::string(5000, 'n'), "long\n"),
                                            EntrySpec::file("in/z.txt", "z\n"), EntrySpec::file("top.txt", "top\n")};
    for (bool partial : {false, true}) {
        SCOPED_TRACE(partial);
        TempDir::removeTree(repo);
        TempDir::removeTree(dest);
        makeDirs(dest);
        const TargetSpec t = dataTarget(entries, 1, true);
        write(t);
        const Header_Result result = restore(t, 1, share(partial));
        if (partial) {
            EXPECT_EQ(result, Header::ST_PARTIAL);
            EXPECT_EQ(listTree(dest), (std::vector<std::string>{"in/", "in/a.txt", "in/z.txt", "top.txt"}));
        } else {
            EXPECT_EQ(result, Header::ST_DETECT_BAD);
            EXPECT_EQ(errPath, "docs/in");
        }
    }
}
