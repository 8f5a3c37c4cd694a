#pragma once
// Shared pieces of the manager tests: a scratch repository that the test-image
// writer fills, and the repository records the browsing layer builds for a
// target opened from a folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "backup/repository.h"
#include "base/error_code.h"
#include "ovrededup/core/img_error_code.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

namespace ManagerTest {

// target_type "image", trans_type "browse_local", "remote_abs_path" = folder.
inline OVRE::Backup::Repository browseLocalRepo(const std::string& folder)
{
    OVRE::Backup::Repository repo;
    repo.setTargetType(OVRE::Backup::Repository::SZV_TARGET_IMAGE);
    repo.setTransferType(OVRE::Backup::Repository::SZV_TRANS_BROWSE_LOCAL);
    repo.setOption(OVRE::Backup::Repository::SZK_REMOTE_ABS_PATH, folder);
    return repo;
}

class RepoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        repo = dir.path() + "/repo";
        OVRE::Backup::setError(OVRE::Backup::ERR_NONE);
        ImgErrorCode::clearError();
    }

    std::string write(const TestSupport::TargetLayout& target) { return TestSupport::ImageWriter(repo).writeTarget(target); }

    // Lets a plain user reach the repository folder (the scratch folder is 0700).
    void openScratchToAll() { ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0); }

    TestSupport::TempDir dir;
    std::string repo;
};

}  // namespace ManagerTest
