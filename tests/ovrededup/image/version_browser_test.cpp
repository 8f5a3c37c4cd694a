// The version browser over writer-made targets: folders of both name-id
// generations, its errors, filter, order and paging against a model of the
// same entries, inconsistent rows and encrypted names.

#include "ovrededup/image/version_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "base/crypt.h"
#include "base/enc_info.h"
#include "base/enc_key.h"
#include "ovrededup/filelist/file_list_fixture.h"

using namespace TestSupport;
using namespace FileListTest;

namespace {

// Checks VersionBrowser on images built from share layouts. A Browser binds a browser to the
// image's target and version in its constructor, and FileInfoGet then lists a folder. It takes
// either a plain form, or a form with order, filter and paging that also reports the total number
// of matching rows. FileSelfInfoGet describes one entry, and getError reports the last failure.
// The "docs" share holds a small tree plus a 100-entry "big" folder. The paged test compares the
// browser's rows for "big" with modelNames, which filters and sorts the same entries in the test
// itself. Other tests cover the inconsistent flag, encrypted names, switching and reopening
// shares, unloading, and enumListLackFiles.
IMG_LOCAL_DB_INFO shareInfo(const std::string& name)
{
    IMG_LOCAL_DB_INFO db;
    db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
    db.share = OVRE::Backup::ShareInfo(name);
    return db;
}

// Keeps the browser's row order, so comparisons with a sorted expectation test the order too.
std::vector<std::string> names(const std::list<BROWSE_INFO>& rows)
{
    std::vector<std::string> out;
    for (const BROWSE_INFO& r : rows) {
        out.push_back(r.name);
    }
    return out;
}

// A folder of 100 entries whose names, sizes and times all differ.
std::vector<EntryLayout> bigFolder()
{
    std::vector<EntryLayout> entries = manyEntries("big", 100);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Spreads the sizes so that size order differs from name order, for example i = 1 gives
        // 104729 and i = 10 gives 1047290 mod 1000003 = 47287.
        entries[i].size = static_cast<int64_t>((i * 104729) % 1000003);
    }
    return entries;
}

// The generation only sets the list's nameIdGeneration, so both generations hold the same entries
// and must list the same names.
ShareLayout docs(int generation)
{
    // "a/bad" is written inconsistent with a nanosecond mtime of 5, which the inconsistent-rows
    // test expects to read back as 0.
    EntryLayout bad = EntryLayout::file("a/bad", "x");
    bad.inconsistent = true;
    bad.mtimeNsec = 5;
    // Folder a holds b (with deep), f, bad and the empty folder, and the root holds a, big and
    // top.txt; big's entries are appended after.
    std::vector<EntryLayout> entries = {EntryLayout::folder("a"),       EntryLayout::folder("a/b"),
                                      EntryLayout::file("a/b/deep", "d"), EntryLayout::file("a/f", "ff"),
                                      bad,                         EntryLayout::folder("a/empty"),
                                      EntryLayout::folder("big"),    EntryLayout::file("top.txt", "t")};
    for (EntryLayout& e : bigFolder()) {
        entries.push_back(e);
    }
    ShareLayout s = ShareLayout::make("docs", entries);
    s.fileList.nameIdGeneration = generation;
    return s;
}

// Calls init in the constructor under EXPECT_EQ, so a failed bind is reported while the test goes
// on to its own checks.
class Browser {
public:
    explicit Browser(const Image& image)
    {
        EXPECT_EQ(browser.init(image.repo(), image.targetId(), kVersion), 0);
    }
    VersionBrowser browser;
};

// The reference model of a paged listing, computed from the description.
struct Model {
    // The model's default keeps every entry and orders by name ascending, matching a default
    // FILTER_INFO and ORDER_INFO.
    std::function<bool(const EntryLayout&)> keep = [](const EntryLayout&) { return true; };
    ORDER_INFO::FIELD field = ORDER_INFO::FIELD_NAME;
    bool ascending = true;
};

// Grouping key for the model's sort: with these values folders come before files, and files before
// symlinks, whatever the chosen field.
uint32_t typeBits(const EntryLayout& e)
{
    return e.kind == EntryKind::Folder ? 0x4000 : (e.kind == EntryKind::Symlink ? 0xA000 : 0x8000);
}

// Name order is handled in the comparator, so FIELD_NAME falls to the default 0 here. The size is
// dereferenced without a check because bigFolder gives every entry one.
int64_t key(const EntryLayout& e, ORDER_INFO::FIELD field)
{
    switch (field) {
    case ORDER_INFO::FIELD_MTIME:
        return e.mtimeSec;
    case ORDER_INFO::FIELD_SIZE:
        return *e.size;
    case ORDER_INFO::FIELD_CHTIME:
        return e.ctimeSec;
    default:
        return 0;
    }
}

// Only the "big" folder is modelled: entries are filtered by keep, then sorted by type group and
// then by the chosen field and direction.
std::vector<std::string> modelNames(const Model& m)
{
    std::vector<EntryLayout> kept;
    for (const EntryLayout& e : bigFolder()) {
        if (m.keep(e)) {
            kept.push_back(e);
        }
    }
    std::sort(kept.begin(), kept.end(), [&](const EntryLayout& x, const EntryLayout& y) {
        if (typeBits(x) != typeBits(y)) {
            return typeBits(x) < typeBits(y);
        }
        if (m.field == ORDER_INFO::FIELD_NAME) {
            return m.ascending ? x.name < y.name : x.name > y.name;
        }
        return m.ascending ? key(x, m.field) < key(y, m.field) : key(x, m.field) > key(y, m.field);
    });
    std::vector<std::string> out;
    for (const EntryLayout& e : kept) {
        out.push_back(e.name);
    }
    return out;
}

// Lowercases both sides before searching, so the "E0001" pattern and the model's "e0001" select
// the same names.
bool containsNoCase(const std::string& text, const std::string& part)
{
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    return lower(text).find(lower(part)) != std::string::npos;
}

}  // namespace

TEST(VersionBrowser, ListsRootAndNestedFoldersInBothGenerations)
{
    for (int g : {1, 2}) {
        Image image(targetOf({docs(g)}));
        Browser b(image);
        std::list<BROWSE_INFO> rows;
        ASSERT_EQ(b.browser.FileInfoGet(shareInfo("docs"), ".", rows), 0) << g;
        EXPECT_EQ(names(rows), (std::vector<std::string>{"a", "big", "top.txt"}));
        ASSERT_EQ(b.browser.FileInfoGet(shareInfo("docs"), "a", rows), 0);
        EXPECT_EQ(names(rows), (std::vector<std::string>{"b", "bad", "empty", "f"}));
        ASSERT_EQ(b.browser.FileInfoGet(shareInfo("docs"), "a/b/", rows), 0);  // a trailing "/" names the folder
        EXPECT_EQ(names(rows), (std::vector<std::string>{"deep"}));
        ASSERT_EQ(b.browser.FileInfoGet(shareInfo("docs"), "a/empty", rows), 0);
        EXPECT_TRUE(rows.empty());

        // Starts at -5 so the check below proves the paged call wrote the total.
        int64_t total = -5;
        ASSERT_EQ(b.browser.FileInfoGet(shareInfo("docs"), "a/b/", ORDER_INFO(), FILTER_INFO(), PAGING_INFO(), rows,
                                        total),
                  0);
        EXPECT_EQ(names(rows), (std::vector<std::string>{"deep"}));
        EXPECT_EQ(total, 1);

        BROWSE_INFO self;
        ASSERT_EQ(b.browser.FileSelfInfoGet(shareInfo("docs"), "a/b/", self), 0);
        EXPECT_EQ(self.name, "b");
        EXPECT_EQ(self.type, BROWSE_INFO::TYPE_DIR);
        // Only successful calls came before, so VERSION_ERR_GENERAL is what getError reads when
        // nothing has failed.
        EXPECT_EQ(b.browser.getError(), Version::VERSION_ERR_GENERAL);
    }
}

TEST(VersionBrowser, ErrorsForFilesMissingPathsAndBadRequests)
{
    struct Case {
        const char* path;
        Version::VersionError error;
    };
    // A file named as a folder, with or without a trailing "/", gives NOT_FOLDER, and a missing
    // name at any depth gives NOT_FOUND.
    const Case cases[] = {
        {"top.txt", Version::VERSION_ERR_NOT_FOLDER},
        {"a/f", Version::VERSION_ERR_NOT_FOLDER},
        {"missing", Version::VERSION_ERR_NOT_FOUND},
        {"a/missing/deeper", Version::VERSION_ERR_NOT_FOUND},
        {"a/f/", Version::VERSION_ERR_NOT_FOLDER},
    };
    Image image(targetOf({docs(2)}));
    for (const Case& c : cases) {
        for (bool paged : {false, true}) {
            // A new Browser for each call keeps one case's error from being read as the next
            // case's.
            Browser b(image);
            // The list starts with one row, so rows.empty() after the call proves the failing call
            // clears its output.
            std::list<BROWSE_INFO> rows(1);
            int64_t total = 0;
            const int result = paged ? b.browser.FileInfoGet(shareInfo("docs"), c.path, ORDER_INFO(), FILTER_INFO(),
                                                             PAGING_INFO(), rows, total)
                                     : b.browser.FileInfoGet(shareInfo("docs"), c.path, rows);
            EXPECT_EQ(result, -1) << c.path << paged;
            EXPECT_TRUE(rows.empty()) << c.path;
            EXPECT_EQ(b.browser.getError(), c.error) << c.path << paged;
        }
    }
    Browser b(image);
    BROWSE_INFO self;
    // FileSelfInfoGet reports a missing entry with -2, where FileInfoGet uses -1.
    EXPECT_EQ(b.browser.FileSelfInfoGet(shareInfo("docs"), "nothing", self), -2);
    EXPECT_EQ(b.browser.getError(), Version::VERSION_ERR_NOT_FOUND);

    Browser empty(image);
    std::list<BROWSE_INFO> rows;
    EXPECT_EQ(empty.browser.FileInfoGet(shareInfo("docs"), "", rows), -1);
    EXPECT_EQ(empty.browser.getError(), Version::VERSION_ERR_INVALID_INPUT);

    Browser unknown(image);
    // A default IMG_LOCAL_DB_INFO names no share, which counts as invalid input rather than not
    // found.
    IMG_LOCAL_DB_INFO noShare;
    EXPECT_EQ(unknown.browser.FileInfoGet(noShare, ".", rows), -1);
    EXPECT_EQ(unknown.browser.getError(), Version::VERSION_ERR_INVALID_INPUT);

    Browser absent(image);
    EXPECT_EQ(absent.browser.FileInfoGet(shareInfo("nosuchshare"), ".", rows), -1);
    EXPECT_EQ(absent.browser.getError(), Version::VERSION_ERR_NOT_FOUND);
    // The failed open does not strand the next request on the open share.
    EXPECT_EQ(absent.browser.FileInfoGet(shareInfo("docs"), ".", rows), 0);

    // Without init, listing fails. init itself refuses an empty target id and a version id of -1.
    VersionBrowser unbound;
    EXPECT_EQ(unbound.FileInfoGet(shareInfo("docs"), ".", rows), -1);
    EXPECT_EQ(unbound.init(image.repo(), "", kVersion), -1);
    EXPECT_EQ(unbound.init(image.repo(), image.targetId(), -1), -1);
}

TEST(VersionBrowser, FilterOrderAndPagingMatchTheModel)
{
    struct Case {
        const char* name;
        std::function<void(FILTER_INFO&)> filter;
        Model model;
        bool isOrder;
    };
    auto by = [](ORDER_INFO::FIELD field, bool ascending) {
        Model m;
        m.field = field;
        m.ascending = ascending;
        return m;
    };
    // Builds a model that keeps only what the given predicate accepts, optionally with its own
    // order field and direction.
    auto keeping = [](std::function<bool(const EntryLayout&)> keep, ORDER_INFO::FIELD field = ORDER_INFO::FIELD_NAME,
                      bool ascending = true) {
        Model m;
        m.keep = std::move(keep);
        m.field = field;
        m.ascending = ascending;
        return m;
    };
    const int64_t midTime = kTimeBase - 2500000;
    // A null filter leaves FILTER_INFO at its default, which keeps everything. The "files" case
    // keeps symlinks too, because it only tests for entries that are not folders.
    std::vector<Case> cases = {
        {"name ascending", nullptr, by(ORDER_INFO::FIELD_NAME, true), true},
        {"name descending", nullptr, by(ORDER_INFO::FIELD_NAME, false), true},
        {"mtime ascending", nullptr, by(ORDER_INFO::FIELD_MTIME, true), true},
        {"mtime descending", nullptr, by(ORDER_INFO::FIELD_MTIME, false), true},
        {"size ascending", nullptr, by(ORDER_INFO::FIELD_SIZE, true), true},
        {"size descending", nullptr, by(ORDER_INFO::FIELD_SIZE, false), true},
        {"chtime ascending", nullptr, by(ORDER_INFO::FIELD_CHTIME, true), true},
        {"chtime descending", nullptr, by(ORDER_INFO::FIELD_CHTIME, false), true},
        {"keyword", [](FILTER_INFO& f) { f.setNameIncludePatternList({"E0001"}); },
         keeping([](const EntryLayout& e) { return containsNoCase(e.name, "e0001"); }, ORDER_INFO::FIELD_SIZE, false),
         true},
        {"keyword with a star", [](FILTER_INFO& f) { f.setNameIncludePatternList({"*5"}); },
         keeping([](const EntryLayout& e) { return e.name.back() == '5'; }), true},
        {"folders", [](FILTER_INFO& f) { f.setType(FILTER_INFO::TYPE_DIR); },
         keeping([](const EntryLayout& e) { return e.kind == EntryKind::Folder; }), true},
        {"files (links pass the bit test)", [](FILTER_INFO& f) { f.setType(FILTER_INFO::TYPE_FILE); },
         keeping([](const EntryLayout& e) { return e.kind != EntryKind::Folder; }, ORDER_INFO::FIELD_MTIME, true),
         true},
        {"size range", [](FILTER_INFO& f) { f.setSizeRange(100000, 500000); },
         keeping([](const EntryLayout& e) { return *e.size >= 100000 && *e.size <= 500000; }), true},
        {"date range", [&](FILTER_INFO& f) { f.setModifyTimeMin(midTime); },
         keeping([&](const EntryLayout& e) { return e.mtimeSec >= midTime; }, ORDER_INFO::FIELD_CHTIME, false), true},
        {"everything at once",
         [&](FILTER_INFO& f) {
             // Each filter rule has its counterpart in the model predicate below: substring e0000,
             // not exactly e000003, no folders, and size at most 900000.
             f.setNameIncludePatternList({"e0000"});
             f.setNameExcludeExactlyList({"e000003"});
             f.setType(FILTER_INFO::TYPE_FILE);
             f.setSizeMax(900000);
         },
         keeping([](const EntryLayout& e) {
             return containsNoCase(e.name, "e0000") && e.name != "e000003" && e.kind != EntryKind::Folder &&
                    *e.size <= 900000;
         }),
         true},
        {"nothing passes", [](FILTER_INFO& f) { f.setNameIncludeExactlyList({"nope"}); },
         keeping([](const EntryLayout&) { return false; }), true},
        {"no order", nullptr, Model(), false},
    };
    for (int g : {1, 2}) {
        Image image(targetOf({docs(g)}));
        Browser b(image);
        for (const Case& c : cases) {
            FILTER_INFO filter;
            if (c.filter) {
                c.filter(filter);
            }
            ORDER_INFO order;
            // Field and direction are set even when isOrder is false, so the "no order" case shows
            // that they are ignored then.
            order.setIsOrder(c.isOrder);
            order.setFieldName(c.model.field);
            order.setAscendingOrder(c.model.ascending);
            // The model's full listing; its size is the total the browser must report for every
            // page, since the total counts before paging.
            const std::vector<std::string> all = modelNames(c.model);
            const int64_t count = static_cast<int64_t>(all.size());
            // Every row, then the first, a middle, the last and a page past the end.
            const std::vector<std::pair<int64_t, int64_t>> pages = {
                {-1, 0}, {7, 0}, {7, 21}, {7, count - count % 7}, {7, count + 50}};
            for (const auto& page : pages) {
                PAGING_INFO paging;
                paging.setLimit(page.first);
                paging.setOffset(page.second);
                std::list<BROWSE_INFO> rows;
                int64_t total = -1;
                ASSERT_EQ(b.browser.FileInfoGet(shareInfo("docs"), "big", order, filter, paging, rows, total), 0)
                    << c.name;
                EXPECT_EQ(total, count) << c.name;
                std::vector<std::string> want;
                // Takes rows from the offset up to offset plus limit, capped at count, for example
                // offset 21 and limit 7 gives rows 21 to 27.
                for (int64_t i = page.second; i < count && (page.first < 0 || i < page.second + page.first); ++i) {
                    want.push_back(all[static_cast<size_t>(i)]);
                }
                std::vector<std::string> got = names(rows);
                // Without an order the listing's sequence is not fixed, so paged requests are
                // skipped, and the whole listing is compared after sorting both sides.
                if (!c.isOrder) {
                    if (page.first >= 0) {
                        continue;  // without an order only the whole listing is defined
                    }
                    std::sort(got.begin(), got.end());
                    std::sort(want.begin(), want.end());
                }
                EXPECT_EQ(got, want) << c.name << " generation " << g << " page " << page.first << "@"
                                     << page.second;
            }
        }
    }
}

TEST(VersionBrowser, InconsistentRowsAreListedWithTheirFlag)
{
    Image image(targetOf({docs(2)}));
    Browser b(image);
    std::list<BROWSE_INFO> rows;
    ASSERT_EQ(b.browser.FileInfoGet(shareInfo("docs"), "a", rows), 0);
    for (const BROWSE_INFO& r : rows) {
        // Only "bad" carries the flag. Every row's mtime_nsec reads 0, including bad's, which was
        // written with 5.
        EXPECT_EQ(r.inconsistent, r.name == "bad") << r.name;
        EXPECT_EQ(r.mtime_nsec, 0) << r.name;
    }
    BROWSE_INFO self;
    ASSERT_EQ(b.browser.FileSelfInfoGet(shareInfo("docs"), "a/bad", self), 0);
    EXPECT_TRUE(self.inconsistent);
    int64_t total = 0;
    FILTER_INFO onlyBad;
    onlyBad.setNameIncludeExactlyList({"bad"});
    // Filtering by the exact name still returns the inconsistent row with its flag, and counts it
    // in the total.
    ASSERT_EQ(b.browser.FileInfoGet(shareInfo("docs"), "a", ORDER_INFO(), onlyBad, PAGING_INFO(), rows, total), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows.front().inconsistent);
    EXPECT_EQ(total, 1);
}

TEST(VersionBrowser, EncryptedNamesDecryptToThePlainNames)
{
    // The names include a space, an apostrophe, a percent sign, an underscore and non-ASCII bytes,
    // so name encryption must round-trip each kind.
    const std::vector<std::string> plain = {"Report 2020.txt", "it's 50%_done", "\xe6\x97\xa5\xe6\x9c\xac"};
    std::vector<EntryLayout> entries = {EntryLayout::folder("Docs"), EntryLayout::folder("Docs/sub")};
    for (const std::string& name : plain) {
        entries.push_back(EntryLayout::file("Docs/sub/" + name, "x"));
    }
    // The second argument builds an encrypted target, so the share's list stores encrypted names
    // and paths.
    Image image(targetOf({ShareLayout::make("docs", entries)}, true));

    // The file-name key the way a reader gets it: the target's key files and the password.
    OVRE::Backup::EncInfo enc;
    ASSERT_TRUE(enc.loadFromTarget(image.repo() + "/" + image.targetId() + "/Config"));
    const std::string& unikey = image.target().uniKey;
    // The password must verify with result 1 before the private key is decrypted, and the
    // file-name key and IV are derived from that key.
    ASSERT_EQ(enc.verifyPasswd(unikey, image.target().password), 1);
    std::string privateKey, key, iv;
    ASSERT_TRUE(enc.decryptPrivateKey(unikey, image.target().password, privateKey));
    ASSERT_TRUE(OVRE::Backup::genFileNameKey(unikey, privateKey, key));
    ASSERT_TRUE(OVRE::Backup::genFileNameKeyIV(unikey, iv));

    std::string folder = "Docs/sub";
    // Encrypts the path in place; the browser is then asked for the encrypted path, as a reader of
    // the list would ask.
    ASSERT_TRUE(OVRE::Backup::Crypt::encryptFilePath(key, iv, folder));
    Browser b(image);
    std::list<BROWSE_INFO> rows;
    ASSERT_EQ(b.browser.FileInfoGet(shareInfo("docs"), folder, rows), 0);
    std::vector<std::string> got;
    for (const BROWSE_INFO& r : rows) {
        std::string name = r.name;
        // A name equal to a plain name would mean the row came back unencrypted.
        EXPECT_NE(name, plain[0]);
        ASSERT_TRUE(OVRE::Backup::Crypt::decryptFileName(key, iv, name)) << r.name;
        got.push_back(name);
    }
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = plain;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    // The plain path names nothing in an encrypted list.
    EXPECT_EQ(b.browser.FileInfoGet(shareInfo("docs"), "Docs/sub", rows), -1);
    EXPECT_EQ(b.browser.getError(), Version::VERSION_ERR_NOT_FOUND);
}

TEST(VersionBrowser, SharesReopenOnDemandAndLackFiles)
{
    ShareLayout music = ShareLayout::make("music", {EntryLayout::file("song", "s")});
    ShareLayout empty = ShareLayout::make("empty", {});
    Image image(targetOf({docs(2), music, empty}));
    Browser b(image);
    std::list<BROWSE_INFO> rows;
    ASSERT_EQ(b.browser.FileInfoGet(shareInfo("docs"), ".", rows), 0);
    // The open list stays in use for the same share: its file may even go.
    ASSERT_EQ(rename(image.listPath("docs").c_str(), (image.listPath("docs") + ".away").c_str()), 0);
    ASSERT_EQ(b.browser.FileInfoGet(shareInfo("docs"), "a", rows), 0);
    ASSERT_EQ(b.browser.FileInfoGet(shareInfo("music"), ".", rows), 0);
    EXPECT_EQ(names(rows), std::vector<std::string>{"song"});
    EXPECT_EQ(b.browser.FileInfoGet(shareInfo("docs"), ".", rows), -1);  // reopened: gone now

    int64_t total = -1;
    ASSERT_EQ(b.browser.FileInfoGet(shareInfo("empty"), ".", ORDER_INFO(), FILTER_INFO(), PAGING_INFO(), rows, total),
              0);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(total, 0);

    // Seeded with "stale" to show enumListLackFiles replaces the set rather than adding to it. The
    // renamed "docs" list is the one path reported.
    std::set<std::string> missing = {"stale"};
    ASSERT_EQ(VersionBrowser::enumListLackFiles(image.repo(), image.targetId(), kVersion, shareInfo("docs"), missing),
              0);
    EXPECT_EQ(missing, std::set<std::string>{image.listPath("docs")});
    ASSERT_EQ(VersionBrowser::enumListLackFiles(image.repo(), image.targetId(), kVersion, shareInfo("music"), missing),
              0);
    EXPECT_TRUE(missing.empty());
    // An empty target id makes the lookup fail.
    EXPECT_EQ(VersionBrowser::enumListLackFiles(image.repo(), "", kVersion, shareInfo("music"), missing), -1);

    // After unload the browser no longer answers, even for a share it listed before.
    b.browser.unload();
    EXPECT_EQ(b.browser.FileInfoGet(shareInfo("music"), ".", rows), -1);
}
