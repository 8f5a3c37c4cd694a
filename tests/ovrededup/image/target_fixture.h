#pragma once
// LoadedTargetFixture writes a target with the test-image writer under a
// scratch repository and loads it restore-only, with the engine's error
// records cleared around each test (ImgErrorFixture).

#include <gtest/gtest.h>

#include <string>

#include "ovrededup/core/engine_fixture.h"
#include "ovrededup/image/img_target.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

namespace TestSupport {

template <typename Base = ::testing::Test>
class LoadedTargetFixture : public ImgErrorFixture<Base> {
protected:
    void SetUp() override
    {
        ImgErrorFixture<Base>::SetUp();
        repo = dir.path() + "/repo";
    }

    // Writes the target and loads it restore-only.
    void load(const TargetLayout& t)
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
