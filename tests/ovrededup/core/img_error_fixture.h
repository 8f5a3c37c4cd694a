#pragma once
// A test fixture that starts and ends each test with empty engine and client
// error records, and reads the engine's record.

#include <gtest/gtest.h>

#include "ovrededup/core/img_error_code.h"

namespace TestSupport {

class ImgErrorFixture : public ::testing::Test {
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
