// The agent's reads against the test Swift on loopback (the CTest fixture of
// transfer_real_swift starts it; disabled in the plain run). The objects go
// in through the test uploader, which stores a file above 100 MiB as a
// dynamic large object with its segments below its name.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/error_code.h"
#include "read_agent.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;
using TransferTest::ReadAgent;
using TransferTest::readRepo;

namespace {

// 100 MiB (100 × 1048576); big is kSegment + 1 bytes, one byte over the size at which the uploader
// switches to a large object.
constexpr long long kSegment = 104857600;

// Reads the file named by OVRE_SWIFT_AUTH_ENV and maps each "export NAME=value" line to NAME and
// the text after the first '='; 7 is the length of "export ", so "export ST_KEY=k" gives ST_KEY
// mapped to "k". Other lines are skipped, and with the variable unset the stream never opens and
// the map stays empty, which the tests' ST_AUTH check reports.
std::map<std::string, std::string> swiftSettings()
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

// ST_USER is split at its first ':', so "acct:name" gives tenant "acct" and key "name"; ST_KEY
// becomes the secret and ST_AUTH the auth URL.
Json::Value swiftOptions()
{
    std::map<std::string, std::string> st = swiftSettings();
    const std::string user = st["ST_USER"];
    Json::Value o(Json::objectValue);
    o["remote_tenant_id"] = user.substr(0, user.find(':'));
    o["remote_key"] = user.substr(user.find(':') + 1);
    o["remote_secret"] = st["ST_KEY"];
    o["remote_url"] = st["ST_AUTH"];
    o["retry_connect_times"] = 0;
    return o;
}

// Runs a command with the store's settings in its environment.
int runWithStore(const std::string& command)
{
    std::string env;
    for (const auto& kv : swiftSettings()) {
        env += kv.first + "='" + kv.second + "' ";
    }
    return std::system(("env " + env + command).c_str());
}

// Mostly a hole: cheap on disk, yet marked at the ends of its ranges so that
// a range fetched or merged at the wrong place shows.
void writeMarkedSparse(const std::string& path, long long size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    for (long long at : {0LL, 4095LL, kSegment / 2, kSegment - 1, kSegment, size - 1}) {
        if (at < size) {
            const char mark = static_cast<char>('A' + at % 23);
            ASSERT_EQ(pwrite(fd, &mark, 1, at), 1);
        }
    }
    ::close(fd);
}

// Byte i is (7i + i/251) mod 256, e.g. i = 251 gives 1757 + 1 = 1758, and 1758 mod 256 = 222.
void writePattern(const std::string& path, long long size)
{
    std::ofstream out(path, std::ios::binary);
    for (long long i = 0; i < size; ++i) {
        out.put(static_cast<char>((i * 7 + i / 251) & 0xff));
    }
}

// Compares the files 1 MiB at a time: a differing read count means different lengths, and both
// reads returning zero bytes together means the files are equal. A file that cannot be opened
// gives false.
bool sameBytes(const std::string& a, const std::string& b)
{
    std::ifstream x(a, std::ios::binary);
    std::ifstream y(b, std::ios::binary);
    if (!x || !y) {
        return false;
    }
    std::vector<char> bx(1 << 20);
    std::vector<char> by(1 << 20);
    for (;;) {
        x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
        y.read(by.data(), static_cast<std::streamsize>(by.size()));
        if (x.gcount() != y.gcount() || !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin())) {
            return false;
        }
        if (x.gcount() == 0) {
            return true;
        }
    }
}

// One target in the store, put there once for all cases of this file:
//   empty (0 bytes), five (5 MiB), big (100 MiB + 1 byte, a large object),
//   sub/x, sub/deeper/y; everything as "<id>/<path>.1" below a target id of
//   its own, plus the uploader's two control objects.
class SwiftTarget {
public:
    // Built on first use by whichever test runs first and destroyed at program exit, so every test
    // in the run shares one upload and one cleanup.
    static SwiftTarget& get()
    {
        static SwiftTarget target;
        return target;
    }
    const std::string& id() const { return id_; }
    std::string local(const std::string& rpath) const { return folder_ + "/" + rpath; }
    bool ok() const { return ok_; }

private:
    SwiftTarget()
    {
        // The process id keeps both the local folder and the target id apart between runs against
        // the same store.
        folder_ = dir_.path() + "/read-" + std::to_string(getpid());
        id_ = "read-" + std::to_string(getpid());
        mkdir(folder_.c_str(), 0700);
        mkdir((folder_ + "/sub").c_str(), 0700);
        mkdir((folder_ + "/sub/deeper").c_str(), 0700);
        // The temporary stream creates the file with zero bytes.
        std::ofstream(local("empty"));
        writePattern(local("five"), 5LL << 20);
        writeMarkedSparse(local("big"), kSegment + 1);
        std::ofstream(local("sub/x")) << "x";
        std::ofstream(local("sub/deeper/y")) << "yy";
        // ok_ is true only if the uploader exits with 0; because of &&, the placeholder put below
        // runs only in that case.
        ok_ = runWithStore(std::string(OVRE_TEST_PYTHON) + " " + OVRE_SWIFT_UPLOAD + " " + folder_ +
                           " > /dev/null") == 0;
        // A placeholder object stands for a folder with nothing below it.
        const std::string put =
            "from swiftclient import client as c; import os; "
            "c.Connection(authurl=os.environ['ST_AUTH'], user=os.environ['ST_USER'], key=os.environ['ST_KEY'])"
            ".put_object('_BACKUP_CONTAINER', '" +
            id_ + "/hollow', contents=b'', content_type='application/directory')";
        ok_ = ok_ && runWithStore(std::string(OVRE_TEST_PYTHON) + " -c \"" + put + "\"") == 0;
    }
    // The store outlives the run: its 100 MiB must not pile up run after run.
    ~SwiftTarget()
    {
        // Lists every object under "<id>/" in _BACKUP_CONTAINER with full_listing, so paging
        // leaves none behind, and deletes each one.
        const std::string drop =
            "from swiftclient import client as c; import os; "
            "k = c.Connection(authurl=os.environ['ST_AUTH'], user=os.environ['ST_USER'], key=os.environ['ST_KEY']); "
            "[k.delete_object('_BACKUP_CONTAINER', o['name']) for o in "
            "k.get_container('_BACKUP_CONTAINER', prefix='" +
            id_ + "/', full_listing=True)[1]]";
        runWithStore(std::string(OVRE_TEST_PYTHON) + " -c \"" + drop + "\"");
    }
    TestSupport::TempDir dir_;
    std::string folder_;
    std::string id_;
    bool ok_ = false;
};

// Name, size and folder flag of one listing entry; equality compares all three, so comparing
// vectors checks order as well.
struct NamedEntry {
    std::string name;
    long long size;
    bool folder;
    bool operator==(const NamedEntry& o) const { return name == o.name && size == o.size && folder == o.folder; }
};

// Lets gtest print a mismatching entry as "name/:size" for a folder and "name:size" for a file.
std::ostream& operator<<(std::ostream& out, const NamedEntry& e)
{
    return out << e.name << (e.folder ? "/" : "") << ":" << e.size;
}

}  // namespace

TEST(RealSwift, DISABLED_DownloadListOfEmptyMidAndLargeObjectsByteIdentical)
{
    ASSERT_FALSE(swiftSettings()["ST_AUTH"].empty()) << "no OVRE_SWIFT_AUTH_ENV";
    SwiftTarget& target = SwiftTarget::get();
    ASSERT_TRUE(target.ok());
    ReadAgent agent(readRepo(swiftOptions()));
    agent.setTargetId(target.id());
    TestSupport::TempDir dest;

    long long progressed = 0;
    std::list<FileInfo> infos;
    // Each pair maps a remote object to a local destination; infos gets one entry per pair in that
    // order, and the callback sums the bytes it is told about.
    ASSERT_TRUE(agent.recvFileList(
        {{"empty.1", dest.path() + "/empty"}, {"five.1", dest.path() + "/five"}, {"big.1", dest.path() + "/big"}},
        [&](long long n) {
            progressed += n;
            return true;
        },
        infos))
        << getError() << " " << getErrorMsg();
    for (const char* name : {"empty", "five", "big"}) {
        EXPECT_TRUE(sameBytes(dest.path() + "/" + name, target.local(name))) << name;
    }
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos.back().getRpath(), "big.1");
    EXPECT_EQ(infos.back().getSize(), kSegment + 1);
    // empty adds nothing, so the total is 5 MiB plus the 100 MiB + 1 of big.
    EXPECT_EQ(progressed, (5LL << 20) + kSegment + 1);

    // A folder that is not there is our side's failure; a missing object the store's.
    FileInfo info;
    EXPECT_FALSE(agent.recvFile("five.1", dest.path() + "/no/such/five", nullptr, info));
    EXPECT_EQ(getError(), ERR_LOCAL_NOT_EXIST);
    EXPECT_FALSE(agent.recvFile("missing.1", dest.path() + "/missing", nullptr, info));
    EXPECT_EQ(getError(), ERR_NOT_EXIST);
    // "sub" exists only as a prefix of other objects, so it is a folder and is not fetched.
    EXPECT_FALSE(agent.recvFile("sub", dest.path() + "/sub", nullptr, info));
    EXPECT_EQ(getError(), ERR_NOT_REGULAR);
    struct stat st {};
    // The failed fetches leave no file at their destinations.
    EXPECT_NE(::stat((dest.path() + "/missing").c_str(), &st), 0);
    EXPECT_NE(::stat((dest.path() + "/sub").c_str(), &st), 0);
}

TEST(RealSwift, DISABLED_StatOfObjectsFoldersAndMissingObjects)
{
    ASSERT_FALSE(swiftSettings()["ST_AUTH"].empty()) << "no OVRE_SWIFT_AUTH_ENV";
    SwiftTarget& target = SwiftTarget::get();
    ASSERT_TRUE(target.ok());
    ReadAgent agent(readRepo(swiftOptions()));
    agent.setTargetId(target.id());

    // "hollow" is the placeholder object, so it stats as a folder of size 0; "" is the target
    // root; "su" is a prefix of "sub" but not a whole name, so it is not found.
    struct Case {
        const char* path;
        ErrorCode code;  // ERR_NONE: found
        int type;        // 1 file, 2 folder
        long long size;
    } cases[] = {
        {"five.1", ERR_NONE, 1, 5LL << 20},
        {"big.1", ERR_NONE, 1, kSegment + 1},
        {"empty.1", ERR_NONE, 1, 0},
        {"sub", ERR_NONE, 2, -1},
        {"sub/deeper", ERR_NONE, 2, -1},
        {"hollow", ERR_NONE, 2, 0},
        {"", ERR_NONE, 2, -1},
        {"missing", ERR_NOT_EXIST, 0, -1},
        {"sub/missing", ERR_NOT_EXIST, 0, -1},
        {"su", ERR_NOT_EXIST, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FileInfo info;
        const bool found = agent.remote_stat(c.path, info, false);
        EXPECT_EQ(found, c.code == ERR_NONE) << getError();
        if (!found) {
            EXPECT_EQ(getError(), c.code);
            continue;
        }
        EXPECT_EQ(info.isRegType(), c.type == 1);
        EXPECT_EQ(info.isDirType(), c.type == 2);
        if (c.size >= 0) {
            EXPECT_EQ(info.getSize(), c.size);
        }
    }
    // isFileExist accepts only regular objects: a prefix folder gives ERR_NOT_EXIST and the
    // placeholder gives ERR_NOT_REGULAR, while isExist also accepts a folder.
    EXPECT_TRUE(agent.isFileExist("five.1"));
    EXPECT_FALSE(agent.isFileExist("sub"));
    EXPECT_EQ(getError(), ERR_NOT_EXIST);
    EXPECT_FALSE(agent.isFileExist("hollow"));
    EXPECT_EQ(getError(), ERR_NOT_REGULAR);
    EXPECT_TRUE(agent.isExist("sub/deeper"));
    std::list<FileInfo> infos;
    // infos follows request order even though the stats run in parallel: first sub/x.1 with 1
    // byte, last sub/deeper/y.1 with 2.
    ASSERT_TRUE(agent.remote_stat_file_parallel({"sub/x.1", "five.1", "sub/deeper/y.1"}, infos)) << getError();
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos.front().getSize(), 1);
    EXPECT_EQ(infos.back().getSize(), 2);
    EXPECT_EQ(infos.back().getRpath(), "sub/deeper/y.1");
}

TEST(RealSwift, DISABLED_PagedListingsWithAndWithoutTheDelimiter)
{
    ASSERT_FALSE(swiftSettings()["ST_AUTH"].empty()) << "no OVRE_SWIFT_AUTH_ENV";
    SwiftTarget& target = SwiftTarget::get();
    ASSERT_TRUE(target.ok());
    // Pages of two entries: every listing here spans several.
    setenv("SWIFT_AGENT_PAGE_SIZE", "2", 1);
    ReadAgent agent(readRepo(swiftOptions()));
    agent.setTargetId(target.id());

    std::list<FileInfo> entries;
    ASSERT_TRUE(agent.listDir("", entries)) << getError();
    std::vector<NamedEntry> level;
    for (const FileInfo& e : entries) {
        // Folders store -1 in place of a size, so only file sizes are compared.
        level.push_back({e.getRpath(), e.isDirType() ? -1 : e.getSize(), e.isDirType()});
    }
    // Entries come in byte order, so "Control" with its upper-case C sorts before the lower-case
    // names; the large object's segments do not appear, and the placeholder shows as a folder.
    EXPECT_EQ(level, (std::vector<NamedEntry>{{"Control", -1, true},
                                              {"big.1", kSegment + 1, false},
                                              {"empty.1", 0, false},
                                              {"five.1", 5LL << 20, false},
                                              {"hollow", -1, true},
                                              {"sub", -1, true}}));
    std::list<std::string> names;
    ASSERT_TRUE(agent.listDir("sub", names));
    EXPECT_EQ(names, (std::list<std::string>{"deeper", "x.1"}));
    // The placeholder lists as an empty folder, not as an error.
    ASSERT_TRUE(agent.listDir("hollow", names));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(agent.listDir("five.1", names));
    EXPECT_EQ(getError(), ERR_NOT_DIR);
    EXPECT_FALSE(agent.listDir("missing", names));
    EXPECT_EQ(getError(), ERR_NOT_EXIST);

    std::vector<NamedEntry> all;
    // The recursive walk reports objects only, with paths from the target root: no folders, no
    // placeholder and no segments, but the two control objects under Control/@writer are included.
    ASSERT_TRUE(agent.listDirRecursive(
        "",
        [&](const FileInfo& f, void*) {
            all.push_back({f.getRpath(), f.getSize(), false});
            return true;
        },
        nullptr))
        << getError();
    EXPECT_EQ(all, (std::vector<NamedEntry>{{"Control/@writer/v1.1.-1.1.0.none.none.cinfo", 0, false},
                                            {"Control/@writer/v1.cformat", 0, false},
                                            {"big.1", kSegment + 1, false},
                                            {"empty.1", 0, false},
                                            {"five.1", 5LL << 20, false},
                                            {"sub/deeper/y.1", 2, false},
                                            {"sub/x.1", 1, false}}));
    // Restores the environment so later tests see the default page size.
    unsetenv("SWIFT_AGENT_PAGE_SIZE");
}
