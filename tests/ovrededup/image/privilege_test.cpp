/*
 * Tests repository and target privilege checks as root, against folders whose modes and owners
 * each case sets. The checks switch the effective user of the whole process, so each one runs in a
 * forked child. The child returns its mismatches as text over a pipe, and the test requires that
 * text to be empty. Cases also check error codes, the return to root identity after each call and
 * the engine's own log lines, filtered by process id. One test runs as nobody to see checks
 * without a switch, and one checks the default privilege sets.
 */
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ovrededup/core/img_privilege.h"
#include "ovrededup/image/img_repository.h"
#include "ovrededup/image/img_target.h"
#include "support/as_nobody.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

namespace {

using TestSupport::kNobodyUid;
const unsigned kNoEntryUid = 54321;  // no password-database entry
// Used as a second ordinary user besides nobody.
const unsigned kDaemonUid = 1;

// Runs `body` in a forked child that keeps the test's identity: the checks
// switch the effective user of the whole process, and the test's own process
// must never see that. An empty text is success.
std::string inChild(const std::function<std::string()>& body)
{
    // The child writes its result into the pipe, and the parent reads until end of file.
    int fds[2];
    if (pipe(fds) != 0) {
        return "pipe failed";
    }
    const pid_t pid = fork();
    if (pid < 0) {
        return "fork failed";
    }
    if (pid == 0) {
        close(fds[0]);
        std::string result;
        // Exceptions become text, so they never leave the child's copy of the test runner.
        try {
            result = body();
        } catch (const std::exception& e) {
            result = std::string("exception: ") + e.what();
        }
        (void)!write(fds[1], result.data(), result.size());
        // _exit skips atexit handlers and stdio flushing. The child therefore neither flushes
        // inherited output nor runs the runner's shutdown a second time.
        _exit(0);
    }
    // The parent must close its write end, or readToEnd would never see end of file after the
    // child exits.
    close(fds[1]);
    std::string result = TestSupport::readToEnd(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A crash or non-zero exit is appended, so even an empty result then fails the comparison.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result += " [child ended abnormally]";
    }
    return result;
}

// The engine lines ("[pid]file:line ") this process wrote since the tail began.
std::string ownLines(const TestSupport::LogTail& tail)
{
    // The log tail may hold lines from other processes. The pid tag keeps only those of the
    // calling process, which in a child is the child's own pid.
    const std::string tag = "[" + std::to_string(getpid()) + "]";
    std::istringstream in(tail.text());
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.find(tag) != std::string::npos) {
            out += line + "\n";
        }
    }
    return out;
}

// A repository with one writer-made target whose folders get the modes and
// owners a case asks for. The scratch folder is opened to everybody so that a
// plain user can reach the repository at all.
class ImgPrivilegeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipped without root, since only root can switch to another user or chown the folders.
        if (geteuid() != 0) {
            GTEST_SKIP() << "switching to another user needs root";
        }
        ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
        repo_ = dir_.path() + "/repo";
        TestSupport::ImageWriter writer(repo_);
        TestSupport::TargetLayout desc;
        // The default layout's id names the target folder that every case uses.
        target_ = desc.id;
        writer.writeTarget(desc);
    }
    void TearDown() override
    {
        // Cases leave folders at modes as strict as 0700, so both are opened again. repo_ stays
        // empty when SetUp skipped, hence the check.
        if (!repo_.empty()) {
            chmod(repo_.c_str(), 0755);
            chmod(targetPath().c_str(), 0755);
        }
    }

    std::string targetPath() const { return repo_ + "/" + target_; }
    void setFolder(const std::string& path, mode_t mode, uid_t owner = 0)
    {
        // Root-owned folders get group 0, and any other owner gets nobody's group. An ASSERT
        // inside a void helper only leaves the helper, so the calling loop continues.
        ASSERT_EQ(chown(path.c_str(), owner, owner == 0 ? 0 : TestSupport::kNobodyGid), 0);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    }

    TestSupport::TempDir dir_;
    std::string repo_;
    std::string target_;
};

// Expected verdicts for nobody on a root-owned repository folder of this mode.
struct RepoCase {
    mode_t mode;
    std::vector<int> allowed;  // of the actions 1 to 12
};

}  // namespace

TEST_F(ImgPrivilegeTest, RepositoryActionsByFolderAccess)
{
    // The folder belongs to root, so only the others bits apply to nobody. Actions 5 and 12 pass
    // while the folder exists, even at 0700. 0755 adds actions 3, 4, 7 and 8, and only 0777 allows
    // the rest.
    const RepoCase cases[] = {
        {0777, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {0755, {3, 4, 5, 7, 8, 12}},   // others: r-x
        {0711, {5, 12}},               // others: search only
        {0700, {5, 12}},               // nothing for others: the folder still exists
    };
    for (const RepoCase& c : cases) {
        setFolder(repo_, c.mode);
        const std::string repo = repo_;
        EXPECT_EQ(inChild([&]() -> std::string {
                      std::ostringstream out;
                      for (int action = 1; action <= 12; ++action) {
                          const bool expected =
                              std::find(c.allowed.begin(), c.allowed.end(), action) != c.allowed.end();
                          // All twelve actions are checked inside one child per mode.
                          const bool got = ImgRepository::PrivilegeActCheck(
                              repo, kNobodyUid, static_cast<ImgRepository::REPO_ACT>(action));
                          if (got != expected) {
                              out << "mode " << std::oct << c.mode << std::dec << " action " << action << ": got "
                                  << got << "; ";
                          }
                          // Each check must return the effective user and group to root before it
                          // returns.
                          if (geteuid() != 0 || getegid() != 0) {
                              out << "identity not restored after action " << action << "; ";
                          }
                      }
                      return out.str();
                  }),
                  "");
    }
}

TEST_F(ImgPrivilegeTest, RepositoryCheckSpecialUsersAndActions)
{
    const std::string missing = dir_.path() + "/no-such-repo";
    EXPECT_EQ(inChild([&]() -> std::string {
                  TestSupport::LogTail log;
                  std::ostringstream out;
                  // Root passes every action on anything, without a test.
                  for (int action = 1; action <= 12; ++action) {
                      // A path that does not exist is used, showing that no folder test runs for
                      // root.
                      if (!ImgRepository::PrivilegeActCheck(missing, 0, static_cast<ImgRepository::REPO_ACT>(action))) {
                          out << "root refused action " << action << "; ";
                      }
                  }
                  // Action 0, REPO_ACT_INVALID, is refused even for root, and a negative action is
                  // refused for anyone.
                  if (ImgRepository::PrivilegeActCheck(repo_, 0, ImgRepository::REPO_ACT_INVALID)) {
                      out << "action 0 passed for root; ";
                  }
                  if (ImgRepository::PrivilegeActCheck(repo_, kNobodyUid, static_cast<ImgRepository::REPO_ACT>(-3))) {
                      out << "a negative action passed; ";
                  }
                  if (ImgRepository::PrivilegeActCheck(repo_, kNoEntryUid, static_cast<ImgRepository::REPO_ACT>(5))) {
                      out << "a uid without an entry passed; ";
                  }
                  // Action 5 tests existence only: it is refused for a missing folder and passed
                  // for the existing one.
                  if (ImgRepository::PrivilegeActCheck(missing, kNobodyUid, static_cast<ImgRepository::REPO_ACT>(5))) {
                      out << "existence passed on a missing folder; ";
                  }
                  if (!ImgRepository::PrivilegeActCheck(repo_, kNobodyUid, static_cast<ImgRepository::REPO_ACT>(5))) {
                      out << "existence refused on the folder; ";
                  }
                  // After Load, the member form takes no path.
                  ImgRepository repository;
                  repository.Load(repo_);
                  if (!repository.PrivilegeActCheck(kNobodyUid, ImgRepository::REPO_ACT_READ)) {
                      out << "the member form refused; ";
                  }
                  const std::string lines = ownLines(log);
                  // The texts are matched exactly as the engine logs them.
                  for (const char* text : {"repository_privilege.cpp:", "Error: inavlid action 0",
                                           "Error: inavlid action -3"}) {
                      if (lines.find(text) == std::string::npos) {
                          out << "no line [" << text << "]; ";
                      }
                  }
                  // A line mentioning beUser would mean a user switch failed during these calls.
                  if (lines.find("beUser") != std::string::npos) {
                      out << "unexpected switch failure: " << lines;
                  }
                  return out.str();
              }),
              "");
}

namespace {

// err is compared as a plain number with the TARGET_ERR that the check writes.
struct TargetCase {
    const char* what;
    mode_t repoMode;
    mode_t targetMode;
    uid_t targetOwner;
    int action;
    unsigned uid;
    bool allowed;
    int err;
};

}  // namespace

TEST_F(ImgPrivilegeTest, TargetActionsByFolderAccessAndOwner)
{
    // Cases refused at the repository expect error 4 and those refused at the target folder expect
    // 3. An owner-level action by a non-owner expects 13, reported before any folder is tested.
    // Actions above 9 are refused by the repository step.
    const TargetCase cases[] = {
        {"read level with read rights on both", 0755, 0755, 0, 2, kNobodyUid, true, 0},
        {"action 3 needs rwx on the repository", 0755, 0755, 0, 3, kNobodyUid, false, 4},
        {"action 3 with a read-only target folder", 0777, 0755, 0, 3, kNobodyUid, false, 3},
        {"action 3 with rwx on both", 0777, 0777, 0, 3, kNobodyUid, true, 0},
        {"action 4 as action 3", 0777, 0755, 0, 4, kNobodyUid, false, 3},
        {"action 5 needs r-x", 0755, 0755, 0, 5, kNobodyUid, true, 0},
        {"action 6 needs r-x", 0755, 0711, 0, 6, kNobodyUid, false, 3},
        {"action 7 needs rwx on both", 0777, 0777, 0, 7, kNobodyUid, true, 0},
        {"action 8 with a read-only repository", 0755, 0777, 0, 8, kNobodyUid, false, 4},
        {"action 9 with rwx on both", 0777, 0777, 0, 9, kNobodyUid, true, 0},
        {"owner level by another user comes before any access test", 0700, 0777, 0, 1, kNobodyUid, false, 13},
        {"owner level by the owner", 0777, 0700, kNobodyUid, 1, kNobodyUid, true, 0},
        {"owner level by the owner, read-only repository", 0755, 0700, kNobodyUid, 1, kNobodyUid, false, 4},
        {"actions above 9 are refused by the repository", 0777, 0777, 0, 10, kNobodyUid, false, 4},
        {"root still tests the target folder", 0700, 0700, 0, 3, 0, true, 0},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.what);
        setFolder(repo_, c.repoMode);
        // The target folder's owner changes per case; the repository stays root-owned.
        setFolder(targetPath(), c.targetMode, c.targetOwner);
        EXPECT_EQ(inChild([&]() -> std::string {
                      std::ostringstream out;
                      // Preset to CANCEL, which no case in this table expects, so an unwritten err
                      // shows.
                      ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_CANCEL;
                      const bool got = ImgTarget::PrivilegeActCheck(repo_, target_, c.uid,
                                                                     static_cast<ImgTarget::TARGET_ACT>(c.action), err);
                      if (got != c.allowed || err != c.err) {
                          out << "got " << got << " error " << err << "; ";
                      }
                      if (geteuid() != 0 || getegid() != 0) {
                          out << "identity not restored; ";
                      }
                      return out.str();
                  }),
                  "");
    }
}

TEST_F(ImgPrivilegeTest, TargetCheckRefusalsAndForms)
{
    setFolder(repo_, 0755);
    setFolder(targetPath(), 0755);
    EXPECT_EQ(inChild([&]() -> std::string {
                  TestSupport::LogTail log;
                  std::ostringstream out;
                  // Each check gets a fresh err preset to CANCEL and reports any mismatch under
                  // its label.
                  auto check = [&](const char* what, const std::string& target, unsigned uid, int action, bool allowed,
                                   int expected) {
                      ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_CANCEL;
                      const bool got = ImgTarget::PrivilegeActCheck(repo_, target, uid,
                                                                     static_cast<ImgTarget::TARGET_ACT>(action), err);
                      if (got != allowed || err != expected) {
                          out << what << ": got " << got << " error " << err << "; ";
                      }
                  };
                  // Action 0 is refused without writing err, so CANCEL remains.
                  check("action 0 leaves the error as it was", target_, kNobodyUid, 0, false,
                        ImgTarget::TARGET_ERR_CANCEL);
                  // A missing target folder gives 8 for nobody and root alike, and also at owner
                  // level.
                  check("missing target folder", "no-such-target", kNobodyUid, 2, false, 8);
                  check("missing target folder for root", "no-such-target", 0, 2, false, 8);
                  // A uid with no entry fails with 4, the same number as action 10.
                  check("a uid without an entry", target_, kNoEntryUid, 2, false, 4);
                  check("action 10", target_, kNobodyUid, 10, false, 4);
                  check("owner level of a missing folder", "no-such-target", kNobodyUid, 1, false, 8);

                  // The two-valued form is actions 1 and 2.
                  for (bool ownerLevel : {false, true}) {
                      // The bool form maps false to the read level and true to the owner level. On
                      // a root-owned 0755 target, nobody passes the first with 0 and fails the
                      // second with 13.
                      ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_CANCEL;
                      const bool got = ImgTarget::PrivilegeActCheck(repo_, target_, kNobodyUid, ownerLevel, err);
                      if (got != !ownerLevel || err != (ownerLevel ? 13 : 0)) {
                          out << "owner level " << ownerLevel << ": got " << got << " error " << err << "; ";
                      }
                  }
                  // The member form on a loaded target.
                  ImgTarget target;
                  // The member form needs a loaded target; loading it here also confirms that the
                  // writer's layout loads.
                  if (target.Load(repo_, target_, true) != 0) {
                      out << "the writer's target does not load; ";
                  } else {
                      ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_CANCEL;
                      if (!target.PrivilegeActCheck(kNobodyUid, ImgTarget::TARGET_ACT_READ, err) || err != 0) {
                          out << "member form: error " << err << "; ";
                      }
                  }

                  const std::string lines = ownLines(log);
                  for (const char* text : {"target_privilege.cpp:", "Error: inavlid action 0",
                                           "Error: get owner of [" , "][no-such-target] failed"}) {
                      if (lines.find(text) == std::string::npos) {
                          out << "no line [" << text << "]; ";
                      }
                  }
                  return out.str();
              }),
              "");
}

// A caller that already runs as the user: no switch is needed, and a switch
// to anybody else fails.
TEST_F(ImgPrivilegeTest, ChecksFromAPlainUser)
{
    // Both folders are root-owned at 0755, so nobody has read access but no write access.
    setFolder(repo_, 0755);
    setFolder(targetPath(), 0755);
    const std::string repo = repo_;
    const std::string target = target_;
    // The body runs as nobody, so checks for nobody need no switch, and switching to anyone else
    // fails.
    EXPECT_EQ(TestSupport::runAsNobody([repo, target]() -> std::string {
                  std::ostringstream out;
                  if (!ImgRepository::PrivilegeActCheck(repo, kNobodyUid, ImgRepository::REPO_ACT_READ)) {
                      out << "own read refused; ";
                  }
                  if (ImgRepository::PrivilegeActCheck(repo, kNobodyUid, ImgRepository::REPO_ACT_OWNER)) {
                      out << "own write passed; ";
                  }
                  if (ImgRepository::PrivilegeActCheck(repo, kDaemonUid, ImgRepository::REPO_ACT_READ)) {
                      out << "another user's check passed without a switch; ";
                  }
                  ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_CANCEL;
                  if (!ImgTarget::PrivilegeActCheck(repo, target, kNobodyUid, ImgTarget::TARGET_ACT_READ, err) ||
                      err != 0) {
                      out << "own target read: error " << err << "; ";
                  }
                  // Root passes the repository check untested, then cannot be switched to.
                  err = ImgTarget::TARGET_ERR_CANCEL;
                  if (ImgTarget::PrivilegeActCheck(repo, target, 0, ImgTarget::TARGET_ACT_READ, err) || err != 3) {
                      out << "switch to root: error " << err << "; ";
                  }
                  err = ImgTarget::TARGET_ERR_CANCEL;
                  // Switching to another ordinary user fails with 4, instead of the 3 seen for
                  // root.
                  if (ImgTarget::PrivilegeActCheck(repo, target, kDaemonUid, ImgTarget::TARGET_ACT_READ, err) ||
                      err != 4) {
                      out << "switch to another user: error " << err << "; ";
                  }
                  return out.str();
              }),
              "");
}

// The full set has two entries, ordered so that the type-0 entry comes first and the entry with id
// 101 last. The owner set has one entry of type 3 whose id is the largest 32-bit unsigned value.
TEST(TargetPrivilegeSets, DefaultsAreOrderedByKindThenId)
{
    EXPECT_EQ(TARGET_PRIVILEGE_FULL_SET.size(), 2u);
    EXPECT_EQ(TARGET_PRIVILEGE_FULL_SET.begin()->type, 0);
    EXPECT_EQ(TARGET_PRIVILEGE_FULL_SET.rbegin()->id, 101u);
    ASSERT_EQ(TARGET_PRIVILEGE_OWNER_SET.size(), 1u);
    EXPECT_EQ(TARGET_PRIVILEGE_OWNER_SET.begin()->type, 3);
    EXPECT_EQ(TARGET_PRIVILEGE_OWNER_SET.begin()->id, 4294967295u);
}
