// Name ids against the writer's own digests and hand-made bytes.

#include "ovrededup/filelist/img_name_id.h"

#include <gtest/gtest.h>

#include <string>

#include "support/image_writer.h"

using TestSupport::ImageWriter;

namespace {

// The generation-1 name id the writer stores for a path.
std::string v1(const std::string& path)
{
    return ImageWriter::fileListNameId(path, 1);
}

std::string v2(const std::string& path)
{
    return ImageWriter::fileListNameId(path, 2);
}

}  // namespace

TEST(NameId, BothFormsMatchTheStoredIdsOfEveryKindOfPath)
{
    // The root, a top-level entry, nested entries, the empty path, odd bytes.
    for (const std::string path : {".", "a", "x/a", "x/y/z", "", "x/it's 50%_*", "x/\xe6\x97\xa5\xe6\x9c\xac"}) {
        // A fresh cache for each path, so each id is computed without cached parents.
        ParentIdCache cache;
        ImgNameId id;
        ASSERT_EQ(getNameId(path.c_str(), id, cache), 0) << path;
        EXPECT_EQ(id.getString(NAME_ID_V1), v1(path)) << path;
        EXPECT_EQ(id.getString(NAME_ID_V2), v2(path)) << path;
        // c_str and length for generation 2 give the same bytes as getString.
        EXPECT_EQ(std::string(id.c_str(NAME_ID_V2), static_cast<size_t>(id.length(NAME_ID_V2))), v2(path));
        EXPECT_TRUE(id.isValid());
    }
    ParentIdCache cache;
    ImgNameId root;
    ASSERT_EQ(getNameId(".", root, cache), 0);
    // The root's generation-2 id is the first four bytes of its own generation-1 digest, followed
    // by that digest.
    EXPECT_EQ(root.getString(NAME_ID_V2), v1(".").substr(0, 4) + v1("."));
    ImgNameId top;
    ASSERT_EQ(getNameId("a", top, cache), 0);
    // A top-level entry's generation-2 id starts with the root's four-byte prefix, which belongs
    // to its parent.
    EXPECT_EQ(top.getString(NAME_ID_V2).substr(0, 4), v1(".").substr(0, 4));
}

TEST(NameId, TheFolderCacheFollowsTheFolderAsked)
{
    // Alternating folders and a cache reused across them must never hand out
    // the digest of the previous folder.
    ParentIdCache cache;
    // The paths switch folder between calls and then ask for the folders themselves and the root,
    // so a stale cached parent would show up as a wrong prefix.
    for (const std::string path : {"x/a", "x/b", "y/c", "x/d", "x", "y", "."}) {
        ImgNameId id;
        ASSERT_EQ(getNameId(path.c_str(), id, cache), 0);
        EXPECT_EQ(id.getString(NAME_ID_V2), v2(path)) << path;
    }
}

TEST(NameId, NullPathLeavesTheIdAlone)
{
    ParentIdCache cache;
    ImgNameId id;
    ASSERT_EQ(getNameId("kept", id, cache), 0);
    const ImgNameId before = id;
    // A null path returns -1, and both forms keep the values computed for "kept".
    EXPECT_EQ(getNameId(nullptr, id, cache), -1);
    EXPECT_EQ(id.getString(NAME_ID_V1), before.getString(NAME_ID_V1));
    EXPECT_EQ(id.getString(NAME_ID_V2), before.getString(NAME_ID_V2));
}

TEST(NameId, SaveIdFromStoredBytes)
{
    const std::string stored = v2("docs/a");
    ImgNameId id;
    // From 20 stored bytes, the generation-1 form is recovered as the last 16.
    ASSERT_EQ(id.saveId(stored.data(), 20), 0);
    EXPECT_EQ(id.getString(NAME_ID_V2), stored);
    EXPECT_EQ(id.getString(NAME_ID_V1), v1("docs/a"));

    const std::string parent(16, 'P');
    const std::string own(16, 'o');
    ImgNameId fromV1;
    // From a 16-byte parent and a 16-byte own digest, generation 1 is the own digest, and
    // generation 2 is the parent's first four bytes, "PPPP", followed by the own digest.
    ASSERT_EQ(fromV1.saveId(parent.data(), 16, own.data(), 16), 0);
    EXPECT_EQ(std::string(fromV1.c_str(NAME_ID_V1), 16), own);
    EXPECT_EQ(std::string(fromV1.c_str(NAME_ID_V2), 20), "PPPP" + own);

    // Wrong sizes leave both forms as they were.
    ImgNameId kept = id;
    EXPECT_EQ(kept.saveId(stored.data(), 16), -1);
    EXPECT_EQ(kept.saveId(parent.data(), 20, own.data(), 16), -1);
    EXPECT_EQ(kept.saveId(parent.data(), 16, own.data(), 20), -1);
    EXPECT_EQ(kept.saveId(nullptr, 20), -1);
    EXPECT_EQ(kept.getString(NAME_ID_V1), id.getString(NAME_ID_V1));
    EXPECT_EQ(kept.getString(NAME_ID_V2), id.getString(NAME_ID_V2));
}

TEST(NameId, ValidityComparisonAndOtherForms)
{
    ImgNameId empty;
    EXPECT_FALSE(empty.isValid());
    // The unknown generation 3 gives nullptr and -1, and generation 0 gives the empty string.
    EXPECT_EQ(empty.c_str(static_cast<ImgNameIdVersion>(3)), nullptr);
    EXPECT_EQ(empty.length(static_cast<ImgNameIdVersion>(3)), -1);
    EXPECT_EQ(empty.getString(static_cast<ImgNameIdVersion>(0)), "");

    // Equal generation-2 forms compare equal whatever generation 1 holds.
    const std::string twenty(20, 'z');
    ImgNameId a, b;
    ASSERT_EQ(a.saveId(twenty.data(), 20), 0);
    // b's generation-2 form is "zzzz" plus sixteen 'z', the same as a's twenty 'z', so == compares
    // that form.
    ASSERT_EQ(b.saveId("zzzz", 16, twenty.data() + 4, 16), 0);
    EXPECT_TRUE(a == b);
    ImgNameId c;
    // Only the parent prefix differs, "yyyy" against "zzzz", and that is enough to make the ids
    // unequal.
    ASSERT_EQ(c.saveId("yyyyyyyyyyyyyyyy", 16, twenty.data() + 4, 16), 0);
    EXPECT_TRUE(a != c);
    c.clear();
    EXPECT_FALSE(c.isValid());
    EXPECT_EQ(c.length(NAME_ID_V2), 0);
}

TEST(NameId, ThirdFormLengthsAndComponents)
{
    struct Case {
        std::string path;
        std::string want;
    };
    // p2 takes two bytes of the generation-1 digest of a bare name; tail is the full path's
    // generation-2 id.
    auto p2 = [](const std::string& s) { return v1(s).substr(0, 2); };
    auto tail = [](const std::string& p) { return v2(p); };
    // Paths of one or two parts are just the tail; each part before the last two adds p2 of that
    // bare name, up to three of them, so five parts add a, b and c, and six parts still add only
    // those three.
    const Case cases[] = {
        {"a/b", tail("a/b")},
        {"a", tail("a")},
        {"a/b/c", p2("a") + tail("a/b/c")},
        {"a/b/c/d/e", p2("a") + p2("b") + p2("c") + tail("a/b/c/d/e")},
        {"a/b/c/d/e/f", p2("a") + p2("b") + p2("c") + tail("a/b/c/d/e/f")},
        {"/a/b/c", p2("a") + ImageWriter::fileListNameId("/a/b", 1).substr(0, 4) + v1("/a/b/c")},
    };
    for (const Case& c : cases) {
        std::string out = "old";
        ASSERT_EQ(getNameIdV3(c.path, out), 0) << c.path;
        EXPECT_EQ(out, c.want) << c.path;
    }
    std::string out = "kept";
    // An empty path returns -1 and leaves out unchanged.
    EXPECT_EQ(getNameIdV3("", out), -1);
    EXPECT_EQ(out, "kept");
}
