// fuzz_seeds OUT: writes the first inputs of every fuzz target into OUT/<target>/,
// taken from targets the test-image writer makes (plain and encrypted, every
// record version of the indexes and buckets, compressed and not) and from a
// few hand-made texts. The same bytes on every run.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support/data_writer.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/pool_writer.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

// One source of seeds: `name` prefixes the name of every seed file taken from it, and `target` is
// the layout the image writer writes for it.
struct Variant {
    std::string name;
    TargetLayout target;
};

Variant variant(const std::string& name, TargetLayout base, const Fuzz::StoredFormat& format)
{
    // The result is the two-version sample share, stored in `format`, on top of the versions and
    // keys of `base`.
    return {name, Fuzz::sampleTarget(std::move(base), format)};
}

std::vector<Variant> variants()
{
    // Only the first two of the keyed target's versions stay, and the sample target is built on
    // top of them.
    TargetLayout keyed = Fuzz::keyedTarget();
    keyed.versions.resize(2);
    // compression, bucket version, chunk index major and minor, virtual-file
    // minor, file-chunk major, file-chunk CRC flags
    return {
        variant("plain-lz4", TargetLayout(), {1, 20, 1, 0, 2, 1, 1}),
        variant("keyed-zlib", keyed, {4, 21, 0, 2, 1, 0, 2}),
        variant("plain-old", TargetLayout(), {0, 1, 0, 1, 1, 1, 3}),
        variant("keyed-lz4hc", keyed, {2, 10, 1, 0, 2, 1, 0}),
    };
}

// Writes each seed to out_/kind/name, where kind is the folder of one fuzz target. A second seed
// with the same kind and name replaces the first.
class Seeds {
public:
    explicit Seeds(std::string out) : out_(std::move(out)) {}

    void add(const std::string& kind, const std::string& name, const std::string& bytes)
    {
        // The folder is made on every add, so a kind needs no setup before its first seed.
        makeDirs(out_ + "/" + kind);
        writeFileBytes(out_ + "/" + kind + "/" + name, bytes);
    }
    void addFile(const std::string& kind, const std::string& name, const std::string& path)
    {
        // A file the writer did not make for this variant is skipped silently, so that variant
        // gives no seed of this kind.
        if (pathExists(path)) {
            add(kind, name, readFileBytes(path));
        }
    }
    // The database as written and rewritten with the smallest pages: the same
    // rows in an eighth of the bytes, which the fuzzer mutates and writes
    // faster.
    void addDatabase(const std::string& kind, const std::string& name, const std::string& path)
    {
        if (!pathExists(path)) {
            return;
        }
        add(kind, name, readFileBytes(path));
        add(kind, name + "-small", smallPages(path));
    }

    // The database after the damaging SQL `edit`, with the smallest pages.
    void addEdited(const std::string& kind, const std::string& name, const std::string& path, const std::string& edit)
    {
        if (pathExists(path)) {
            add(kind, name, smallPages(path, edit));
        }
    }

    static std::string smallPages(const std::string& path, const std::string& edit = std::string())
    {
        const std::string copy = path + ".small";
        writeFileBytes(copy, readFileBytes(path));
        sqlite3* db = nullptr;
        // Any failure to open or rewrite ends the whole program with status 1, rather than leaving
        // a seed set with some databases missing.
        if (sqlite3_open(copy.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, (edit + "PRAGMA page_size=512; VACUUM;").c_str(), nullptr, nullptr, nullptr) !=
                SQLITE_OK) {
            // sqlite3_open can leave db null when it cannot allocate a handle, and then there is
            // no handle to ask for a message.
            fprintf(stderr, "cannot rewrite %s: %s\n", path.c_str(), db ? sqlite3_errmsg(db) : "no memory");
            exit(1);
        }
        sqlite3_close(db);
        const std::string bytes = readFileBytes(copy);
        // The copy is removed once its bytes are read, so the next call for the same database
        // starts from the original again.
        unlink(copy.c_str());
        return bytes;
    }

private:
    std::string out_;
};

std::string bucketMode(bool encrypted)
{
    // This is the third part of a bucket_read input, chosen by whether the target stores its
    // buckets encrypted.
    return encrypted ? "\x01" : "\x00";
}

// The pool file of the entry stored whole and the map database beside it.
void fromFilePool(Seeds& seeds, const std::string& pool, const std::string& name)
{
    const std::string map = pool + "/file_pool_map.db";
    // Without the map database there are no seeds here, because every seed pairs a pool file with
    // that map.
    if (!pathExists(map)) {
        return;
    }
    int n = 0;
    for (const std::string& file : listTree(pool)) {
        // Checking the size first keeps compare inside the name, and it also skips a name that is
        // exactly ".file". Seeds are numbered from 0 in the order listTree returns the files.
        if (file.size() > 5 && file.compare(file.size() - 5, 5, ".file") == 0) {
            seeds.add("file_pool", name + "-" + std::to_string(n++),
                      Fuzz::joinParts({readFileBytes(pool + "/" + file), Seeds::smallPages(map)}));
        }
    }
}

// Writes the variant's target into `repo`, then reads its files back as seeds for every kind that
// reads them.
void fromTarget(Seeds& seeds, const std::string& repo, const Variant& v)
{
    ImageWriter writer(repo);
    WrittenData data;
    const std::string folder = writer.writeTarget(v.target, data);
    seeds.addFile("virtual_file_index", v.name, folder + "/Config/virtual_file.index/0.idx");
    seeds.addFile("file_chunk_index", v.name, folder + "/Config/file_chunk1.index/0.idx");
    seeds.addFile("chunk_index", v.name, folder + "/Pool/chunk_index/0.idx");
    // Each bucket the writer made gives two seeds: its index alone, and index, data and mode
    // joined for bucket_read.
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
    for (const char* kind : {"file_list_browse", "file_list_restore"}) {
        // There is one list database for each of the sample's two versions, and both list kinds
        // get each one.
        for (int id : {1, 2}) {
            seeds.addDatabase(kind, v.name + "-" + std::to_string(id),
                              folder + "/Config/@Share/share/" + std::to_string(id) + ".db");
        }
    }
    // Rows damaged as a hostile edit leaves them; row 3 is docs/report.ods.
    const std::vector<std::pair<std::string, std::string>> listEdits = {
        {"name-id", "UPDATE version_list SET name_id_v2 = -1 WHERE rowid = 3;"},
        {"name", "UPDATE version_list SET file_name = 4294967295 WHERE rowid = 3;"},
        {"pool-id", "UPDATE version_list SET off_virtual_file = -9 WHERE rowid = 3;"},
        {"fs-id", "UPDATE version_list SET fs_id = 4611686018427387904 WHERE rowid = 3;"},
        {"copies", "INSERT INTO version_list SELECT * FROM version_list;"},
        {"one-copy", "INSERT INTO version_list SELECT * FROM version_list WHERE rowid = 3;"},
        {"folder-id", "UPDATE version_list SET pname_id_v2 = x'00' WHERE rowid = 3;"},
        {"folder-loop", "UPDATE version_list SET pname_id_v2 = name_id_v2 WHERE rowid = 2;"},
        {"mode", "UPDATE version_list SET mode = -1 WHERE rowid = 3;"},
    };
    // The edits apply only to version 1's database. Each edit gives one seed per list kind, named
    // for example plain-lz4-1-copies.
    for (const char* kind : {"file_list_browse", "file_list_restore"}) {
        for (const auto& [label, edit] : listEdits) {
            seeds.addEdited(kind, v.name + "-1-" + label, folder + "/Config/@Share/share/1.db", edit);
        }
    }
    seeds.addDatabase("target_info", v.name, folder + "/Config/target_info.db");
    seeds.addDatabase("version_info", v.name, folder + "/Config/version_info.db");
    // Each fragment is spliced into an UPDATE on the row with id 1. For example, "id-negative"
    // gives "UPDATE version_info SET id = -1 WHERE id = 1;".
    const std::vector<std::pair<std::string, std::string>> versionEdits = {
        {"status-text", "status = 'garbage'"},
        {"status-null", "status = NULL"},
        {"id-wide", "id = 4294967297"},
        {"id-negative", "id = -1"},
    };
    for (const auto& [label, edit] : versionEdits) {
        seeds.addEdited("version_info", v.name + "-" + label, folder + "/Config/version_info.db",
                        "UPDATE version_info SET " + edit + " WHERE id = 1;");
    }
    // Two parts make this seed: the task database with small pages, then the task config. Unlike
    // addFile, nothing here checks that the files exist, and smallPages exits if the database
    // cannot be opened.
    seeds.add("backup_info", v.name,
              Fuzz::joinParts(
                  {Seeds::smallPages(folder + "/ovrebkpinfo.db"), readFileBytes(folder + "/_Ovre_TaskConfig")}));
    fromFilePool(seeds, folder + "/Pool/file_pool", v.name);
    for (const char* json : {"target_ver.json", "index_ver.json"}) {
        seeds.addFile("json_convert", v.name + "-" + json, folder + "/Config/" + json);
    }
    // The record file under each record length it is opened with: the
    // selector byte, then the index.
    const std::vector<std::pair<std::string, std::string>> indexes = {{"vf", "/Config/virtual_file.index/0.idx"},
                                                                      {"fc", "/Config/file_chunk1.index/0.idx"},
                                                                      {"ci", "/Pool/chunk_index/0.idx"}};
    // For each index the target has, a record_file seed is written for every selector whose record
    // length equals the one the header declares. All matching selectors write the same name, so
    // the last one that matches is the one kept.
    for (const auto& [label, relative] : indexes) {
        if (!pathExists(folder + relative)) {
            continue;
        }
        const std::string index = readFileBytes(folder + relative);
        for (int selector = 0; selector < Fuzz::kRecordLengthCount; ++selector) {
            if (Fuzz::recordLength(selector) == Fuzz::headerRecordLength(index)) {
                // The selector byte comes first and the index follows it, which is the input
                // layout record_file_fuzz reads.
                seeds.add("record_file", v.name + "-" + label, std::string(1, static_cast<char>(selector)) + index);
            }
        }
    }
    // Key seeds only make sense for encrypted variants. The client copy of the key files is
    // written to its own folder beside the target, so both copies can become key_file seeds.
    if (v.target.encrypted) {
        seeds.add("key_file", v.name + "-target",
                  Fuzz::joinParts(
                      {readFileBytes(folder + "/Config/encKeys"), readFileBytes(folder + "/Config/public.pem")}));
        const std::string client = repo + "/client-" + v.name;
        makeDirs(client);
        ImageWriter::writeClientKeyFiles(v.target, client);
        seeds.add("key_file", v.name + "-client",
                  Fuzz::joinParts({readFileBytes(client + "/encKeys"), readFileBytes(client + "/public.pem")}));
        seeds.addFile("key_db", v.name, folder + "/Pool/vkey.db");
        // The last row's checksum ends the file: cut short or flipped.
        const std::string keys = readFileBytes(folder + "/Pool/vkey.db");
        // Dropping the last byte and inverting the last byte both damage the final row's checksum,
        // which ends the file.
        seeds.add("key_db", v.name + "-last-cut", keys.substr(0, keys.size() - 1));
        std::string flipped = keys;
        flipped.back() = static_cast<char>(flipped.back() ^ 0xFF);
        seeds.add("key_db", v.name + "-last-flipped", flipped);
    }
}

// Buckets the writer's targets do not make: sparse chunks, entry tails, 0.1
// checksums ahead of the bytes, chunks stored other than as their original.
void handMadeBuckets(Seeds& seeds)
{
    // Both layouts use id 2049 and are built into bytes in memory rather than written into a
    // target. They become hand-0 and hand-1 in the order listed.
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
    // Version files with numbers written as strings, extra lines after the object, and integers at
    // and past the 32-bit limits.
    seeds.add("version_file", "strings", "{\"major\":\"0\",\"minor\":\"9\",\"sub_minor\":\"1\"}\nsecond line\n");
    seeds.add("version_file", "wide", "{\"major\":2147483647,\"minor\":-1,\"sub_minor\":4294967296}\n");
    seeds.add("section_config", "many",
              "# comment\n[task_config]\nname=\"t\"\nbackup_folders=[\"/a\",\"/b\"]\n\n[other]\n key = {\"x\":1}\n"
              "[broken\nnoequals\n[task_config]\nip=\"10.0.0.1\"\n");
    const TargetKeys& keys = Fuzz::keyedTargetKeys();
    // The names cover one byte, a plain file name, multi-byte UTF-8, a thousand bytes, and lengths
    // of 15 and 16.
    const std::vector<std::string> names = {"a",
                                            "report.ods",
                                            "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC",
                                            std::string(1000, 'n'),
                                            std::string(15, 'x'),
                                            std::string(16, 'y')};
    int n = 0;
    for (const std::string& name : names) {
        seeds.add("encrypted_name", "name-" + std::to_string(n++), KeyWriter::encryptName(keys, name));
    }
    seeds.add("encrypted_name", "path", KeyWriter::encryptPath(keys, "docs/2024/report.ods"));

    const std::vector<std::string> jsons = {
        "{\"major\":\"0\",\"minor\":9,\"pad\":\" 12 \",\"big\":\"99999999999999999999\",\"neg\":-1,"
        "\"f\":1.5e300,\"t\":true,\"z\":null,\"arr\":[1,\"2\",[3],{\"k\":\"v\"}],\"hex\":\"0x1f\","
        "\"u\":18446744073709551615,\"e\":\"\"}",
        "[-2147483649,4294967296,\"-0\",\"1e3\",1e-400,\"nan\",\"inf\",false,-9223372036854775808,1e19]",
        "\"a text\"",
        "/* a comment */ {\"a\": // another\n 1}",
    };
    // Chunks as buckets store them: method, original length, stored bytes.
    n = 0;
    // Five methods times three originals make fifteen seeds, chunk-0 to chunk-14. Each one is the
    // method byte, then the original length in four big-endian bytes, then the stored bytes.
    for (int method = 0; method <= 4; ++method) {
        for (const std::string& original : {std::string("meeting at noon\n"), deterministicBytes(11, 3000),
                                            std::string(5000, 'z') + deterministicBytes(12, 100)}) {
            const uint32_t length = static_cast<uint32_t>(original.size());
            std::string prefix(1, static_cast<char>(method));
            // The shift binds before the mask. For "meeting at noon\n", which is 16 bytes, the
            // four length bytes come out as 0, 0, 0, 0x10.
            for (int shift : {24, 16, 8, 0}) {
                prefix += static_cast<char>(length >> shift & 0xFF);
            }
            seeds.add("decompress", "chunk-" + std::to_string(n++), prefix + DataWriter::compress(method, original));
        }
    }
    // The counter restarts here, so json_convert hand seeds are numbered from hand-0 and do not
    // follow on from the chunk numbering.
    n = 0;
    for (const std::string& json : jsons) {
        seeds.add("json_convert", "hand-" + std::to_string(n++), json);
    }
    // These are texts for the base64 path reader: valid padding, padding in the wrong places,
    // URL-safe characters, an empty text, and real encrypted names and paths. The last one has a
    // plain segment appended to it.
    const std::vector<std::string> texts = {"aGVsbG8=",
                                            "YQ==",
                                            "____",
                                            "a_b+/w",
                                            "",
                                            "=abc",
                                            KeyWriter::encryptPath(keys, "docs/2024/report.ods"),
                                            KeyWriter::encryptName(keys, "report.ods"),
                                            KeyWriter::encryptPath(keys, "a/../b") + "/" + "x"};
    n = 0;
    for (const std::string& text : texts) {
        seeds.add("base64_path", "text-" + std::to_string(n++), text);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Exactly one argument is required; any other count prints the usage and exits with status 2.
    if (argc != 2) {
        fprintf(stderr, "usage: fuzz_seeds OUT\n");
        return 2;
    }
    Fuzz::quietLogs();
    Seeds seeds(argv[1]);
    TempDir tmp;
    for (const Variant& v : variants()) {
        // Each variant writes into its own folder below the temporary folder, so the four targets
        // never share a repository.
        fromTarget(seeds, tmp.path() + "/" + v.name, v);
    }
    handMadeBuckets(seeds);
    handMadeTexts(seeds);
    return 0;
}
