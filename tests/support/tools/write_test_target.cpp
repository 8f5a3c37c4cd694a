// write_test_target: writes a small backup target with the test-image writer,
// for tests that are scripts (the object-storage uploader's among them).
//
//   write_test_target REPO ID [--encrypted]
//
// The target REPO/ID holds one version with a share "docs" of a few folders
// and files, its data stored in buckets (compressed, encrypted with the
// writer's default password when asked). Prints the target folder.

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "support/file_util.h"
#include "support/image_description.h"
#include "support/image_writer.h"

using namespace TestSupport;

namespace {

TargetLayout describe(const std::string& id, bool encrypted)
{
    TargetLayout t;
    t.id = id;
    t.name = id;
    t.encrypted = encrypted;
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase + 100);
    v.shares = {ShareLayout::make("docs", {EntryLayout::folder("a"), EntryLayout::folder("a/b"),
                                         EntryLayout::file("a/note.txt", "a note that travels to the cloud\n"),
                                         EntryLayout::file("a/b/random.bin", deterministicBytes(7, 200000)),
                                         EntryLayout::emptyFile("empty")})};
    t.versions = {v};
    DataLayout data;
    data.compression = 1;
    data.bucketSize = 65536;
    t.data = data;
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || (argc == 4 && std::strcmp(argv[3], "--encrypted") != 0) || argc > 4) {
        std::fprintf(stderr, "usage: %s REPO ID [--encrypted]\n", argv[0]);
        return 2;
    }
    try {
        ImageWriter writer(argv[1]);
        const std::string folder = writer.writeTarget(describe(argv[2], argc == 4));
        std::printf("%s\n", folder.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write_test_target: %s\n", e.what());
        return 1;
    }
    return 0;
}
