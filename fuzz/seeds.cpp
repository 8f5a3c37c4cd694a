// fuzz_seeds OUT: writes the first inputs of every fuzz target into OUT/<target>/,
// taken from targets the test-image writer makes (plain and encrypted, every
// record version of the indexes and buckets, compressed and not) and from a
// few hand-made texts. The same bytes on every run.

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/pool_writer.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

struct Variant {
    std::string name;
    TargetLayout target;
};

std::vector<EntryLayout> entries()
{
    std::vector<EntryLayout> out = {
        EntryLayout::file("notes.txt", "meeting at noon\n"),
        EntryLayout::folder("docs"),
        EntryLayout::file("docs/report.ods", deterministicBytes(7, 5000)),
        EntryLayout::file("docs/repeat.txt", std::string(3000, 'r') + deterministicBytes(8, 300)),
        EntryLayout::emptyFile("docs/empty"),
        EntryLayout::symlink("latest", "docs/report.ods"),
    };
    out[2].chunkSizes = {1000, 1500};
    return out;
}

Variant variant(const std::string& name, TargetLayout target, int compression, int bucketVersion, int chunkMajor,
                int chunkMinor, int vfMinor, int fileChunkMajor, int fileChunkCrc)
{
    TargetLayout t = std::move(target);
    if (t.versions.empty()) {
        t.versions.push_back(VersionLayout::make(1, "Complete", kTimeBase + 1));
        t.versions.push_back(VersionLayout::make(2, "Complete", kTimeBase + 2));
    }
    t.versions[0].shares = {ShareLayout::make("share", entries())};
    std::vector<EntryLayout> later = entries();
    later[1].content = "meeting moved\n";
    t.versions[1].shares = {ShareLayout::make("share", later)};
    IndexFilesLayout indexes;
    indexes.chunkIndexMajor = chunkMajor;
    indexes.chunkIndexMinor = chunkMinor;
    indexes.virtualFileMinor = vfMinor;
    t.indexFiles = indexes;
    DataLayout data;
    data.compression = compression;
    data.bucketVersion = bucketVersion;
    data.citeRepeats = chunkMajor == 1;
    data.fileChunkMajor = fileChunkMajor;
    data.fileChunkCrc = fileChunkCrc;
    data.bucketSize = 6000;
    t.data = data;
    t.compressed = compression != 0;
    return {name, t};
}

std::vector<Variant> variants()
{
    TargetLayout keyed = Fuzz::keyedTarget();
    keyed.versions.resize(2);
    return {
        variant("plain-lz4", TargetLayout(), 1, 20, 1, 0, 2, 1, 1),
        variant("keyed-zlib", keyed, 4, 21, 0, 2, 1, 0, 2),
        variant("plain-old", TargetLayout(), 0, 1, 0, 1, 1, 1, 3),
        variant("keyed-lz4hc", keyed, 2, 10, 1, 0, 2, 1, 0),
    };
}

class Seeds {
public:
    explicit Seeds(std::string out) : out_(std::move(out)) {}

    void add(const std::string& kind, const std::string& name, const std::string& bytes)
    {
        makeDirs(out_ + "/" + kind);
        writeFileBytes(out_ + "/" + kind + "/" + name, bytes);
    }
    void addFile(const std::string& kind, const std::string& name, const std::string& path)
    {
        if (pathExists(path)) {
            add(kind, name, readFileBytes(path));
        }
    }

private:
    std::string out_;
};

std::string bucketMode(bool encrypted)
{
    return encrypted ? "\x01" : "\x00";
}

void fromTarget(Seeds& seeds, const std::string& repo, const Variant& v)
{
    ImageWriter writer(repo);
    WrittenData data;
    const std::string folder = writer.writeTarget(v.target, data);
    seeds.addFile("virtual_file_index", v.name, folder + "/Config/virtual_file.index/0.idx");
    seeds.addFile("file_chunk_index", v.name, folder + "/Config/file_chunk1.index/0.idx");
    seeds.addFile("chunk_index", v.name, folder + "/Pool/chunk_index/0.idx");
    for (int32_t id : data.bucketIds) {
        const std::string base = folder + "/" + PoolWriter::bucketRelativePath(id);
        const std::string index = readFileBytes(base + ".index");
        const std::string name = v.name + "-" + std::to_string(id);
        seeds.add("bucket_index", name, index);
        seeds.add("bucket_read", name,
                  Fuzz::joinParts({index, readFileBytes(base + ".bucket"), bucketMode(v.target.encrypted)}));
    }
    seeds.addFile("version_file", v.name + "-target", folder + "/Config/target_ver.json");
    seeds.addFile("version_file", v.name + "-index", folder + "/Config/index_ver.json");
    seeds.addFile("section_config", v.name, folder + "/_Ovre_TaskConfig");
    if (v.target.encrypted) {
        seeds.add("key_file", v.name + "-target",
                  Fuzz::joinParts({readFileBytes(folder + "/Config/encKeys"), readFileBytes(folder + "/Config/public.pem")}));
        const std::string client = repo + "/client-" + v.name;
        makeDirs(client);
        ImageWriter::writeClientKeyFiles(v.target, client);
        seeds.add("key_file", v.name + "-client",
                  Fuzz::joinParts({readFileBytes(client + "/encKeys"), readFileBytes(client + "/public.pem")}));
        seeds.addFile("key_db", v.name, folder + "/Pool/vkey.db");
    }
}

// Buckets the writer's targets do not make: sparse chunks, entry tails, 0.1
// checksums ahead of the bytes, chunks stored other than as their original.
void handMadeBuckets(Seeds& seeds)
{
    BucketLayout old;
    old.id = 2049;
    old.version = BucketVersion::V01;
    old.chunks = {BucketChunk::plain("alpha"), BucketChunk::plain(deterministicBytes(1, 40))};
    BucketLayout tail;
    tail.id = 2049;
    tail.version = BucketVersion::V21;
    tail.entryTail = true;
    tail.compType = 1;
    tail.chunks = {BucketChunk::zeros(32768, 24, 3), BucketChunk::stored_as("stored", "original bytes"),
                   BucketChunk::plain(deterministicBytes(2, 30))};
    int n = 0;
    for (const BucketLayout& layout : {old, tail}) {
        const WrittenBucket b = PoolWriter::buildBucket(layout);
        const std::string name = "hand-" + std::to_string(n++);
        seeds.add("bucket_index", name, b.index.bytes);
        seeds.add("bucket_read", name, Fuzz::joinParts({b.index.bytes, b.data, bucketMode(false)}));
    }
}

void handMadeTexts(Seeds& seeds)
{
    seeds.add("version_file", "strings", "{\"major\":\"0\",\"minor\":\"9\",\"sub_minor\":\"1\"}\nsecond line\n");
    seeds.add("version_file", "wide", "{\"major\":2147483647,\"minor\":-1,\"sub_minor\":4294967296}\n");
    seeds.add("section_config", "many",
              "# comment\n[task_config]\nname=\"t\"\nbackup_folders=[\"/a\",\"/b\"]\n\n[other]\n key = {\"x\":1}\n"
              "[broken\nnoequals\n[task_config]\nip=\"10.0.0.1\"\n");
    const TargetKeys& keys = Fuzz::keyedTargetKeys();
    const std::vector<std::string> names = {"a", "report.ods", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", std::string(1000, 'n'),
                                            std::string(15, 'x'), std::string(16, 'y')};
    int n = 0;
    for (const std::string& name : names) {
        seeds.add("encrypted_name", "name-" + std::to_string(n++), KeyWriter::encryptName(keys, name));
    }
    seeds.add("encrypted_name", "path", KeyWriter::encryptPath(keys, "docs/2024/report.ods"));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: fuzz_seeds OUT\n");
        return 2;
    }
    Fuzz::quietLogs();
    Seeds seeds(argv[1]);
    TempDir tmp;
    for (const Variant& v : variants()) {
        fromTarget(seeds, tmp.path() + "/" + v.name, v);
    }
    handMadeBuckets(seeds);
    handMadeTexts(seeds);
    return 0;
}
