// Stat, existence and listing over the scripted fake helper: implicit and
// placeholder folders, pages and markers, large objects merged with their
// segment folders.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/error_code.h"
#include "fake_script.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;
using namespace TransferTest::FakeSteps;
using TransferTest::FakeHelper;
using TransferTest::parseJson;
using TransferTest::ReadAgent;
using TransferTest::readRepo;
using TransferTest::Script;

namespace {

// Segment size: segment names carry it, and the sizes below are multiples of it.
constexpr long long kSegment = 104857600;

Json::Value fakeOptions()
{
    Json::Value o(Json::objectValue);
    o["remote_key"] = "tester";
    o["remote_secret"] = "testing";
    o["remote_tenant_id"] = "test";
    o["remote_url"] = "https://auth.example/auth/v1.0";
    o["retry_connect_times"] = 0;
    return o;
}

// One 404 reply, reused by every rule that reports a missing object.
const Json::Value kNotFound = steps({failure(404, "Not Found")});

// A file entry of a listing; LastModified is fixed and the ETag comes from the name, so entries
// differ only in name, size and type.
Json::Value fileEntry(const std::string& name, long long size, const std::string& type = "application/octet-stream")
{
    Json::Value e(Json::objectValue);
    e["Name"] = name;
    e["Properties"]["ContentType"] = type;
    e["Properties"]["ContentLength"] = Json::Int64(size);
    e["Properties"]["LastModified"] = 1700000100;
    e["Properties"]["ETag"] = "etag-" + name;
    return e;
}

// One listing page: folders (common prefixes), files, and the next marker.
Json::Value page(const std::vector<std::string>& folders, const std::vector<Json::Value>& files,
                 const std::string& next = "", const Json::Value& count = Json::Value())
{
    Json::Value r(Json::objectValue);
    r["success"] = true;
    r["folder"] = Json::Value(Json::arrayValue);
    r["file"] = Json::Value(Json::arrayValue);
    for (const std::string& f : folders) {
        Json::Value e(Json::objectValue);
        e["Name"] = f;
        r["folder"].append(e);
    }
    for (const Json::Value& f : files) {
        r["file"].append(f);
    }
    // count defaults to the number of entries; a count that is passed replaces it, so a count of 0
    // can hide entries that are present.
    r["count"] = count.isNull() ? Json::Value(static_cast<int>(folders.size() + files.size())) : count;
    // The string "absent" drops the count field entirely, for a page that has no count.
    if (count.type() == Json::stringValue && count.asString() == "absent") {
        r.removeMember("count");
    }
    // No NextMarker when next is empty; in the paging test, the page without one is the last
    // requested.
    if (!next.empty()) {
        r["NextMarker"] = next;
    }
    return steps({r});
}

std::vector<std::string> namesOf(const std::list<FileInfo>& entries)
{
    std::vector<std::string> out;
    for (const FileInfo& e : entries) {
        // Folders get a trailing "/", so a folder and a file of the same name compare apart.
        out.push_back(e.getRpath() + (e.isDirType() ? "/" : ""));
    }
    return out;
}

std::vector<std::string> headNames(const FakeHelper& fake)
{
    std::vector<std::string> out;
    for (const Json::Value& r : requestsOf(fake, "headObject")) {
        out.push_back(r["name"].asString());
    }
    return out;
}

}  // namespace

TEST(OpenStackStat, ImplicitAndPlaceholderFoldersAndMissingObjects)
{
    Script script;
    // f is a 4-byte file, ph a 0-byte object typed as a folder, dir exists only as a prefix in the
    // listing of T/, and every other stat is a 404.
    script.on("headObject", "T/f", {}, head(4))
        .on("headObject", "T/ph", {}, head(0, "application/directory"))
        .on("listObjects", "T/", {}, page({"T/dir/", "T/ph/"}, {fileEntry("T/f", 4)}))
        .onFn("headObject", {}, kNotFound);
    FakeHelper fake(script.json());
    ReadAgent agent(readRepo(fakeOptions()));
    agent.setTargetId("T");

    FileInfo info;
    // dir has no object of its own: after its 404 stat, the listing that shows the prefix makes it
    // a folder.
    ASSERT_TRUE(agent.stat("dir", info)) << getError();
    EXPECT_TRUE(info.isDirType());
    EXPECT_TRUE(agent.isExist("dir"));
    EXPECT_FALSE(agent.isFileExist("dir"));
    // isFileExist reports ERR_NOT_EXIST for an implicit folder, but ERR_NOT_REGULAR for the
    // placeholder below, which has an object.
    EXPECT_EQ(getError(), ERR_NOT_EXIST);

    ASSERT_TRUE(agent.stat("ph", info));
    EXPECT_TRUE(info.isDirType());
    EXPECT_EQ(info.getMtime(), 1700000000);
    EXPECT_FALSE(agent.isFileExist("ph"));
    EXPECT_EQ(getError(), ERR_NOT_REGULAR);
    std::list<FileInfo> infos;
    // In a parallel stat, one entry that is no file fails the whole list.
    EXPECT_FALSE(agent.remote_stat_file_parallel({"f", "ph"}, infos));
    EXPECT_EQ(getError(), ERR_NOT_REGULAR);
    // An implicit folder in a list of files is no file either.
    EXPECT_FALSE(agent.remote_stat_file_parallel({"f", "dir"}, infos));
    EXPECT_EQ(getError(), ERR_NOT_REGULAR);
    // A name given twice is stated twice and yields two records.
    ASSERT_TRUE(agent.remote_stat_file_parallel({"f", "f"}, infos));
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos.front().getRpath(), "f");
    EXPECT_EQ(infos.front().getSize(), 4);
    EXPECT_TRUE(agent.isFileExist("f"));

    // A trailing "/" asks for the name without it and falls back on that name.
    const size_t before = headNames(fake).size();
    ASSERT_TRUE(agent.remote_stat("dir/", info, false));
    EXPECT_TRUE(info.isDirType());
    // The stat asked for "T/dir", without the slash.
    EXPECT_EQ(headNames(fake).at(before), "T/dir");

    struct Missing {
        const char* path;
        ErrorCode code;
    } missing[] = {{"none", ERR_NOT_EXIST},
                   {"dir/none", ERR_NOT_EXIST},
                   // Below a file, as stat(2) says: the parent is no folder.
                   {"f/none", ERR_NOT_DIR}};
    for (const Missing& m : missing) {
        SCOPED_TRACE(m.path);
        EXPECT_FALSE(agent.stat(m.path, info));
        EXPECT_EQ(getError(), m.code);
        EXPECT_FALSE(agent.isExist(m.path));
        EXPECT_EQ(getError(), m.code);
    }
    // No fallback asked: a missing object stays missing.
    EXPECT_FALSE(agent.remote_stat("dir", info, true));
    EXPECT_EQ(getError(), ERR_NOT_EXIST);

    // Empty, absolute, with an empty component, and climbing out: all three calls give
    // ERR_INVALID_PARAM for each.
    for (const char* bad : {"", "/abs", "a//b", "../up"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(agent.stat(bad, info));
        EXPECT_EQ(getError(), ERR_INVALID_PARAM);
        EXPECT_FALSE(agent.isExist(bad));
        EXPECT_EQ(getError(), ERR_INVALID_PARAM);
        EXPECT_FALSE(agent.isFileExist(bad));
        EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    }
    // An empty list fails with ERR_GENERAL, as it does in recvFileList.
    EXPECT_FALSE(agent.remote_stat_file_parallel({}, infos));
    EXPECT_EQ(getError(), ERR_GENERAL);
}

TEST(OpenStackStat, EmptyPathStatsTheTargetFolderOrTheContainer)
{
    Script script;
    // Target T: its stat is a 404, and the listing with an empty prefix shows "T/" as a folder.
    script.on("headObject", "T", {}, kNotFound).on("listObjects", "", {}, page({"T/"}, {}));
    FakeHelper fake(script.json());
    ReadAgent agent(readRepo(fakeOptions()));
    agent.setTargetId("T");
    FileInfo info;
    ASSERT_TRUE(agent.remote_stat("", info, false)) << getError();
    EXPECT_TRUE(info.isDirType());
    EXPECT_EQ(agent.getTargetId(), "T");
    // Exactly one stat was made, on "T".
    EXPECT_EQ(headNames(fake), std::vector<std::string>{"T"});

    // With no target, the empty path stats the container itself through headContainer.
    agent.setTargetId("");
    ASSERT_TRUE(agent.remote_stat("", info, false));
    EXPECT_TRUE(info.isDirType());
    const std::vector<Json::Value> container = requestsOf(fake, "headContainer");
    ASSERT_EQ(container.size(), 1u);
    EXPECT_EQ(container[0]["container"].asString(), "_BACKUP_CONTAINER");
}

TEST(OpenStackStat, CheckSizeTakesTheLocalFilesPresentSize)
{
    Script script;
    script.onFn("headObject", {}, head(7));
    FakeHelper fake(script.json());
    TestSupport::TempDir dir;
    ReadAgent agent(readRepo(fakeOptions()));
    const std::string local = dir.path() + "/f";
    std::ofstream(local) << "1234567";
    FileInfo info;
    // Remote size 7 against a local file of 7 bytes passes; the file's size at the time of the
    // call is what counts, not the 5 passed in.
    EXPECT_TRUE(agent.remote_stat_check_size(local, "f", info, 5));
    EXPECT_EQ(info.getSize(), 7);
    std::ofstream(local) << "123456";
    // Same 5, but the file now holds 6 bytes: 6 against 7 fails with ERR_GENERAL.
    EXPECT_FALSE(agent.remote_stat_check_size(local, "f", info, 5));
    EXPECT_EQ(getError(), ERR_GENERAL);
    EXPECT_FALSE(agent.remote_stat_check_size(dir.path() + "/gone", "f", info, 5));
    // A local file that does not exist is a local error.
    EXPECT_EQ(getError(), ERR_LOCAL_NOT_EXIST);
}

TEST(OpenStackList, PagesMarkersPrefixesAndDelimiter)
{
    // Replies for T/docs/ come in order: three pages for listDir, then the fourth serves the
    // recursive listing; T/ gets one page.
    Script script;
    script
        .on("listObjects", "T/docs/",
            {page({}, {fileEntry("T/docs/a", 1)}, "T/docs/a"),
             // "count" 0 or missing: the arrays are not read, the marker is.
             page({}, {fileEntry("T/docs/ghost", 1)}, "T/docs/b", Json::Value(0)),
             page({"T/docs/sub/"}, {fileEntry("T/docs/ghost2", 1)}, "", Json::Value("absent")),
             page({}, {fileEntry("T/docs/r", 2)})})
        .on("listObjects", "T/", {}, page({"T/docs/"}, {}));
    FakeHelper fake(script.json());
    ReadAgent agent(readRepo(fakeOptions()));
    agent.setTargetId("T");
    std::list<FileInfo> entries;
    ASSERT_TRUE(agent.listDir("docs", entries)) << getError();
    // Only a: the page with count 0 is skipped but its marker is followed, and the page without a
    // count ends the listing unread, so sub/ and ghost2 are lost.
    EXPECT_EQ(namesOf(entries), std::vector<std::string>{"a"});
    ASSERT_TRUE(agent.listDir("", entries));
    EXPECT_EQ(namesOf(entries), std::vector<std::string>{"docs/"});
    int seen = 0;
    ASSERT_TRUE(agent.listDirRecursive(
        "docs/", [&](const FileInfo&, void*) { return ++seen > 0; }, nullptr));
    EXPECT_EQ(seen, 1);

    const std::vector<Json::Value> lists = requestsOf(fake, "listObjects");
    // Three pages for docs, one for the root, one for the recursive listing.
    ASSERT_EQ(lists.size(), 5u);
    const char* markers[] = {nullptr, "T/docs/a", "T/docs/b"};
    // Each page of the one-level listing sends the prefix and the "/" delimiter, and from the
    // second page on, the marker the page before returned.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lists[i]["Prefix"].asString(), "T/docs/");
        EXPECT_EQ(lists[i]["Delimiter"].asString(), "/");
        EXPECT_EQ(lists[i].isMember("Marker"), markers[i] != nullptr) << lists[i];
        if (markers[i]) {
            EXPECT_EQ(lists[i]["Marker"].asString(), markers[i]);
        }
    }
    EXPECT_EQ(lists[3]["Prefix"].asString(), "T/");
    EXPECT_EQ(lists[4]["Prefix"].asString(), "T/docs/");
    // The recursive listing sends neither a delimiter nor a marker.
    EXPECT_FALSE(lists[4].isMember("Delimiter"));
    EXPECT_FALSE(lists[4].isMember("Marker"));
}

TEST(OpenStackList, OneLevelMergesFoldersPlaceholdersAndLargeObjects)
{
    // sub is both a prefix and a folder placeholder, big both a prefix and a 0-byte object, and
    // nil a 0-byte object alone.
    Script script;
    script
        .on("listObjects", "T/m/", {},
            page({"T/m/sub/", "T/m/big/"}, {fileEntry("T/m/sub", 0, "application/directory"), fileEntry("T/m/big", 0),
                                            fileEntry("T/m/x", 3), fileEntry("T/m/nil", 0)}))
        .on("headObject", "T/m/big", {}, head(3 * kSegment));
    FakeHelper fake(script.json());
    ReadAgent agent(readRepo(fakeOptions()));
    agent.setTargetId("T");
    std::list<FileInfo> entries;
    ASSERT_TRUE(agent.listDir("m", entries)) << getError();
    // Merged and sorted by name: one entry per name, sub as a folder and big as a file.
    EXPECT_EQ(namesOf(entries), (std::vector<std::string>{"big", "nil", "sub/", "x"}));
    // big's size, 3 × kSegment, comes from its stat, the only one made; nil keeps its listed 0
    // unstated.
    EXPECT_EQ(entries.front().getSize(), 3 * kSegment);
    EXPECT_EQ(std::next(entries.begin())->getSize(), 0);
    EXPECT_EQ(headNames(fake), std::vector<std::string>{"T/m/big"});

    std::list<std::string> names;
    // The names-only listing drops the folder slash and makes no stat.
    ASSERT_TRUE(agent.listDir("m", names));
    EXPECT_EQ(names, (std::list<std::string>{"big", "nil", "sub", "x"}));
    EXPECT_EQ(headNames(fake).size(), 1u) << "names need no sizes";
}

TEST(OpenStackList, NothingListedStatsThePath)
{
    Script script;
    // Each folder lists nothing, so listDir falls back on a stat of the path itself.
    script.on("listObjects", "T/e/", {}, page({}, {}))
        .on("listObjects", "T/r/", {}, page({}, {}))
        .on("listObjects", "T/n/", {}, page({}, {}))
        .on("headObject", "T/e", {}, head(0, "application/directory"))
        .on("headObject", "T/r", {}, head(12))
        .onFn("headObject", {}, kNotFound);
    FakeHelper fake(script.json());
    ReadAgent agent(readRepo(fakeOptions()));
    agent.setTargetId("T");
    std::list<FileInfo> entries;
    // A placeholder that lists nothing is an empty folder; a file is no folder, and a 404 is a
    // missing one.
    EXPECT_TRUE(agent.listDir("e", entries)) << getError();
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(agent.listDir("r", entries));
    EXPECT_EQ(getError(), ERR_NOT_DIR);
    EXPECT_FALSE(agent.listDir("n", entries));
    EXPECT_EQ(getError(), ERR_NOT_EXIST);
    EXPECT_FALSE(agent.listDirRecursive(
        "r", [](const FileInfo&, void*) { return true; }, nullptr));
    EXPECT_EQ(getError(), ERR_NOT_DIR);
    // A null callback is a bad argument, even for a valid folder.
    EXPECT_FALSE(agent.listDirRecursive("e", nullptr, nullptr));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_FALSE(agent.listDir("/abs", entries));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
}

TEST(OpenStackList, FailedPageMidListingKeepsWhatCame)
{
    Script script;
    script.on("listObjects", "T/p/", {page({}, {fileEntry("T/p/a", 1), fileEntry("T/p/b", 1)}, "T/p/b"), kNotFound});
    FakeHelper fake(script.json());
    ReadAgent agent(readRepo(fakeOptions()));
    agent.setTargetId("T");
    std::list<FileInfo> entries;
    // A 404 on the second page fails the call, yet the first page's entries stay in the output.
    EXPECT_FALSE(agent.list_dir("p", entries, true));
    EXPECT_EQ(getError(), ERR_NOT_EXIST);
    EXPECT_EQ(namesOf(entries), (std::vector<std::string>{"a", "b"}));
}

TEST(OpenStackList, RecursiveListingFoldsSegmentsIntoTheirManifest)
{
    // Segment folder suffix: a stamp, the manifest's total of 3 × kSegment, and the segment size,
    // followed by each segment's index.
    const std::string seg = "/1700000000.5/" + std::to_string(3 * kSegment) + "/104857600/";
    // Two pages, split inside the segments, serve the first recursive listing; the default page
    // with a and z serves the second.
    Script script;
    script
        .on("listObjects", "T/r/",
            {page({}, {fileEntry("T/r/a", 0), fileEntry("T/r/big", 0), fileEntry("T/r/big" + seg + "0", kSegment)},
                  "T/r/big" + seg + "0"),
             page({}, {fileEntry("T/r/big" + seg + "1", kSegment), fileEntry("T/r/big" + seg + "2", kSegment),
                       fileEntry("T/r/d/ph", 0, "application/directory"), fileEntry("T/r/z", 4)})},
            page({}, {fileEntry("T/r/a", 0), fileEntry("T/r/z", 4)}))
        .on("headObject", "T/r/big", {}, head(3 * kSegment));
    FakeHelper fake(script.json());
    ReadAgent agent(readRepo(fakeOptions()));
    agent.setTargetId("T");
    std::vector<std::pair<std::string, long long>> seen;
    ASSERT_TRUE(agent.listDirRecursive(
        "r",
        [&](const FileInfo& f, void* data) {
            EXPECT_EQ(data, &seen);
            seen.emplace_back(f.getRpath(), f.getSize());
            return true;
        },
        &seen))
        << getError();
    // The three segments fold into big with its stat size, and the placeholder d/ph is not
    // reported.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, long long>>{{"a", 0}, {"big", 3 * kSegment}, {"z", 4}}));
    // Only big is stated, once.
    EXPECT_EQ(headNames(fake), std::vector<std::string>{"T/r/big"});

    // A callback that refuses stops the listing at once.
    int calls = 0;
    EXPECT_FALSE(agent.listDirRecursive(
        "r", [&](const FileInfo&, void*) { return ++calls > 5; }, nullptr));
    EXPECT_EQ(getError(), ERR_GENERAL);
    // The first callback already returns false (1 > 5 fails), so the listing stops there with
    // ERR_GENERAL.
    EXPECT_EQ(calls, 1);
}

TEST(OpenStackList, SegmentNameTable)
{
    // The true cases have four parts: a numeric stamp, a total above kSegment, a segment size
    // equal to kSegment and an index; trailing characters, other part counts and out-of-range
    // numbers fail.
    struct Case {
        const char* name;
        bool segment;
    } cases[] = {
        {"1.5/104857601/104857600/0", true},
        {"1e9/314572800/104857600/2", true},
        {"1700000000.123456/999999999999/104857600/17", true},
        {"1.5/104857600/104857600/0", false},   // not above the segment size
        {"1.5/104857601/104857599/0", false},   // another segment size
        {"x1.5/104857601/104857600/0", false},  // no time stamp
        {"1.5/104857601x/104857600/0", false},  // characters after a number
        {"1.5/104857601/104857600/0x", false},
        {"1.5/104857601/104857600", false},  // three components
        {"1.5/104857601/104857600/0/1", false},
        {"1e999/104857601/104857600/0", false},  // a stamp out of range
        {"1.5/99999999999999999999/104857600/0", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // errno is set beforehand to show that the check leaves it unchanged, even for the
        // out-of-range numbers.
        errno = 1234;
        EXPECT_EQ(is_ovre_segment_format(c.name), c.segment) << c.name;
        EXPECT_EQ(errno, 1234) << c.name;
    }
}
