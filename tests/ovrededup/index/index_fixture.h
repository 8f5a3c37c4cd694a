/*
 * Each test gets a fresh temporary repository whose target holds empty Config and Pool
 * directories. The path helpers build every index location from that root, and the error helpers
 * read the engine's record so a test can check what a failed call left behind.
 */
#pragma once
// A scratch target for index tests: {tmp}/target1 with Config and Pool, the
// engine's error record cleared, and the paths of its index files.

#include <gtest/gtest.h>

#include <string>

#include "ovrededup/core/img_error_code.h"
#include "support/file_util.h"
#include "support/temp_dir.h"

class IndexFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before any call so an error left by an earlier test cannot be read as this
        // test's.
        ImgErrorCode::clearError();
        TestSupport::makeDirs(targetPath() + "/Config");
        TestSupport::makeDirs(targetPath() + "/Pool");
    }
    void TearDown() override { ImgErrorCode::clearError(); }

    std::string targetPath() const { return tmp_.path() + "/" + target_; }
    std::string abs(const std::string& rel) const { return targetPath() + "/" + rel; }
    std::string vfPath() const { return abs("Config/virtual_file.index"); }
    // For example, fcPath(1) gives {tmp}/target1/Config/file_chunk1.index.
    std::string fcPath(int id) const { return abs("Config/file_chunk" + std::to_string(id) + ".index"); }
    std::string chunkIndexPath() const { return abs("Pool/chunk_index"); }

    static int lastError() { return ImgErrorCode::getErrno(); }
    static std::string lastOpt1()
    {
        ImgErrorCode::ErrorInfo info;
        ImgErrorCode::getError(info);
        return info.opt1;
    }

    TestSupport::TempDir tmp_;
    // Must stay declared after tmp_, because members are initialised in declaration order and this
    // one reads tmp_.
    const std::string& repo_ = tmp_.path();
    const std::string target_ = "target1";
};
