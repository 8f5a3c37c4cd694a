#pragma once
// Test fixture of the engine tests: ImgErrorFixture starts and ends each test
// with empty engine and client error records and reads the engine's record.
// Base is ::testing::Test or a ::testing::TestWithParam<...>.

#include <gtest/gtest.h>

#include "ovrededup/core/img_error_code.h"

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

}  // namespace TestSupport
