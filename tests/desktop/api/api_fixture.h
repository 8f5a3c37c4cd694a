#pragma once
// Shared pieces of the browsing-handle tests: a scratch repository filled by
// the test-image writer, and the folder of a target as the user opens it.

#include <gtest/gtest.h>

#include <QString>

#include <string>

#include "backup/repository.h"
#include "base/error_code.h"
#include "ovrededup/core/img_error_code.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

namespace ApiTest {

class RepoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        repo = dir.path() + "/repo";
        OVRE::Backup::setError(OVRE::Backup::ERR_NONE);
        ImgErrorCode::clearError();
    }

    // Writes the target and gives back its folder, as the open dialog would.
    QString write(const TestSupport::TargetLayout& target)
    {
        return QString::fromStdString(TestSupport::ImageWriter(repo).writeTarget(target));
    }

    // The repository the file managers of the disk's copies read.
    OVRE::Backup::Repository browseLocalRepo() const
    {
        OVRE::Backup::Repository r;
        r.setTargetType(OVRE::Backup::Repository::SZV_TARGET_IMAGE);
        r.setTransferType(OVRE::Backup::Repository::SZV_TRANS_BROWSE_LOCAL);
        r.setOption(OVRE::Backup::Repository::SZK_REMOTE_ABS_PATH, repo);
        return r;
    }

    TestSupport::TempDir dir;
    std::string repo;
};

}  // namespace ApiTest
