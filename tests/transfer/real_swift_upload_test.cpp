// Uploads through the cloud agent into the test Swift on loopback (started by
// the CTest fixture, see real_swift_test.cpp), listed through the real helper
// and read back through the agent's downloads. Disabled in the plain run.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "base/error_code.h"
#include "support/temp_dir.h"
#include "upload_agent.h"

using namespace OVRE::Backup;
using TransferTest::makeFile;
using TransferTest::UploadAgent;

namespace {

// 104857600 bytes is 100 MiB, the segment size carried in the expected segment names, so a file of
// kSegment plus 1 MiB (105906176 bytes) is stored as segments 0 and 1.
constexpr long long kSegment = 104857600;

// Only lines starting with "export " count; the name runs from after those seven characters to the
// first '=' and the value is the rest as it stands, so "export ST_KEY=abc" gives ST_KEY = "abc".
// Without OVRE_SWIFT_AUTH_ENV the stream opens on an empty path, fails, and the map stays empty.
std::map<std::string, std::string> swiftAuth()
{
    std::map<std::string, std::string> out;
    const char* path = getenv("OVRE_SWIFT_AUTH_ENV");
    std::ifstream in(path ? path : "");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("export ", 0) == 0) {
            const size_t eq = line.find('=');
            out[line.substr(7, eq - 7)] = line.substr(eq + 1);
        }
    }
    return out;
}

// ST_USER is split at its first colon, e.g. "test:tester" gives tenant "test" and key "tester";
// the retry count is 0, and the secret goes in again through setOption so the repository keeps it
// scrambled.
Repository uploadRepo()
{
    std::map<std::string, std::string> st = swiftAuth();
    const std::string user = st["ST_USER"];
    Json::Value o(Json::objectValue);
    o["remote_tenant_id"] = user.substr(0, user.find(':'));
    o["remote_key"] = user.substr(user.find(':') + 1);
    o["remote_url"] = st["ST_AUTH"];
    o["retry_connect_times"] = 0;
    Repository repo;
    repo.loadFromJsonString(Json::FastWriter().write(o));
    repo.setOption("remote_secret", st["ST_KEY"], true);
    return repo;
}

Json::Value request(const char* fn, const std::string& container)
{
    Json::Value r(Json::objectValue);
    r["fn"] = fn;
    r["container"] = container;
    return r;
}

// Every object name below the prefix, through the helper's listing pages.
std::set<std::string> listNames(UploadAgent& agent, const std::string& prefix)
{
    std::set<std::string> names;
    Json::Value list = request("listObjects", agent.getContainer());
    list["Prefix"] = prefix;
    // Pages are fetched until a reply carries no NextMarker, each request starting at the marker
    // of the reply before; a failed send fails the test and returns the names gathered so far.
    for (;;) {
        Json::Value reply;
        if (!agent.getClient()->send(list, reply)) {
            ADD_FAILURE() << reply;
            return names;
        }
        for (const Json::Value& f : reply["file"]) {
            names.insert(f["Name"].asString());
        }
        if (!reply.isMember("NextMarker")) {
            return names;
        }
        list["Marker"] = reply["NextMarker"];
    }
}

// Compares the files in 1 MiB chunks: a chunk of different length or content gives false, and a
// read of zero bytes from both means both ended at the same point with equal contents.
bool sameBytes(const std::string& a, const std::string& b)
{
    std::ifstream x(a, std::ios::binary);
    std::ifstream y(b, std::ios::binary);
    std::string bx(1 << 20, '\0');
    std::string by(1 << 20, '\0');
    for (;;) {
        x.read(&bx[0], static_cast<std::streamsize>(bx.size()));
        y.read(&by[0], static_cast<std::streamsize>(by.size()));
        if (x.gcount() != y.gcount() ||
            bx.compare(0, static_cast<size_t>(x.gcount()), by, 0, static_cast<size_t>(y.gcount())) != 0) {
            return false;
        }
        if (x.gcount() == 0) {
            return true;
        }
    }
}

}  // namespace

TEST(RealSwift, DISABLED_UploadsListAndReadBack)
{
    ASSERT_FALSE(swiftAuth()["ST_AUTH"].empty()) << "no OVRE_SWIFT_AUTH_ENV";
    TestSupport::TempDir dir;
    const std::string small = dir.path() + "/small.txt";
    const std::string big = dir.path() + "/big.bin";
    makeFile(small, 11, "hello swift");
    // 101 MiB, mostly a hole: a marker at the start, another past the first segment.
    makeFile(big, kSegment + (1 << 20), "first segment");
    {
        // Opening for reading and writing does not truncate, so the second marker lands at offset
        // kSegment + 12345, inside the second segment, and the size stays kSegment + 1 MiB.
        std::fstream f(big, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(kSegment + 12345);
        f << "second segment";
    }
    UploadAgent agent(uploadRepo());
    // The process id keeps the objects of concurrent runs apart; every object of this run lies
    // under "<target>/".
    const std::string target = "upload-" + std::to_string(getpid());
    agent.setTargetId(target);
    ASSERT_TRUE(agent.checkAndCreateClient(1u)) << getError();
    Json::Value reply;
    agent.getClient()->send(request("putContainer", agent.getContainer()), reply);  // may exist: 202

    long long reported = 0;
    // Adds up every progress amount the agent reports, so the check below can see that the reports
    // cover both files.
    const auto count = [&reported](long long n) {
        reported += n;
        return true;
    };
    FileInfo smallInfo("docs/small.txt");
    ASSERT_TRUE(agent.sendFile(small, "docs/small.txt", count, false, smallInfo)) << getError();
    EXPECT_EQ(smallInfo.getSize(), 11);
    EXPECT_FALSE(smallInfo.getChecksum().empty());
    FileInfo bigInfo("data/big.bin");
    ASSERT_TRUE(agent.sendFile(big, "data/big.bin", count, false, bigInfo)) << getError();
    EXPECT_EQ(bigInfo.getSize(), kSegment + (1 << 20));
    EXPECT_EQ(bigInfo.getRpath(), "data/big.bin");
    // 11 + 104857600 + 1048576 = 105906187 bytes, each byte counted once.
    EXPECT_EQ(reported, 11 + kSegment + (1 << 20));

    // The small one as one object; the big one as its manifest and two segments
    // named <object>/<time stamp>/<total size>/<segment size>/<index>.
    const std::set<std::string> names = listNames(agent, target + "/");
    EXPECT_EQ(names.count(target + "/docs/small.txt"), 1u);
    EXPECT_EQ(names.count(target + "/data/big.bin"), 1u);
    // Matches the big file's segment names with total 105906176 and segment size 104857600 and
    // captures the index; the time stamp is digits, a dot and digits.
    const std::regex segment(target + R"(/data/big\.bin/[0-9]+\.[0-9]+/105906176/104857600/([0-9]+))");
    std::set<long> indexes;
    for (const std::string& name : names) {
        std::smatch m;
        if (std::regex_match(name, m, segment)) {
            indexes.insert(std::stol(m[1]));
        }
    }
    EXPECT_EQ(indexes, (std::set<long>{0, 1})) << names.size();
    // Four names: the small object, the big manifest and its two segments, and nothing else under
    // the prefix.
    EXPECT_EQ(names.size(), 4u);

    for (const auto& pair :
         {std::make_pair(small, std::string("docs/small.txt")), std::make_pair(big, std::string("data/big.bin"))}) {
        // Each download goes to the same path and is removed after the comparison, so the second
        // one starts without the first one's file.
        const std::string back = dir.path() + "/back";
        ASSERT_TRUE(agent.recvFile(pair.second, back)) << pair.second << ": " << getError();
        EXPECT_TRUE(sameBytes(pair.first, back)) << pair.second;
        std::remove(back.c_str());
    }

    // A batch through the folder upload lands beside them.
    makeFile(dir.path() + "/a", 1, "a");
    makeFile(dir.path() + "/b", 2, "bb");
    makeFile(dir.path() + "/c", 3, "ccc");
    std::list<FileInfo> sent;
    // Only the three named local files are sent, though the folder also holds small.txt and
    // big.bin, each under its mapped path below "batch"; no progress callback is given.
    ASSERT_TRUE(agent.sendDirRecursive(dir.path(), "batch", nullptr, {{"a", "x/a"}, {"b", "x/b"}, {"c", "x/c"}}, sent))
        << getError();
    ASSERT_EQ(sent.size(), 3u);
    std::map<std::string, int64_t> sizes;
    for (const FileInfo& info : sent) {
        sizes[info.getRpath()] = info.getSize();
        EXPECT_TRUE(info.isRegType());
    }
    EXPECT_EQ(sizes, (std::map<std::string, int64_t>{{"x/a", 1}, {"x/b", 2}, {"x/c", 3}}));
    EXPECT_EQ(listNames(agent, target + "/batch/").size(), 3u);
}
