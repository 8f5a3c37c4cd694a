#pragma once
// Shared pieces of the browsing-handle tests: a scratch repository filled by
// the test-image writer, and the folder of a target as the user opens it.

#include <gtest/gtest.h>

#include <QString>

#include <string>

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

    TestSupport::TempDir dir;
    std::string repo;
};

}  // namespace ApiTest
