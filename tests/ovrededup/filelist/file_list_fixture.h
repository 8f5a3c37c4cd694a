/*
 * Builds a target holding one version, numbered kVersion, whose shares are the ones a test
 * describes. ImageWriter writes it into a scratch folder, and a share's version-list database can
 * then be opened for reading. A test builds an Image from targetOf(...) and then calls open with
 * an ImgVersionListDb and a share name.
 */
#pragma once
// A writer-made target with one version whose shares hold the entries a test
// describes, and the handles to read them back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/filelist/img_name_id.h"
#include "ovrededup/filelist/img_version_list_db.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

namespace FileListTest {

const int kVersion = 4;

// The version id is always kVersion, so Image::listPath and Image::open find the lists written
// here.
inline TestSupport::TargetLayout targetOf(std::vector<TestSupport::ShareLayout> shares, bool encrypted = false)
{
    TestSupport::TargetLayout t;
    t.encrypted = encrypted;
    TestSupport::VersionLayout v;
    v.id = kVersion;
    v.shares = std::move(shares);
    t.versions = {v};
    return t;
}

// Uses a fresh cache for each call; the return code of getNameId is not checked.
inline ImgNameId idOf(const std::string& path)
{
    ParentIdCache cache;
    ImgNameId id;
    getNameId(path.c_str(), id, cache);
    return id;
}

// One written target in a scratch folder.
class Image {
public:
    // dir_ is declared before writer_, so it already exists when writer_ is built from
    // dir_.path(); the error record is cleared so tests see only errors from their own calls.
    explicit Image(TestSupport::TargetLayout target) : target_(std::move(target)), writer_(dir_.path() + "/repo")
    {
        writer_.writeTarget(target_);
        ImgErrorCode::clearError();
    }

    const std::string& repo() const { return writer_.repoPath(); }
    const std::string& targetId() const { return target_.id; }
    const TestSupport::TargetLayout& target() const { return target_; }
    std::string listPath(const std::string& share) const { return writer_.fileListPath(target_, share, kVersion); }
    TestSupport::ImageWriter& writer() { return writer_; }

    // Returns openRead's result for the share's list at version kVersion.
    int open(ImgVersionListDb& db, const std::string& share) const
    {
        return db.openRead(repo(), targetId(), ImgGuard::VersionList(share, kVersion), SeqIdQueryFunc());
    }

private:
    TestSupport::TempDir dir_;
    TestSupport::TargetLayout target_;
    TestSupport::ImageWriter writer_;
};

}  // namespace FileListTest
