// Identity switches change the whole process, so every case that switches runs
// in a forked child and reports its failed checks back through a pipe.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/privilege/proc_privilege.h"
#include "base/privilege/user_info.h"
#include "support/file_util.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;

namespace {

// The tests expect the password and group databases to give 65534 to the user and group named
// nobody, and UserInfoTest checks that by name.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
// A uid that no password database of a test machine holds.
constexpr uid_t kUnknownUid = 3999999999u;

// Failed checks of a child, one line each.
struct Checks {
    // Each failed check adds one line here. An empty string means every check in the child held,
    // and that is the value callers of inChild compare against.
    std::string failures;
    // Records nothing when ok is true, so only failures cost output. The line shows the source
    // line and the text of the condition.
    void expect(bool ok, const char* what, int line)
    {
        if (!ok) {
            failures += "line " + std::to_string(line) + ": " + what + "\n";
        }
    }
};
// #cond turns the expression into text, and __LINE__ is expanded at the CHECK call site, so each
// failure line points at the exact check and not at expect.
#define CHECK(c, cond) (c).expect((cond), #cond, __LINE__)

// Runs body in a forked child; returns its failures ("" when all held).
std::string inChild(const std::function<void(Checks&)>& body)
{
    // fds[0] is the read end, kept by the parent. fds[1] is the write end, kept by the child.
    int fds[2];
    if (pipe(fds) != 0) {
        return "pipe failed";
    }
    pid_t pid = fork();
    // Only the child runs body, so any identity it takes on dies with it and the test runner keeps
    // its own credentials.
    if (pid == 0) {
        close(fds[0]);
        Checks c;
        body(c);
        const std::string& out = c.failures;
        // All failures leave in a single write. Its result is deliberately discarded, so the
        // parent gets only what actually reached the pipe.
        ssize_t ignored = write(fds[1], out.data(), out.size());
        (void)ignored;
        // _exit skips atexit handlers and static destructors, so the child neither flushes stdio
        // buffers copied from the parent nor repeats gtest's end-of-program work.
        _exit(0);
    }
    // The parent has to close its copy of the write end. Otherwise the pipe still has a writer and
    // readToEnd never sees end-of-file.
    close(fds[1]);
    std::string out = TestSupport::readToEnd(fds[0]);
    int status = 0;
    // Reaps the child so that its exit status can be examined.
    waitpid(pid, &status, 0);
    // A crash or a nonzero exit inside body adds a note, so the result is not "" even when every
    // CHECK passed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        out += "child ended abnormally, status " + std::to_string(status);
    }
    return out;
}

std::vector<gid_t> groupsNow()
{
    // Called with size 0, getgroups only returns the count. A negative count is clamped, which
    // gives an empty vector.
    int n = getgroups(0, nullptr);
    std::vector<gid_t> g(static_cast<size_t>(std::max(n, 0)));
    if (n > 0) {
        getgroups(n, g.data());
    }
    // Sorting keeps comparisons with nobodyGroups or with a literal list independent of the order
    // the kernel reports.
    std::sort(g.begin(), g.end());
    return g;
}

// The groups initgroups gives nobody on this machine.
std::vector<gid_t> nobodyGroups()
{
    // n goes in as the capacity and comes out as the number found. getgrouplist puts kNogroup
    // itself into the list, as initgroups would.
    int n = 64;
    std::vector<gid_t> g(64);
    getgrouplist("nobody", kNogroup, g.data(), &n);
    g.resize(static_cast<size_t>(std::max(n, 0)));
    std::sort(g.begin(), g.end());
    return g;
}

// A plain user for the rest of the child: real, effective and saved ids.
bool dropToNobody()
{
    // The order matters. Groups and gids must be set while the process is still root, because once
    // setresuid drops all three uids it can no longer change them.
    const gid_t gid = kNogroup;
    // Setting the saved uid to nobody as well leaves no saved root, so the child cannot take root
    // back afterwards.
    return setgroups(1, &gid) == 0 && setresgid(kNogroup, kNogroup, kNogroup) == 0 &&
           setresuid(kNobody, kNobody, kNobody) == 0;
}

class PrivilegeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the effective uid is checked. When it is not root, each fixture case is marked
        // skipped rather than failed.
        if (geteuid() != 0) {
            GTEST_SKIP() << "identity switches need root; CI runs these as root";
        }
    }
};

}  // namespace

// These lookups change no identity, so they run in the test process itself rather than in a child.
TEST(UserInfoTest, KnownAndUnknownUsers)
{
    UserInfo root;
    ASSERT_TRUE(root.loadByUid(0));
    EXPECT_EQ(root.getUid(), 0u);
    EXPECT_EQ(root.getGid(), 0u);
    EXPECT_EQ(root.getName(), "root");
    EXPECT_TRUE(root.isAdminUser());
    EXPECT_TRUE(root.isLocalUser());

    UserInfo nobody;
    ASSERT_TRUE(nobody.loadByUid(kNobody));
    EXPECT_EQ(nobody.getName(), "nobody");
    EXPECT_EQ(nobody.getGid(), kNogroup);
    EXPECT_FALSE(nobody.isAdminUser());

    TestSupport::LogTail log;  // other test processes write to the same file
    UserInfo unknown;
    EXPECT_FALSE(unknown.loadByUid(kUnknownUid));
    // A missing user is expected to show up only in the return value, with nothing written to the
    // log.
    EXPECT_EQ(log.mine(), "");
    // A failed load leaves -1 cast to the unsigned id types, which is their largest value,
    // together with empty strings.
    EXPECT_EQ(unknown.getUid(), static_cast<uid_t>(-1));
    EXPECT_EQ(unknown.getGid(), static_cast<gid_t>(-1));
    EXPECT_EQ(unknown.getName(), "");
    EXPECT_EQ(unknown.getDescription(), "");
    EXPECT_FALSE(unknown.isAdminUser());

    // An object reused for a missing user forgets the earlier one.
    EXPECT_FALSE(root.loadByUid(kUnknownUid));
    EXPECT_EQ(root.getName(), "");
    EXPECT_FALSE(root.isAdminUser());
}

TEST(UserInfoTest, LoadUserName)
{
    struct Case {
        uid_t uid;
        const char* format;
        std::string out;
    };
    // Known uids give the name whether or not a format is given. For an unknown uid the bare
    // number is used, or it is put through %u, so "uid-%u" gives "uid-3999999999".
    const Case cases[] = {
        {0, nullptr, "root"},
        {0, "uid %u", "root"},
        {kUnknownUid, nullptr, "3999999999"},
        {kUnknownUid, "uid-%u", "uid-3999999999"},
    };
    for (const Case& c : cases) {
        // EXDEV is set as a marker. Any errno left behind by the lookup, even on the unknown-uid
        // rows, would replace it.
        errno = EXDEV;
        EXPECT_EQ(loadUserName(c.uid, c.format), c.out);
        EXPECT_EQ(errno, EXDEV) << "errno must survive the lookup";
    }
}

TEST(PrivilegeFunctions, OwnerOfAPathWithoutFollowingLinks)
{
    TestSupport::TempDir dir;
    std::string file = dir.path() + "/f";
    std::string link = dir.path() + "/l";
    TestSupport::writeFileBytes(file, "x");
    // The target "f" is relative, so the link resolves inside dir.
    ASSERT_EQ(symlink("f", link.c_str()), 0);
    // As root, the file and the link get different owners, so a lookup that followed the link
    // would report kNobody both times. Without root, both keep the current euid.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(file.c_str(), kNobody, kNogroup), 0);
        ASSERT_EQ(lchown(link.c_str(), 4321, 4321), 0);
    }
    // 7 is a marker value: a failed lookup must leave it untouched.
    uid_t owner = 7;
    ASSERT_TRUE(privilegeUidGetByPath(file, owner));
    EXPECT_EQ(owner, geteuid() == 0 ? kNobody : geteuid());
    ASSERT_TRUE(privilegeUidGetByPath(link, owner));
    EXPECT_EQ(owner, geteuid() == 0 ? 4321u : geteuid());

    owner = 7;
    errno = 0;
    EXPECT_FALSE(privilegeUidGetByPath(dir.path() + "/missing", owner));
    // The errno of the failed lookup reaches the caller.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(owner, 7u);
}

// This runs without root. Every call must refuse kNoUid before it tries any identity change.
TEST(PrivilegeFunctions, InvalidUidsAreRefused)
{
    errno = 0;
    EXPECT_FALSE(processBecomeUser(kNoUid));
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_FALSE(processBecomeUserForever(kNoUid));
    EXPECT_EQ(errno, EINVAL);
    ScopedPrivilege guard;
    errno = 0;
    EXPECT_FALSE(guard.beUser(kNoUid));
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_FALSE(guard.setEffectiveUigGid(kNoUid, 0));
    EXPECT_EQ(errno, EINVAL);
    // back succeeds because the refused calls put nothing in force.
    EXPECT_TRUE(guard.back());
}

TEST_F(PrivilegeTest, SupplementaryGroups)
{
    EXPECT_EQ(inChild([](Checks& c) {
                  const gid_t three[] = {11, 12, 13};
                  CHECK(c, setgroups(3, three) == 0);
                  int count = -1;
                  gid_t* groups = nullptr;
                  // count starts at -1, so a call that left it untouched would fail the count
                  // check below.
                  CHECK(c, get_current_supplementary_groups(count, groups));
                  CHECK(c, count == 3 && groups && groups[0] == 11 && groups[2] == 13);
                  CHECK(c, setgroups(0, nullptr) == 0);
                  CHECK(c, get_current_supplementary_groups(count, groups));
                  // An empty group list is reported as count 0 and a null pointer, not as an empty
                  // allocation, so the free below is given null.
                  CHECK(c, count == 0 && groups == nullptr);
                  free(groups);
              }),
              "");
}

TEST_F(PrivilegeTest, BeUserAndBackRestoresUidGidAndGroups)
{
    EXPECT_EQ(inChild([](Checks& c) {
                  // Groups 21 and 22 are set first so that back can be seen restoring the caller's
                  // list rather than nobody's.
                  const gid_t mine[] = {21, 22};
                  CHECK(c, setgroups(2, mine) == 0);
                  {
                      ScopedPrivilege guard;
                      // Given only a uid, beUser takes the gid and the supplementary groups from
                      // that user's entry, as the next two checks show.
                      CHECK(c, guard.beUser(kNobody));
                      CHECK(c, geteuid() == kNobody);
                      CHECK(c, getegid() == kNogroup);
                      CHECK(c, groupsNow() == nobodyGroups());
                      CHECK(c, getuid() == 0);  // only the effective ids move
                      CHECK(c, guard.back());
                      CHECK(c, geteuid() == 0 && getegid() == 0);
                      CHECK(c, groupsNow() == (std::vector<gid_t>{21, 22}));
                      CHECK(c, guard.back());  // nothing in force: no-op
                  }
                  {
                      ScopedPrivilege guard;
                      // An explicit gid of 777 overrides the user's own group.
                      CHECK(c, guard.beUser(kNobody, 777));
                      CHECK(c, geteuid() == kNobody && getegid() == 777);
                  }  // the end of the scope restores
                  CHECK(c, geteuid() == 0 && getegid() == 0);
                  CHECK(c, groupsNow() == (std::vector<gid_t>{21, 22}));
              }),
              "");
}

TEST_F(PrivilegeTest, KeepLeavesTheChangeInPlace)
{
    EXPECT_EQ(inChild([](Checks& c) {
                  {
                      ScopedPrivilege guard;
                      CHECK(c, guard.setEffectiveUigGid(1234, 5678));
                      // After keep, the guard forgets the old identity, so neither back nor the
                      // destructor undoes the switch.
                      CHECK(c, guard.keep());
                      CHECK(c, guard.back());  // no longer in force
                      CHECK(c, geteuid() == 1234);
                  }
                  CHECK(c, geteuid() == 1234 && getegid() == 5678);
              }),
              "");
}

TEST_F(PrivilegeTest, OneChangePerGuard)
{
    EXPECT_EQ(inChild([](Checks& c) {
                  ScopedPrivilege guard;
                  CHECK(c, guard.beUser(kNobody));
                  // While its first change is in force, a guard refuses a switch to a different
                  // uid and the identity stays nobody.
                  CHECK(c, !guard.beUser(1));
                  CHECK(c, geteuid() == kNobody);
                  // The identity this guard put in force may be asked for again.
                  CHECK(c, guard.beUser(kNobody));
                  errno = 0;
                  // Once the guard holds a change, setEffectiveUigGid and setRollbackPoint are
                  // refused with EINVAL as well.
                  CHECK(c, !guard.setEffectiveUigGid(0, 0));
                  CHECK(c, errno == EINVAL);
                  errno = 0;
                  CHECK(c, !guard.setRollbackPoint());
                  CHECK(c, errno == EINVAL);
                  CHECK(c, geteuid() == kNobody);

                  // A second guard nests: root for a step, then back to nobody.
                  {
                      // The inner guard records nobody as its starting point and restores it at
                      // the end of its scope.
                      ScopedPrivilege inner;
                      CHECK(c, inner.beRoot());
                      CHECK(c, geteuid() == 0 && getegid() == 0);
                      // Asking for root again while already root succeeds.
                      CHECK(c, inner.beRoot());
                  }
                  CHECK(c, geteuid() == kNobody && getegid() == kNogroup);
                  // The outer guard still holds its own record and returns to root.
                  CHECK(c, guard.back());
                  CHECK(c, geteuid() == 0 && getegid() == 0);
              }),
              "");
}

TEST_F(PrivilegeTest, SameCredentialAndUnknownUser)
{
    EXPECT_EQ(inChild([](Checks& c) {
                  ScopedPrivilege guard;
                  CHECK(c, guard.beUser(0));  // already root: nothing put in force
                  // The first call put nothing in force, so the guard is still free to switch to
                  // nobody.
                  CHECK(c, guard.beUser(kNobody));
                  CHECK(c, geteuid() == kNobody);
                  CHECK(c, guard.back());

                  ScopedPrivilege other;
                  // The unknown uid is refused and the process stays root.
                  CHECK(c, !other.beUser(kUnknownUid));
                  CHECK(c, geteuid() == 0 && getegid() == 0);
                  CHECK(c, other.beUser(kNobody));  // the failure put nothing in force
                  CHECK(c, geteuid() == kNobody);
              }),
              "");
}

TEST_F(PrivilegeTest, RollbackPointRestoresLaterProcessChanges)
{
    EXPECT_EQ(inChild([](Checks& c) {
                  const gid_t mine[] = {31};
                  CHECK(c, setgroups(1, mine) == 0);
                  {
                      ScopedPrivilege guard;
                      // setRollbackPoint records the current identity without changing it. The
                      // guard's end restores it even though the later switch is made by
                      // processBecomeUser, outside the guard.
                      CHECK(c, guard.setRollbackPoint());
                      CHECK(c, guard.setRollbackPoint());  // identity unchanged: fine
                      // processBecomeUser installs nobody's group list as well as the uid.
                      CHECK(c, processBecomeUser(kNobody));
                      CHECK(c, geteuid() == kNobody && groupsNow() == nobodyGroups());
                      CHECK(c, processBecomeUser(kNobody));  // already that user
                  }
                  CHECK(c, geteuid() == 0 && getegid() == 0);
                  CHECK(c, groupsNow() == (std::vector<gid_t>{31}));
              }),
              "");
}

TEST_F(PrivilegeTest, SetEffectiveIdsKeepsAnUnchangedUid)
{
    // From a plain effective user that may take root back, changing only the
    // group must not leave the process running as root.
    EXPECT_EQ(inChild([](Checks& c) {
                  // seteuid alone leaves the real and saved uids at 0, so the process may take
                  // root again. That is the state in which a careless switch could leave it
                  // running as root.
                  CHECK(c, seteuid(kNobody) == 0);
                  // kNoUid leaves the effective uid as it is: only the gid changes, and the uid
                  // must still be nobody afterwards.
                  CHECK(c, processSetEffectiveUidGid(kNoUid, 4242));
                  CHECK(c, getegid() == 4242);
                  CHECK(c, geteuid() == kNobody);
                  // kNoGid in turn keeps the gid of 4242.
                  CHECK(c, processSetEffectiveUidGid(4343, kNoGid));
                  CHECK(c, geteuid() == 4343 && getegid() == 4242);
              }),
              "");
}

TEST_F(PrivilegeTest, FailedSwitchUndoesEarlierSteps)
{
    EXPECT_EQ(inChild([](Checks& c) {
                  CHECK(c, seteuid(kNobody) == 0);
                  // Root is taken and the group set before the bad group list stops it.
                  errno = 0;
                  // The count of 2 with a null group pointer is what fails, with EINVAL.
                  // Afterwards the euid is nobody again and the egid is 0, the values before the
                  // call, not 4242.
                  CHECK(c, !_proc_set_effective_ids(kNoUid, 4242, 2, nullptr, nullptr, false, kNoUid, kNoGid, -1,
                                                    nullptr));
                  CHECK(c, errno == EINVAL);
                  CHECK(c, geteuid() == kNobody && getegid() == 0);
                  // A caller's own list of more than 16 groups is refused, and the steps before undone.
                  gid_t many[17] = {};
                  // 17 groups, one over the limit of 16, stop the call. The earlier steps are
                  // undone as before.
                  CHECK(c, !_proc_set_effective_ids(1, 1, -1, nullptr, "nobody", true, kNoUid, kNoGid, 17, many));
                  CHECK(c, geteuid() == kNobody && getegid() == 0);
              }),
              "");
}

TEST_F(PrivilegeTest, BecomeUserForever)
{
    EXPECT_EQ(inChild([](Checks& c) {
                  CHECK(c, processBecomeUserForever(kNobody));
                  uid_t r, e, s;
                  getresuid(&r, &e, &s);
                  CHECK(c, r == kNobody && e == kNobody && s == kNobody);
                  CHECK(c, getgid() == kNogroup && getegid() == kNogroup);
                  // The saved uid is nobody too, so seteuid(0) fails with EPERM. The errno check
                  // runs only after that failure.
                  CHECK(c, seteuid(0) != 0 && errno == EPERM);
              }),
              "");
}

TEST_F(PrivilegeTest, PlainUserSwitchesOnlyToItself)
{
    EXPECT_EQ(inChild([](Checks& c) {
                  CHECK(c, dropToNobody());
                  ScopedPrivilege guard;
                  CHECK(c, guard.beUser(kNobody));  // its own uid: no change
                  CHECK(c, !guard.beUser(0));
                  CHECK(c, geteuid() == kNobody && getegid() == kNogroup);
                  CHECK(c, !guard.beRoot());  // refused at setegid(0)
                  CHECK(c, geteuid() == kNobody && getegid() == kNogroup);
                  // Asking for the ids a plain user already has is allowed, and back then restores
                  // those same values.
                  CHECK(c, guard.setEffectiveUigGid(kNobody, kNogroup));
                  CHECK(c, guard.back());
                  CHECK(c, geteuid() == kNobody && getegid() == kNogroup);
                  // Every route to uid 0 is refused to a plain user, while a switch to its own uid
                  // succeeds.
                  CHECK(c, !processSetEffectiveUidGid(0, 0));
                  CHECK(c, !processBecomeUser(0));
                  CHECK(c, processBecomeUser(kNobody));
                  CHECK(c, !processBecomeUserForever(0));
                  CHECK(c, geteuid() == kNobody && getegid() == kNogroup);
                  // The single group set by dropToNobody survives all the refused calls.
                  CHECK(c, groupsNow() == std::vector<gid_t>{kNogroup});
              }),
              "");
}
