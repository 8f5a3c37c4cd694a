#pragma once
// A repository folder per test, targets with guard data written into it by the
// test-image writer, and the engine's error record cleared around each test.

#include <gtest/gtest.h>

#include <string>

#include "../core/engine_log.h"
#include "ovrededup/core/img_error_code.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

namespace GuardTesting {

using TestSupport::GuardDbLayout;
using TestSupport::GuardRecordLayout;

class GuardDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImgErrorCode::clearError();
        repo = dir.path() + "/repo";
    }
    void TearDown() override { ImgErrorCode::clearError(); }

    std::string write(const TestSupport::TargetLayout& t) { return TestSupport::ImageWriter(repo).writeTarget(t); }
    std::string guardPath(const std::string& rel) const { return repo + "/target1/Guard/" + rel; }

    static ImgErrorCode::Error recordedError()
    {
        ImgErrorCode::ErrorInfo info;
        ImgErrorCode::getError(info);
        return info.code;
    }
    static std::string recordedPath()
    {
        ImgErrorCode::ErrorInfo info;
        ImgErrorCode::getError(info);
        return info.opt1;
    }

    TestSupport::TempDir dir;
    std::string repo;
};

// A record of the kind, name and idx with a size and the rest at defaults.
inline GuardRecordLayout rec(int64_t type, std::string name, int64_t idx, int64_t size)
{
    return GuardRecordLayout::make(type, std::move(name), idx, size);
}

}  // namespace GuardTesting
