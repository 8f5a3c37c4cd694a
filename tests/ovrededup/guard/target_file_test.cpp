/*
 * Checks the guard file-naming layer: how a FileKey turns into text and back, how keys are
 * ordered, and which relative and absolute path each file class builds. The path tests cover the
 * plain and dup forms, and keys that must yield no path at all. They also check redirection
 * through a temp base or temp file, and how newIndexFile copies an index object. Each test builds
 * its own objects and uses no repository on disk, so the expected strings follow only from the
 * key, the flags and the repo and target names passed in.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ovrededup/guard/target_file.h"

using namespace ImgGuard;

// The text form is "<type|idx|name>" with the name written raw, so a name holding "|", ">" or "<"
// must still round-trip. That means fromString has to take the first two bars as separators and
// drop only the final ">". The idx 2147483648 is one past the largest 32-bit int, so the idx must
// survive at 64 bits both ways.
TEST(GuardFileKey, TextFormRoundTrips)
{
    const struct {
        FileKey key;
        std::string text;
    } cases[] = {
        {FileKey(FILE_TYPE_VIRTUAL_FILE, "", WHOLE_INDEX), "<3|-777|>"},
        {FileKey(FILE_TYPE_FILE_CHUNK, "5", 12), "<4|12|5>"},
        {FileKey(FILE_TYPE_TARGET_FILE, "Config/a|b>c<", -1), "<1|-1|Config/a|b>c<>"},
        {FileKey(FILE_TYPE_VERSION_LIST, "photo", 2147483648LL), "<2|2147483648|photo>"},
        {FileKey(FILE_TYPE_BUCKET_FILE, "", 0), "<7|0|>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.key.toString(), c.text);
        FileKey back;
        ASSERT_TRUE(back.fromString(c.text));
        EXPECT_EQ(back, c.key);
    }
}

TEST(GuardFileKey, MalformedTextsAreRefusedAndLeaveTheKey)
{
    // The list covers a missing name field, a missing opening or closing bracket, an empty body,
    // an empty string and a body with no bars. Each key starts as <POOL|9|keep>, so the equality
    // check proves a refused parse writes nothing.
    for (const char* text : {"<1|-1>", "1|-1|x", "<1|-1|x", "1|-1|x>", "<>", "<", "", "<1-1x>"}) {
        SCOPED_TRACE(text);
        FileKey key(FILE_TYPE_POOL_FILE, "keep", 9);
        EXPECT_FALSE(key.fromString(text));
        EXPECT_EQ(key, FileKey(FILE_TYPE_POOL_FILE, "keep", 9));
    }
}

// Name bytes only break ties. That is why "b" with idx -1 and idx 5 come before "a" with idx 6,
// and a shorter prefix ("a") comes before "ab".
TEST(GuardFileKey, OrderIsTypeThenIdxThenNameBytes)
{
    // Each key comes before the next.
    const std::vector<FileKey> ordered = {
        FileKey(FILE_TYPE_TARGET_FILE, "zzz", 100),
        FileKey(FILE_TYPE_VERSION_LIST, "b", -1),
        FileKey(FILE_TYPE_VERSION_LIST, "b", 5),
        FileKey(FILE_TYPE_VERSION_LIST, "a", 6),
        FileKey(FILE_TYPE_VERSION_LIST, "ab", 6),
        FileKey(FILE_TYPE_VERSION_LIST, "b", 6),
        FileKey(FILE_TYPE_VERSION_LIST, "b\x7f", 6),
        FileKey(FILE_TYPE_VERSION_LIST, "b\xc3\xa9", 6),  // bytes above 0x7f sort as unsigned
        FileKey(FILE_TYPE_VERSION_LOG, "", -5),
    };
    for (size_t i = 0; i < ordered.size(); ++i) {
        for (size_t j = 0; j < ordered.size(); ++j) {
            SCOPED_TRACE(ordered[i].toString() + " vs " + ordered[j].toString());
            EXPECT_EQ(ordered[i] < ordered[j], i < j);
        }
    }
    // The set is filled from the reversed list, so its iteration order matches only if operator<
    // alone puts the keys back in order.
    std::set<FileKey> keys(ordered.rbegin(), ordered.rend());
    EXPECT_EQ(std::vector<FileKey>(keys.begin(), keys.end()), ordered);
}

namespace {

struct PathCase {
    const char* what;
    std::shared_ptr<TargetFile> file;
    std::string path;     // plain
    std::string dupPath;  // with the dup flag
};

// The helper returns every subclass as a shared_ptr to TargetFile, so one table can hold them all
// and call getPath and setDup through the base. The arguments are taken by value and passed on to
// the constructor.
template <typename T, typename... Args>
std::shared_ptr<TargetFile> make(Args... args)
{
    return std::make_shared<T>(args...);
}

}  // namespace

// For each kind the path from the object and the path from its key alone must agree. setDup(true)
// is expected to succeed even where there is no path, and then the path stays empty. Worked bucket
// example: 2053 = 1·2048 + 5 gives Pool/0/1/5.index, and (3<<21)+(4<<11)+6 gives Pool/3/4/6.index.
// A version log's dup path gets no suffix.
TEST(GuardTargetFile, PathPerKindPlainAndDup)
{
    const std::vector<PathCase> cases = {
        {"target file", make<TargetFile>(std::string("Config/target_info.db")), "Config/target_info.db",
         "Config/target_info.db_dup"},
        {"version list", make<VersionList>(std::string("photo"), 3), "Config/@Share/photo/3.db",
         "Config/@Share/photo/3.db_dup"},
        {"version list without share", make<VersionList>(std::string(), 3), "", ""},
        {"version list without version", make<VersionList>(std::string("photo"), -1), "", ""},
        {"version list leaving its folder", make<VersionList>(std::string(".."), 3), "", ""},
        {"empty version list", make<VersionList>(), "", ""},
        {"virtual file whole", make<VirtualFile>(WHOLE_INDEX), "Config/virtual_file.index",
         "Config/virtual_file.index_dup"},
        {"virtual file part 0", make<VirtualFile>(0LL), "Config/virtual_file.index/0.idx",
         "Config/virtual_file.index/0.idx_dup"},
        {"virtual file part 4096", make<VirtualFile>(4096LL), "Config/virtual_file.index/1/4096.idx",
         "Config/virtual_file.index/1/4096.idx_dup"},
        {"virtual file negative", make<VirtualFile>(-5LL), "", ""},
        {"virtual file -1", make<VirtualFile>(-1LL), "", ""},
        {"file chunk whole", make<FileChunk>(5, WHOLE_INDEX), "Config/file_chunk5.index",
         "Config/file_chunk5.index_dup"},
        {"file chunk part", make<FileChunk>(2, 12LL), "Config/file_chunk2.index/12.idx",
         "Config/file_chunk2.index/12.idx_dup"},
        {"chunk index whole", make<ChunkIndex>(WHOLE_INDEX), "Pool/chunk_index", "Pool/chunk_index_dup"},
        {"chunk index part", make<ChunkIndex>(4194304LL), "Pool/chunk_index/1/0/4194304.idx",
         "Pool/chunk_index/1/0/4194304.idx_dup"},
        {"bucket index", make<BucketIndex>(2048LL + 5), "Pool/0/1/5.index", "Pool/0/1/5.index_dup"},
        {"bucket index high", make<BucketIndex>((3LL << 21) + (4LL << 11) + 6), "Pool/3/4/6.index",
         "Pool/3/4/6.index_dup"},
        {"bucket index negative", make<BucketIndex>(-1LL), "", ""},
        {"bucket index beyond int", make<BucketIndex>(1LL << 40), "", ""},
        {"bucket file", make<BucketFile>(7LL), "Pool/0/0/7.bucket", "Pool/0/0/7.bucket_dup"},
        {"pool file", make<PoolFile>(5000LL), "Pool/file_pool/1/5000.file", "Pool/file_pool/1/5000.file_dup"},
        {"pool file negative", make<PoolFile>(-2LL), "", ""},
        {"version log", make<VersionLogFile>(7LL), "Versionlog/log_7.zip", "Versionlog/log_7.zip"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.file->getPath(), c.path);
        EXPECT_EQ(TargetFile::getPathByKey(c.file->getKey()), c.path);
        EXPECT_TRUE(c.file->setDup(true));
        EXPECT_TRUE(c.file->isDup());
        EXPECT_EQ(c.file->getPath(), c.dupPath);
        EXPECT_FALSE(c.file->isTemp());
        EXPECT_EQ(c.file->getAbsTempPath(), "");
        // The absolute path is the dup path under "/repo/t1/", except that an empty relative path
        // stays empty instead of turning into the bare target folder.
        const std::string abs = c.dupPath.empty() ? "" : "/repo/t1/" + c.dupPath;
        EXPECT_EQ(c.file->getAbsPath("/repo", "t1"), abs);
    }
}

// A FileChunk stores its proc id as the key's name in decimal text, with -777 as the idx. setId on
// a BucketFile replaces the idx it was built with.
TEST(GuardTargetFile, KeysOfEachClass)
{
    EXPECT_EQ(TargetFile(std::string("a/b")).getKey(), FileKey(FILE_TYPE_TARGET_FILE, "a/b", -1));
    EXPECT_EQ(VersionList().getKey(), FileKey(FILE_TYPE_VERSION_LIST, "", -1));
    EXPECT_EQ(VersionList("s", 4).getKey(), FileKey(FILE_TYPE_VERSION_LIST, "s", 4));
    EXPECT_EQ(VirtualFile(3).getKey(), FileKey(FILE_TYPE_VIRTUAL_FILE, "", 3));
    EXPECT_EQ(FileChunk(6, -777).getKey(), FileKey(FILE_TYPE_FILE_CHUNK, "6", -777));
    EXPECT_EQ(FileChunk(6, 1).getProcId(), 6);
    EXPECT_EQ(ChunkIndex(1).getKey(), FileKey(FILE_TYPE_CHUNK_INDEX, "", 1));
    EXPECT_EQ(BucketIndex(9).getKey(), FileKey(FILE_TYPE_BUCKET_INDEX, "", 9));
    BucketFile bucket(9);
    bucket.setId(10);
    EXPECT_EQ(bucket.getKey(), FileKey(FILE_TYPE_BUCKET_FILE, "", 10));
    EXPECT_EQ(PoolFile(11).getKey(), FileKey(FILE_TYPE_POOL_FILE, "", 11));
    EXPECT_EQ(VersionLogFile(12).getKey(), FileKey(FILE_TYPE_VERSION_LOG, "", 12));
    // After setIndex(8) a whole ChunkIndex turns into a part file. Its path then uses the part
    // form with no numbered subfolder for idx 8.
    ChunkIndex index(1);
    EXPECT_TRUE(index.setIndex(8));
    EXPECT_EQ(index.getIndex(), 8);
    EXPECT_EQ(index.getPath(), "Pool/chunk_index/8.idx");
}

// FILE_TYPE_OTHER, FILE_TYPE_NONE, the unlisted type value 11 and a target file with an empty name
// all have no path. The relative, static absolute and member absolute forms must all return "".
TEST(GuardTargetFile, KeysWithoutAPath)
{
    for (const FileKey& key : {FileKey(FILE_TYPE_OTHER, "x", 1), FileKey(FILE_TYPE_NONE, "x", 1),
                               FileKey(static_cast<FileType>(11), "x", 1), FileKey(FILE_TYPE_TARGET_FILE, "", -1)}) {
        SCOPED_TRACE(key.toString());
        EXPECT_EQ(TargetFile::getPathByKey(key), "");
        EXPECT_EQ(TargetFile::getAbsPathByKey("/repo", "t1", key), "");
        EXPECT_EQ(TargetFile(key).getAbsPath("/repo", "t1"), "");
    }
    EXPECT_EQ(TargetFile::getAbsPathByKey("/repo", "t1", FileKey(FILE_TYPE_VERSION_LIST, "music", 2)),
              "/repo/t1/Config/@Share/music/2.db");
    // A pair that names no target folder gives no path at all, never the relative one.
    for (const char* target : {"", "..", "a/b"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(TargetFile::getAbsPathByKey("/repo", target, FileKey(FILE_TYPE_BUCKET_FILE, "", 1)), "");
        EXPECT_EQ(BucketFile(1).getAbsPath("/repo", target), "");
    }
}

// A plain TargetFile built from a bucket key builds the bucket path, but dup and temp have no
// effect on it. Only an explicit temp file replaces the path, and then it is used as it stands.
TEST(GuardTargetFile, AKeyOfAnotherKindIgnoresDupAndTemp)
{
    TargetFile file(FileKey(FILE_TYPE_BUCKET_FILE, "", 7));
    file.setDup(true);
    file.setTemp(true);
    EXPECT_EQ(file.getPath(), "Pool/0/0/7.bucket");
    EXPECT_EQ(file.getAbsTempPath(), "Pool/0/0/7.bucket");
    file.setTempFile("/tmp/x.bucket");
    EXPECT_EQ(file.getPath(), "/tmp/x.bucket");
}

// setTempBase on a bucket index replaces the repository and the Pool folder, so getPath drops the
// "Pool/" prefix while dup still appends "_dup".
TEST(GuardTargetFile, Redirections)
{
    // A temp base stands in for the Pool folder of bucket files.
    BucketIndex index(5);
    index.setTempBase("/iso");
    EXPECT_TRUE(index.isTemp());
    EXPECT_EQ(index.getPath(), "0/0/5.index");
    EXPECT_EQ(index.getAbsPath("/repo", "t1"), "/iso/0/0/5.index");
    EXPECT_EQ(index.getAbsTempPath(), "/iso/0/0/5.index");
    index.setDup(true);
    EXPECT_EQ(index.getPath(), "0/0/5.index_dup");

    BucketFile data(5);
    // Going by the expected paths, the first setAttr argument acts as the temp base and the second
    // as the temp file. With an empty temp file, the base alone redirects the bucket data file the
    // same way.
    data.setAttr("/iso", "", false, false);
    EXPECT_EQ(data.getAbsPath("/repo", "t1"), "/iso/0/0/5.bucket");

    // For other kinds the temp base stands in for the target folder.
    VirtualFile vf(WHOLE_INDEX);
    vf.setTempBase("/other");
    EXPECT_EQ(vf.getAbsPath("/repo", "t1"), "/other/Config/virtual_file.index");

    // An index's temp file names the redirected index; the part still applies, dup does not.
    ChunkIndex ci(3);
    // For a chunk index the temp file stands in for the index folder. The part "3.idx" is still
    // appended under it even though dup is set, WHOLE_INDEX gives the folder itself, and a
    // negative part gives "".
    EXPECT_TRUE(ci.setAttr("", "/tmp/ci", false, true));
    EXPECT_EQ(ci.getPath(), "/tmp/ci/3.idx");
    EXPECT_EQ(ci.getAbsTempPath(), "/tmp/ci/3.idx");
    ci.setIndex(WHOLE_INDEX);
    EXPECT_EQ(ci.getPath(), "/tmp/ci");
    ci.setIndex(-3);
    EXPECT_EQ(ci.getPath(), "");

    // Other kinds take the temp file as it is.
    PoolFile pf(1);
    pf.setTempFile("/tmp/pool.file");
    pf.setDup(true);
    EXPECT_EQ(pf.getPath(), "/tmp/pool.file");

    // The temp flag alone: the relative path.
    VersionList vl("photo", 2);
    vl.setTemp(true);
    EXPECT_TRUE(vl.isTemp());
    // With only the temp flag set and no base or file, the "absolute" temp path is just the
    // relative path.
    EXPECT_EQ(vl.getAbsTempPath(), "Config/@Share/photo/2.db");

    // init drops the redirection and the flags.
    vl.setAttr("/b", "/f", true, true);
    // Re-initialising with a new share and version must clear the earlier base, temp file, dup and
    // temp flags, so the path is rebuilt from "music" and 9.
    EXPECT_TRUE(vl.init("music", 9));
    EXPECT_FALSE(vl.isTemp());
    EXPECT_FALSE(vl.isDup());
    EXPECT_EQ(vl.getPath(), "Config/@Share/music/9.db");
}

// Each index class is set up with a temp base and both flags before the copy, so the copy has to
// keep the dynamic class (compared by typeid), the key, both paths and both flags. The caller owns
// the returned object, here through unique_ptr.
TEST(GuardTargetFile, NewIndexFileCopiesClassAndAttributes)
{
    VirtualFile vf(4);
    FileChunk fc(3, 2);
    ChunkIndex ci(WHOLE_INDEX);
    BucketIndex bi(6);
    for (IndexFile* file : std::vector<IndexFile*>{&vf, &fc, &ci, &bi}) {
        file->setAttr("/base", "", true, true);
        std::unique_ptr<IndexFile> copy(IndexFile::newIndexFile(*file));
        ASSERT_NE(copy, nullptr);
        const IndexFile& copied = *copy;
        EXPECT_EQ(typeid(copied), typeid(*file));
        EXPECT_EQ(copy->getKey(), file->getKey());
        EXPECT_EQ(copy->getPath(), file->getPath());
        EXPECT_EQ(copy->getAbsPath("/r", "t"), file->getAbsPath("/r", "t"));
        EXPECT_TRUE(copy->isDup());
        EXPECT_TRUE(copy->isTemp());
    }
}
