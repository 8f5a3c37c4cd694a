// Format version files of writer-made targets, read and classified.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine_fixture.h"
#include "ovrededup/cloud/sequence_id_mapping_generator.h"
#include "ovrededup/core/img_data_ver.h"
#include "ovrededup/core/img_error_code.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

// rename returns nonzero on failure. Throwing makes a failed setup step abort the test with the
// path named, rather than surfacing later as a misleading version kind.
void renameOrThrow(const std::string& from, const std::string& to)
{
    if (rename(from.c_str(), to.c_str()) != 0) {
        throw std::runtime_error("cannot rename " + from);
    }
}

// Each test gets a fresh temporary directory, and the base fixture clears the engine and client
// error records around the test.
class DataVerTest : public ImgErrorFixture<> {
protected:
    // A target whose two version files say these things.
    std::string write(const VersionFileLayout& db, const VersionFileLayout& index = VersionFileLayout::of(0, 9, 0))
    {
        // The error record keeps its first error until it is cleared, so without this a looped
        // case would read the code left by the previous case.
        ImgErrorCode::clearError();
        TargetLayout t;
        t.dbVersion = db;
        t.indexVersion = index;
        return ImageWriter(dir.path()).writeTarget(t);
    }

    TempDir dir;
};

}  // namespace

TEST_F(DataVerTest, TargetDbVersionKinds)
{
    struct Case {
        VersionFileLayout file;
        int32_t kind;
    };
    // The database version 0.3.0 reads as the same version. A higher sub-minor is newer but
    // supported, a higher minor or major is newer and unsupported, and a lower minor is older. A
    // negative major or sub-minor gets its own older kind.
    const Case cases[] = {
        {VersionFileLayout::of(0, 3, 0), DATA_VER_SAME},
        {VersionFileLayout::of(0, 3, 7), DATA_VER_NEWER_SUPPORTED},
        {VersionFileLayout::of(0, 4, 0), DATA_VER_NEWER_UNSUPPORTED},
        {VersionFileLayout::of(0, 10, 0), DATA_VER_NEWER_UNSUPPORTED},
        {VersionFileLayout::of(1, 0, 0), DATA_VER_NEWER_UNSUPPORTED},
        {VersionFileLayout::of(0, 2, 9), DATA_VER_OLDER},
        {VersionFileLayout::of(0, 1, 0), DATA_VER_OLDER},
        {VersionFileLayout::of(-1, 9, 0), DATA_VER_OLDER_MAJOR},
        {VersionFileLayout::of(0, 3, -1), DATA_VER_OLDER_SUB},
        // Values that wrap in 32 bits must not pass for older versions.
        {VersionFileLayout::of(0, 3000000, 0), DATA_VER_NEWER_UNSUPPORTED},
        {VersionFileLayout::of(2147, 483, 648), DATA_VER_NEWER_UNSUPPORTED},
        {VersionFileLayout::of(0, -2147483647, 0), DATA_VER_OLDER},
        // Lenient members: numeric texts, missing members, comments, later lines.
        {VersionFileLayout::raw("{\"major\":\"0\",\"minor\":\"3\",\"sub_minor\":\"7\"}\n"), DATA_VER_NEWER_SUPPORTED},
        {VersionFileLayout::raw("{\"minor\":3}"), DATA_VER_SAME},
        {VersionFileLayout::raw("{\"major\":0, /* old writer */ \"minor\":3,\"sub_minor\":0}\n"), DATA_VER_SAME},
        {VersionFileLayout::raw("{\"major\":0,\"minor\":3,\"sub_minor\":0}\n{\"major\":9}\n"), DATA_VER_SAME},
        {VersionFileLayout::raw("{\"major\":0,\"minor\":2.0,\"sub_minor\":true}"), DATA_VER_OLDER},
    };
    for (const Case& c : cases) {
        const std::string text = ImageWriter::versionFileText(c.file);
        SCOPED_TRACE(text);
        write(c.file);
        DATA_VER ver;
        // The sentinel value 99 shows that a successful check always writes a kind.
        ver.type = 99;
        ASSERT_TRUE(TargetDbVerCheck(nullptr, dir.path(), "target1", ver));
        EXPECT_EQ(ver.type, c.kind);
        EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_NONE);
    }
}

TEST_F(DataVerTest, DamagedOrMissingFilesFailWithKindNone)
{
    struct Case {
        VersionFileLayout file;
        ImgErrorCode::Error code;
    };
    // The leading-newline case fails because the empty first line is the only one read. A value
    // that does not fit in an int, such as 99999999999, fails like a non-numeric one.
    const Case cases[] = {
        {VersionFileLayout::missing(), ImgErrorCode::IMG_ERR_NOT_EXIST},
        {VersionFileLayout::raw(""), ImgErrorCode::IMG_ERR_BAD_FILE},
        {VersionFileLayout::raw("\n{\"major\":0,\"minor\":3,\"sub_minor\":0}"), ImgErrorCode::IMG_ERR_BAD_FILE},
        {VersionFileLayout::raw("not json\n"), ImgErrorCode::IMG_ERR_BAD_FILE},
        {VersionFileLayout::raw("{\"major\":0,\"minor\":3"), ImgErrorCode::IMG_ERR_BAD_FILE},
        {VersionFileLayout::raw("{\"major\":\"x\",\"minor\":3}"), ImgErrorCode::IMG_ERR_BAD_FILE},
        {VersionFileLayout::raw("{\"major\":[0],\"minor\":3}"), ImgErrorCode::IMG_ERR_BAD_FILE},
        {VersionFileLayout::raw("{\"major\":0,\"minor\":{\"v\":3}}"), ImgErrorCode::IMG_ERR_BAD_FILE},
        {VersionFileLayout::raw("{\"major\":0,\"minor\":99999999999}"), ImgErrorCode::IMG_ERR_BAD_FILE},
        {VersionFileLayout::raw("[0,3,0]\n"), ImgErrorCode::IMG_ERR_BAD_FILE},
        {VersionFileLayout::raw("\"0.3.0\"\n"), ImgErrorCode::IMG_ERR_BAD_FILE},
        {VersionFileLayout::raw("null\n"), ImgErrorCode::IMG_ERR_BAD_FILE},
    };
    // On failure, opt1 of the error record and the log line both name this file.
    const std::string path = dir.path() + "/target1/Config/target_ver.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(ImageWriter::versionFileText(c.file));
        write(c.file);
        LogTail log;
        DATA_VER ver;
        ver.type = 99;
        EXPECT_FALSE(TargetDbVerCheck(nullptr, dir.path(), "target1", ver));
        // A failed check sets the kind to DATA_VER_NONE rather than leaving the sentinel.
        EXPECT_EQ(ver.type, DATA_VER_NONE);
        EXPECT_EQ(record().code, c.code);
        EXPECT_EQ(record().opt1, path);
        EXPECT_TRUE(log.has("Error: reading version number in " + path + " failed"));

        // The three outputs are packed as 11·10000 + 12·100 + 13 = 111213, so any output written
        // by the failed getter changes the sum.
        int major = 11, minor = 12, sub = 13;
        EXPECT_FALSE(TargetDbVerGet(dir.path(), "target1", major, minor, sub));
        EXPECT_EQ(major * 10000 + minor * 100 + sub, 111213) << "outputs touched";
    }
}

TEST_F(DataVerTest, IndexVersionKindsAndNewerMinors)
{
    struct Case {
        VersionFileLayout file;
        bool allowNewer;
        int32_t kind;
    };
    // The current index version is 0.9.0. allowNewer lets a higher minor pass as supported, but
    // never a higher major. A missing index file is not an error and reads as older, whatever the
    // flag.
    const Case cases[] = {
        {VersionFileLayout::of(0, 9, 0), false, DATA_VER_SAME},
        {VersionFileLayout::of(0, 9, 4), false, DATA_VER_NEWER_SUPPORTED},
        {VersionFileLayout::of(0, 10, 0), true, DATA_VER_NEWER_SUPPORTED},
        {VersionFileLayout::of(0, 10, 0), false, DATA_VER_NEWER_UNSUPPORTED},
        {VersionFileLayout::of(1, 0, 0), true, DATA_VER_NEWER_UNSUPPORTED},
        {VersionFileLayout::of(0, 8, 5), true, DATA_VER_OLDER},
        {VersionFileLayout::of(0, 9, -3), true, DATA_VER_OLDER_SUB},
        {VersionFileLayout::missing(), true, DATA_VER_OLDER},
        {VersionFileLayout::missing(), false, DATA_VER_OLDER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ImageWriter::versionFileText(c.file) + (c.allowNewer ? " newer allowed" : ""));
        write(VersionFileLayout::of(0, 3, 0), c.file);
        DATA_VER ver;
        ASSERT_TRUE(TargetIndexVerCheck(nullptr, dir.path(), "target1", c.allowNewer, ver));
        EXPECT_EQ(ver.type, c.kind);
        DATA_VER byPath;
        // The overload taking the file path directly must classify the file exactly as the
        // target-name form does.
        ASSERT_TRUE(TargetIndexVerCheck(nullptr, dir.path() + "/target1/Config/index_ver.json", c.allowNewer, byPath));
        EXPECT_EQ(byPath.type, c.kind);
    }

    // A malformed index file fails with kind none, unlike a missing one. A target name of ".." is
    // refused as well.
    write(VersionFileLayout::of(0, 3, 0), VersionFileLayout::raw("{\"major\":\"x\"}"));
    DATA_VER ver;
    EXPECT_FALSE(TargetIndexVerCheck(nullptr, dir.path(), "target1", true, ver));
    EXPECT_EQ(ver.type, DATA_VER_NONE);
    EXPECT_FALSE(TargetIndexVerCheck(nullptr, dir.path(), "..", true, ver));
}

TEST_F(DataVerTest, GettersReadTheNumbers)
{
    write(VersionFileLayout::of(0, 3, 5), VersionFileLayout::of(0, 9, 2));
    int major = -1, minor = -1, sub = -1;
    ASSERT_TRUE(TargetDbVerGet(dir.path(), "target1", major, minor, sub));
    // 0.3.5 packs to 305 and 0.9.2 to 902 under the same packing as above.
    EXPECT_EQ(major * 10000 + minor * 100 + sub, 305);
    ASSERT_TRUE(TargetIndexVerGet(dir.path(), "target1", major, minor, sub));
    EXPECT_EQ(major * 10000 + minor * 100 + sub, 902);

    write(VersionFileLayout::of(0, 3, 0), VersionFileLayout::missing());
    // A missing index file makes the getter succeed and reset all three numbers to 0, overwriting
    // the preset 7s.
    major = minor = sub = 7;
    ASSERT_TRUE(TargetIndexVerGet(dir.path(), "target1", major, minor, sub));
    EXPECT_EQ(major * 10000 + minor * 100 + sub, 0);

    write(VersionFileLayout::missing());
    // Unlike the index file, a missing database version file makes the getter fail.
    EXPECT_FALSE(TargetDbVerGet(dir.path(), "target1", major, minor, sub));
}

TEST_F(DataVerTest, ReadThroughTheCloudCacheNames)
{
    TargetLayout t;
    t.dbVersion = VersionFileLayout::of(0, 3, 2);
    // With a cache sequence id of 7, the writer stores each version file under a ".7" suffix, the
    // names the renames below rely on.
    t.cacheSeqId = 7;
    ImageWriter(dir.path()).writeTarget(t);
    const std::string config = dir.path() + "/target1/Config/";

    auto cache = std::make_shared<OVRE::Dedup::Cloud::SequenceIdMapCache>(9);
    // Adapts the cache lookup to the query function the checks take; it resolves each plain name
    // to its stored name or reports it absent.
    SeqIdQueryFunc func = [cache](const std::string& p, std::string& real, bool& notExist) {
        return cache->getFileSeqID(p, real, notExist);
    };
    DATA_VER ver;
    ASSERT_TRUE(TargetDbVerCheck(func, dir.path(), "target1", ver));
    // The database file 0.3.2 has a higher sub-minor than 0.3.0, hence newer but supported. The
    // index file keeps the writer's default and reads as the same version.
    EXPECT_EQ(ver.type, DATA_VER_NEWER_SUPPORTED);
    ASSERT_TRUE(TargetIndexVerCheck(func, dir.path(), "target1", true, ver));
    EXPECT_EQ(ver.type, DATA_VER_SAME);

    // A generation above the committed id does not count; none left means absent.
    renameOrThrow(config + "index_ver.json.7", config + "index_ver.json.10");
    // With no usable index generation left, the file counts as missing, which reads as older, as
    // in the missing-file cases above.
    ASSERT_TRUE(TargetIndexVerCheck(func, dir.path(), "target1", true, ver));
    EXPECT_EQ(ver.type, DATA_VER_OLDER);
    renameOrThrow(config + "target_ver.json.7", config + "target_ver.json.12");
    // A missing database version file is an error, recorded as not existing.
    EXPECT_FALSE(TargetDbVerCheck(func, dir.path(), "target1", ver));
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_NOT_EXIST);
}

TEST(VersionNumberCompare, ByValue)
{
    // Returns 1, 0 or -1 by comparing the two triples as combined values rather than field by
    // field, so 0.1.1000 equals 0.2.0. The sum is kept wide enough that 3000.0.0 stays positive.
    EXPECT_EQ(VersionNumberCompare(1, 0, 0, 0, 999, 999), 1);
    EXPECT_EQ(VersionNumberCompare(0, 2, 1, 0, 2, 1), 0);
    EXPECT_EQ(VersionNumberCompare(0, 2, 1, 0, 2, 2), -1);
    EXPECT_EQ(VersionNumberCompare(0, 1, 1000, 0, 2, 0), 0);  // the value decides, not the fields
    EXPECT_EQ(VersionNumberCompare(3000, 0, 0, 0, 0, 0), 1);  // wraps in 32 bits
    EXPECT_EQ(VersionNumberCompare(-3000, 0, 0, 0, 0, 0), -1);
}
