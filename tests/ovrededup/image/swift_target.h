#pragma once
// A writer-made target put into the test Swift by the test uploader for the
// fetcher's real-Swift cases, and removed from the store again at the end.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/image_writer.h"
#include "support/temp_dir.h"
#include "transfer/swift_settings.h"

namespace RelinkTest {

using TransferTest::runWithStore;

class StoredTarget {
public:
    // The layout's id and name become `id`; every file goes up under `committed`.
    StoredTarget(const std::string& id, TestSupport::TargetLayout layout, int committed,
                 const std::string& uploaderArgs)
        : id_(id), committed_(committed)
    {
        layout.id = id_;
        layout.name = id_;
        TestSupport::resolveVersions(layout);
        folder_ = TestSupport::ImageWriter(dir_.path()).writeTarget(layout, written_);
        ok_ = runWithStore(std::string(OVRE_TEST_PYTHON) + " " + OVRE_SWIFT_UPLOAD + " --seq " +
                           std::to_string(committed) + " --target-id " + id_ + " " + uploaderArgs + " " + folder_ +
                           " > /dev/null") == 0;
    }
    ~StoredTarget() { TransferTest::removeTargetFromStore(OVRE_TEST_PYTHON, id_); }
    StoredTarget(const StoredTarget&) = delete;
    StoredTarget& operator=(const StoredTarget&) = delete;

    bool ok() const { return ok_; }
    const std::string& id() const { return id_; }
    // The target as the writer left it on disk.
    const std::string& folder() const { return folder_; }
    const TestSupport::WrittenData& written() const { return written_; }
    // The store keeps listing the target's file `rel` and answers 404 for it.
    bool loseData(const std::string& rel) const
    {
        return runWithStore(std::string(OVRE_TEST_PYTHON) + " " + OVRE_SWIFT_LOSE_DATA + " '" + id_ + "/" + rel +
                            "." + std::to_string(committed_) + "'") == 0;
    }

private:
    TestSupport::TempDir dir_;
    std::string id_;
    int committed_ = 0;
    std::string folder_;
    TestSupport::WrittenData written_;
    bool ok_ = false;
};

}  // namespace RelinkTest
