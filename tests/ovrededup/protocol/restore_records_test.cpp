/*
 * Checks three restore record types: the default field values of FILE_INFO and `clear()` returning
 * to them, which fields IMG_LOCAL_DB_INFO inequality compares, and that a copied
 * tr1_restore_callback keeps working members and leaves unset ones empty.
 */
#include <gtest/gtest.h>

#include "ovrededup/protocol/restore_records.h"

using Protocol::tr1_restore_callback;

TEST(RestoreRecords, FreshFileRecord)
{
    // Several defaults are not zero (-1 or 1), so a zero-filled record differs from a fresh one.
    const FILE_INFO info;
    EXPECT_EQ(info.chg_status, -1);
    EXPECT_EQ(info.bkp_status, 1);
    EXPECT_EQ(info.fs_id, -1);
    EXPECT_EQ(info.leadNumber, 1);
    EXPECT_TRUE(info.extraFlag3);
    EXPECT_EQ(info.uid, 0u);
    EXPECT_EQ(info.mode, 0);
    EXPECT_EQ(info.size, 0);
    EXPECT_EQ(info.mtime_nsec, 0);
    EXPECT_EQ(info.virtual_idx_offset, 0);
    EXPECT_EQ(info.extraNumber, 0);
    EXPECT_FALSE(info.is_bad || info.ver_done || info.dup_check || info.extraFlag1 || info.extraFlag2 ||
                 info.extraFlag4 || info.extraFlag5);
    EXPECT_TRUE(info.path.empty() && info.acl.empty() && info.share.empty() && info.fsUuid.empty());

    // `clear()` must restore the constructor's values, for example fs_id 3 back to -1, not zero
    // them.
    FILE_INFO changed = info;
    changed.is_bad = true;
    changed.fs_id = 3;
    changed.xattr_value = "v";
    changed.clear();
    EXPECT_FALSE(changed.is_bad);
    EXPECT_EQ(changed.fs_id, -1);
    EXPECT_TRUE(changed.xattr_value.empty());
}

TEST(RestoreRecords, ShareDatabaseInequality)
{
    // Builds a record from a type, a share name and the share's bad flag.
    auto db = [](int type, const std::string& name, bool bad = false) {
        IMG_LOCAL_DB_INFO info;
        info.type = type;
        info.share = OVRE::Backup::ShareInfo(name);
        info.share.setBad(bad);
        return info;
    };
    struct Case {
        IMG_LOCAL_DB_INFO a, b;
        bool differ;
    };
    // Name comparison is case-sensitive and the type is compared. The share's bad flag is ignored,
    // and two empty names compare equal.
    const Case cases[] = {
        {db(1, "docs"), db(1, "docs"), false},
        {db(1, "docs"), db(1, "Docs"), true},
        {db(1, "docs"), db(3, "docs"), true},
        {db(1, "docs", false), db(1, "docs", true), false},
        {db(2, ""), db(2, ""), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a != c.b, c.differ) << c.a.type << c.a.share.getName() << " / " << c.b.type << c.b.share.getName();
    }
}

TEST(RestoreRecords, CallbackCopiesKeepEmptyMembersEmpty)
{
    int opened = 0;
    int closed = 0;
    tr1_restore_callback original;
    original.open = [&](const std::string& dest, IMG_OVERWRITE_OPT, const FILE_INFO&, bool& skipped, bool& noTraverse) {
        ++opened;
        skipped = dest == "skip";
        noTraverse = false;
        return true;
    };
    original.close = [&](bool commit, const FILE_INFO&, bool& dropped) {
        ++closed;
        dropped = !commit;
        return commit;
    };

    // `write` was never set and must stay empty in the copy. The copied open and close still reach
    // the test's counters, because the lambdas capture them by reference.
    const tr1_restore_callback copy(original);
    EXPECT_FALSE(copy.write);
    ASSERT_TRUE(copy.open);
    ASSERT_TRUE(copy.close);
    bool skipped = false;
    bool noTraverse = true;
    EXPECT_TRUE(copy.open("skip", IMG_OVERWRITE_SKIP, FILE_INFO(), skipped, noTraverse));
    EXPECT_TRUE(skipped);
    EXPECT_FALSE(noTraverse);
    bool dropped = false;
    EXPECT_FALSE(copy.close(false, FILE_INFO(), dropped));
    EXPECT_TRUE(dropped);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
}
