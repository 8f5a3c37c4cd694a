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

// Runs a command with the test Swift's settings in its environment.
inline int runWithStore(const std::string& command)
{
    std::string env;
    for (const auto& kv : TransferTest::swiftSettings()) {
        env += kv.first + "='" + kv.second + "' ";
    }
    return std::system(("env " + env + command).c_str());
}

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
    // Through requests, which does not raise: an object that is listed but
    // whose data is gone answers 404, and the rest must still go.
    ~StoredTarget()
    {
        runWithStore(std::string(OVRE_TEST_PYTHON) +
                     " -c \"from swiftclient import client as c; import os, requests; "
                     "from urllib.parse import quote; "
                     "k = c.Connection(authurl=os.environ['ST_AUTH'], user=os.environ['ST_USER'], "
                     "key=os.environ['ST_KEY']); u, t = k.get_auth(); "
                     "[requests.delete(u + '/_BACKUP_CONTAINER/' + quote(o['name']), "
                     "headers={'X-Auth-Token': t}) for o in "
                     "k.get_container('_BACKUP_CONTAINER', prefix='" +
                     id_ + "/', full_listing=True)[1]]\"");
    }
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
