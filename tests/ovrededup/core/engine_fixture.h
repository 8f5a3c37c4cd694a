#pragma once
// Test fixtures of the engine tests. ImgErrorFixture starts and ends each test
// with empty engine and client error records and reads the engine's record;
// LoadedTargetFixture also writes a target with the test-image writer under a
// scratch repository and loads it restore-only. Base is ::testing::Test or a
// ::testing::TestWithParam<...>.

#include <gtest/gtest.h>

#include <string>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_target.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

namespace TestSupport {

template <typename Base = ::testing::Test>
class ImgErrorFixture : public Base {
protected:
    void SetUp() override { clearRecords(); }
    void TearDown() override { clearRecords(); }

    static ImgErrorCode::ErrorInfo record()
    {
        ImgErrorCode::ErrorInfo info;
        ImgErrorCode::getError(info);
        return info;
    }

private:
    static void clearRecords()
    {
        ImgErrorCode::clearError();
        ImgErrorCode::clearClientError();
    }
};

template <typename Base = ::testing::Test>
class LoadedTargetFixture : public ImgErrorFixture<Base> {
protected:
    void SetUp() override
    {
        ImgErrorFixture<Base>::SetUp();
        repo = dir.path() + "/repo";
    }

    // Writes the target and loads it restore-only.
    void load(const TargetSpec& t)
    {
        root = ImageWriter(repo).writeTarget(t);
        ASSERT_EQ(target.Load(repo, t.id, true), 0);
    }

    TempDir dir;
    std::string repo;
    std::string root;
    ImgTarget target;
};

}  // namespace TestSupport
