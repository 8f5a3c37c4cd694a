/*
 * A gtest fixture for restore tests. Each test gets a temp directory holding a repository path and
 * an empty destination, writes a described target there with ImageWriter, and builds the context
 * and parameters the controller needs. It then runs the controller's three phases through
 * restoreWith, which also stores the session's error path in errPath. The variants add partial
 * restores, a SIGTERM sent from a polling thread, and a child process that restores into a private
 * tmpfs.
 */
#pragma once
// Restores from targets the test-image writer made, through the local restore
// controller's three phases as the file manager runs them, and compares the
// destination with the description: names, kinds, bytes and times.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/session/local_restore_controller.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/key_writer.h"
#include "support/temp_dir.h"

namespace LocalRestoreTesting {

using namespace TestSupport;

// Bytes that compress well and bytes that do not, mixed by seed.
inline std::string textLike(uint32_t seed, size_t size)
{
    static const char* const words[] = {"restore ", "chunk ", "bucket ", "version ", "target ", "index ", "\n"};
    std::string out;
    // All arithmetic is on uint32_t, so overflow wraps rather than being undefined.
    uint32_t x = seed * 2654435761u + 1;
    while (out.size() < size) {
        // Each step picks one of the seven words from bits 16 and up. Whole words can overshoot
        // the size, so the resize below cuts the last one: for size 10, "restore " plus "chunk "
        // is 14 bytes and ends as "restore ch".
        x = x * 1103515245u + 12345u;
        out += words[(x >> 16) % 7];
    }
    out.resize(size);
    return out;
}

// Gives one version, id 1, with a single share "docs" holding the given entries. The bucket size
// is 262144 bytes, that is 256 KiB.
inline TargetLayout dataTarget(std::vector<EntryLayout> entries, int compression, bool encrypted,
                             KeyWrap wrap = KeyWrap::Rsa)
{
    TargetLayout t;
    t.encrypted = encrypted;
    t.encryption.wrap = wrap;
    VersionLayout v = VersionLayout::make(1, "Complete", 100);
    v.shares = {ShareLayout::make("docs", std::move(entries))};
    t.versions = {v};
    DataLayout data;
    data.compression = compression;
    data.bucketSize = 262144;
    t.data = data;
    return t;
}

// The first share's entries but the named ones: what a partial restore leaves.
inline std::vector<EntryLayout> entriesExcept(const TargetLayout& t, const std::vector<std::string>& left)
{
    std::vector<EntryLayout> rest;
    for (const EntryLayout& e : t.versions[0].shares[0].entries) {
        // Paths are matched exactly, so naming "d1" drops only the folder entry and not "d1/f3".
        // Names in `left` that match nothing are ignored.
        if (std::find(left.begin(), left.end(), e.path()) == left.end()) {
            rest.push_back(e);
        }
    }
    return rest;
}

class LocalRestoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the destination is created here, so every test starts with an empty destination
        // under a fresh temp directory.
        repo = dir.path() + "/repo";
        dest = dir.path() + "/dest";
        makeDirs(dest);
        // ImgErrorCode is reached through a static call, so its error is shared across tests.
        // Clearing it on both sides keeps one test's error from showing up in the next.
        ImgErrorCode::clearError();
    }
    void TearDown() override { ImgErrorCode::clearError(); }

    void write(const TargetLayout& target) { ImageWriter(repo).writeTarget(target); }

    Protocol::RestoreContext context(const TargetLayout& target, int versionId) const
    {
        Protocol::RestoreContext ctx;
        ctx.task.setTargetId(target.id);
        ctx.task.setName(target.name);
        ctx.task.setDataEnc(target.encrypted);
        ctx.versionId = versionId;
        ctx.repoInfo.kind = Protocol::ImgRepoInfo::KIND_ABS_PATH;
        ctx.repoInfo.path = repo;
        if (target.encrypted) {
            // Encrypted targets need the private key KeyWriter gives for this target, and the wrap
            // type from the layout. A failed init is only an EXPECT, so the context is still
            // returned and the restore itself then reports the failure.
            const TargetKeys keys = KeyWriter::keysFor(target);
            const OVRE::Backup::KeyWrapType wrap = target.encryption.wrap == KeyWrap::Rsa
                                                       ? OVRE::Backup::KEY_WRAP_RSA
                                                       : OVRE::Backup::KEY_WRAP_ECC;
            EXPECT_TRUE(ctx.restoreKey.init(target.uniKey, wrap, keys.privateKey));
        }
        return ctx;
    }

    Protocol::RestorePathInfo entry(const std::string& share, const std::string& relative) const
    {
        // Points the restore at share `share` inside the repository. The pattern "**" selects
        // everything under `relative` and sends it into the fixture's destination.
        Protocol::RestorePathInfo p;
        p.path.db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
        p.path.db.share = OVRE::Backup::ShareInfo(share);
        p.path.relative_path = relative;
        p.path.remotePath = "/" + share;
        p.destination = dest;
        p.patterns = {"**"};
        return p;
    }

    Protocol::RestoreParameter wholeShare(const std::string& share) const
    {
        Protocol::RestoreParameter p;
        // The relative path "." is the share's root, so the whole share is restored.
        p.paths.push_back(entry(share, "."));
        return p;
    }

    void resetDest()
    {
        TempDir::removeTree(dest);
        makeDirs(dest);
    }

    // The whole share restored with the partial option into an empty destination.
    Header_Result restorePartial(const TargetLayout& target, const std::string& share)
    {
        // The destination is emptied first, so what is left afterwards comes only from this run.
        resetDest();
        Protocol::RestoreParameter p = wholeShare(share);
        p.enablePartial = true;
        return restore(target, 1, p);
    }

    // Nothing below the destination has `name` in its path, not even a temporary.
    void expectNoTraceOf(const std::string& name) const
    {
        for (const std::string& path : listTree(dest)) {
            // This is a substring test, so a name like "f1" also matches "d0/f10".
            EXPECT_EQ(path.find(name), std::string::npos) << path;
        }
    }

    // The three phases; the session's result.
    Header_Result restore(const TargetLayout& target, int versionId, const Protocol::RestoreParameter& param)
    {
        Protocol::LocalRestoreController controller;
        return restoreWith(controller, target, versionId, param);
    }
    Header_Result restoreWith(Protocol::LocalRestoreController& controller, const TargetLayout& target, int versionId,
                              const Protocol::RestoreParameter& param)
    {
        // Start runs only when PreRestore succeeds, but PostRestore always runs. The error and
        // error path are read after it, so they cover all three phases.
        if (controller.PreRestore(context(target, versionId), nullptr)) {
            controller.Start(param);
        }
        controller.PostRestore();
        errPath = controller.GetErrPath();
        return controller.GetErr();
    }

    // Restores the whole share while another thread sends SIGTERM once
    // `ready` holds for the destination's listing; `sent` says whether it did.
    Header_Result restoreCancelledWhen(const TargetLayout& target, const std::string& share,
                                       const std::function<bool(const std::vector<std::string>&)>& ready, bool& sent)
    {
        std::atomic<bool> done{false};
        std::atomic<bool> signalled{false};
        // Polls the destination about every 200 µs and signals at most once. It sends SIGTERM to
        // this whole process, not to a single thread.
        std::thread canceller([&]() {
            while (!done.load()) {
                std::vector<std::string> tree;
                try {
                    tree = listTree(dest);
                } catch (const std::runtime_error&) {
                    // A temporary was renamed while the tree was listed.
                }
                // A listing that threw leaves `tree` empty, and `ready` still sees it.
                if (ready(tree)) {
                    kill(getpid(), SIGTERM);
                    signalled = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        Header_Result result;
        {
            Protocol::LocalRestoreController controller;
            result = restoreWith(controller, target, 1, wholeShare(share));
        }
        done = true;
        // If `ready` never held, the thread only leaves after `done` is set, and `sent` is then
        // false.
        canceller.join();
        sent = signalled.load();
        return result;
    }

    // Every entry of a share as it must lie below `root`: kinds, bytes, link
    // targets and modification times (to the microsecond).
    static void expectTree(const std::string& root, const std::vector<EntryLayout>& entries)
    {
        std::vector<std::string> expected;
        for (const EntryLayout& e : entries) {
            // Folders get a trailing "/" as listTree writes them. Sorting means the listing must
            // come back in the same order for the two to compare equal.
            expected.push_back(e.path() + (e.kind == EntryKind::Folder ? "/" : ""));
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listTree(root), expected);
        for (const EntryLayout& e : entries) {
            SCOPED_TRACE(e.path());
            const std::string path = root + "/" + e.path();
            struct stat st;
            // lstat does not follow links, so a symlink is checked as a link. A failed ASSERT
            // leaves only this function, not the test.
            ASSERT_EQ(lstat(path.c_str(), &st), 0);
            switch (e.kind) {
            case EntryKind::File:
                EXPECT_TRUE(S_ISREG(st.st_mode));
                if (e.contentPath.empty()) {
                    EXPECT_TRUE(readFileBytes(path) == e.content) << "content differs";
                } else {
                    EXPECT_TRUE(readFileBytes(path) == readFileBytes(e.contentPath)) << "content differs";
                }
                break;
            case EntryKind::Folder:
                EXPECT_TRUE(S_ISDIR(st.st_mode));
                break;
            case EntryKind::Symlink: {
                EXPECT_TRUE(S_ISLNK(st.st_mode));
                char target[4096];
                // readlink does not add a terminating null, so only the n bytes it returned are
                // compared.
                const ssize_t n = readlink(path.c_str(), target, sizeof(target));
                ASSERT_GE(n, 0);
                EXPECT_EQ(std::string(target, static_cast<size_t>(n)), e.content);
                break;
            }
            }
            EXPECT_EQ(st.st_mtim.tv_sec, e.mtimeSec);
            // Compares only to the microsecond: 250000999 ns and 250000000 ns both become 250000.
            EXPECT_EQ(st.st_mtim.tv_nsec / 1000, e.mtimeNsec / 1000);
        }
    }

    // Restores into a tmpfs mounted on the destination with `flags` and
    // `options`, in a child with a mount namespace of its own. Gives back the
    // result, -1 when there is no namespace here, -2 when the child failed;
    // `names`, when given, receives the paths left there ("name:size" for files).
    int restoreOnTmpfs(const TargetLayout& t, const Protocol::RestoreParameter& p, unsigned long flags,
                       const char* options, std::string* names = nullptr)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            return -2;
        }
        // The child restores and reports over the pipe, so the mount never touches the parent's
        // view of the destination.
        const pid_t child = fork();
        if (child < 0) {
            return -2;
        }
        if (child == 0) {
            close(pipeFds[0]);
            std::string answer = "-1";
            // Making "/" recursively private keeps the new tmpfs from spreading back to the
            // parent's namespace. If any of the three steps fails, the answer stays "-1".
            if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                mount("tmpfs", dest.c_str(), "tmpfs", flags, options) == 0) {
                answer = std::to_string(static_cast<int>(restore(t, 1, p)));
                for (const std::string& name : listTree(dest)) {
                    struct stat st;
                    const bool file = lstat((dest + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
                    // Builds an answer such as "0 a/ a/x:5": the result, then each path, with the
                    // size added for regular files.
                    answer += " " + name + (file ? ":" + std::to_string(st.st_size) : "");
                }
            }
            const bool sent = ::write(pipeFds[1], answer.data(), answer.size()) ==
                              static_cast<ssize_t>(answer.size());
            // _exit skips exit handlers and gtest's teardown in the forked copy. It exits 2 when
            // the answer was only partly written.
            _exit(sent ? 0 : 2);
        }
        close(pipeFds[1]);
        // Reading to end of file returns once the child's write end is closed, which happens at
        // the latest when it exits. An empty answer means the child wrote nothing.
        std::string answer = TestSupport::readToEnd(pipeFds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        const size_t space = answer.find(' ');
        if (names) {
            *names = space == std::string::npos ? "" : answer.substr(space + 1);
        }
        // With no space, substr(0, npos) takes the whole answer, as for "-1".
        return answer.empty() ? -2 : std::stoi(answer.substr(0, space));
    }

    // Owns the tree that repo and dest live under. errPath holds the last error path that
    // restoreWith read.
    TempDir dir;
    std::string repo;
    std::string dest;
    std::string errPath;
};

}  // namespace LocalRestoreTesting
