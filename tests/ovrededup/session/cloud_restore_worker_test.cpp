// A cloud restore whose download worker dies before it answers its begin
// request: the session fails on its own, reaps the worker, and leaves neither
// the restore cache nor the parameter file with the repository's credentials.
// No store is reached: the worker's place is taken by a program that writes
// its arguments and exits at once.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/path/path_util.h"
#include "local_restore_fixture.h"
#include "ovrededup/session/local_restore_controller.h"
#include "support/file_util.h"
#include "transfer/transfer_agent_vevaduvor.h"

namespace fs = std::filesystem;
using namespace TestSupport;
using LocalRestoreTesting::LocalRestoreFixture;

namespace {

// A storage no request reaches: the session fails before it would ask.
OVRE::Backup::Repository unreachableRepo()
{
    Json::Value o(Json::objectValue);
    o["remote_tenant_id"] = "test";
    o["remote_key"] = "tester";
    o["remote_secret"] = "s3cr3t-key";
    o["remote_url"] = "http://127.0.0.1:1/auth/v1.0";
    o["retry_connect_times"] = 0;
    OVRE::Backup::Repository repo;
    repo.loadFromJsonString(Json::FastWriter().write(o));
    return repo;
}

class CloudRestoreWorker : public LocalRestoreFixture {};

}  // namespace

TEST_F(CloudRestoreWorker, AWorkerThatDiesBeforeBeginFailsTheRestoreAndLeavesNothing)
{
    // Writes its arguments, then ends without reading anything.
    const std::string args = dir.path() + "/worker-args";
    const std::string worker = dir.path() + "/dying-worker";
    std::ofstream(worker) << "#!/bin/sh\necho \"$@\" > '" << args << "'\nexit 0\n";
    ASSERT_EQ(chmod(worker.c_str(), 0755), 0);

    const TargetLayout target =
        LocalRestoreTesting::dataTarget({EntryLayout::file("a.txt", deterministicBytes(1, 3000))}, 0, false);
    const std::string cache = dir.path() + "/cache";
    makeDirs(cache + "/" + target.id);
    Protocol::RestoreContext ctx = context(target, 1);
    ctx.repoInfo.kind = Protocol::ImgRepoInfo::KIND_CLOUD_CACHE;
    ctx.repoInfo.path = cache;
    ctx.repoType = Protocol::RestoreContext::REPO_CLOUD;
    const OVRE::Backup::Repository store = unreachableRepo();
    ctx.repoJson = store.getOptions().optToJsonString();
    ctx.transferAgent = std::make_shared<OVRE::Backup::TransferAgentVevaDuvor>(store);
    ctx.workerProgram = worker;

    Protocol::RestoreParameter param;
    param.paths.push_back(entry("docs", "a.txt"));
    int workerPid = -1;
    Header_Result result = Header::ST_SUCCESS;
    bool prepared = true;
    {
        Protocol::LocalRestoreController controller;
        prepared = controller.PreRestore(ctx, nullptr);
        if (prepared) {
            controller.Start(param);
        }
        controller.PostRestore();
        result = controller.GetErr();
        workerPid = controller.WorkerPid();
    }
    EXPECT_FALSE(prepared);
    EXPECT_EQ(result, Header::ST_UNKNOWN);

    // The worker was started and is reaped: no child of ours is left.
    ASSERT_GT(workerPid, 0);
    EXPECT_EQ(waitpid(workerPid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // The parameter file it was handed, and its private folder, are gone.
    std::ifstream in(args);
    std::string flag, option, paramPath;
    in >> flag >> option >> paramPath;
    ASSERT_EQ(option, "--param");
    EXPECT_FALSE(fs::exists(paramPath)) << paramPath;
    EXPECT_FALSE(fs::exists(OVRE::Backup::Path::dirname(paramPath))) << paramPath;
    // So is the restore cache the session made for the worker.
    const std::string restoreRoot = cache + "/" + target.id + "/.restore_dir";
    if (fs::exists(restoreRoot)) {
        EXPECT_TRUE(fs::is_empty(restoreRoot));
    }
    EXPECT_EQ(listTree(dest), std::vector<std::string>());
}
