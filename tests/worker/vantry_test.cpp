// The worker's parameters and the vantry program's refusals, run as a real
// process: every failure ends with a line on standard error and status 255,
// and the parameter file, which holds the repository's credentials, never
// outlives its reading.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cloud_downloader.pb.h"
#include "ovrededup/cloud/control.h"
#include "ovrededup/cloud/sequence_id_mapping.h"
#include "ovrededup/protocol/event_helper.h"
#include "ovrededup/protocol/protocol_cloud_downloader.h"
#include "ovrededup/session/error_conversion.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"
#include "worker/cloud_downloader_params.h"

namespace {

struct ProgramRun {
    // Stays -1 when the child did not exit normally, for example when a signal killed it.
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened yields an empty string.
std::string slurp(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The child process sends its standard output and error to "out" and "err" in dir, then replaces
// itself with the program at OVRE_VANTRY_PATH. The parent waits for it and reads both files back.
// Mode "w" truncates them, so each run in the same dir sees only its own output.
ProgramRun runVantry(const std::vector<std::string>& args, const std::string& dir, int inheritFd = -1)
{
    const std::string outPath = dir + "/out", errPath = dir + "/err";
    const pid_t child = fork();
    if (child == 0) {
        freopen(outPath.c_str(), "w", stdout);
        freopen(errPath.c_str(), "w", stderr);
        // argv[0] is the program path itself, followed by the caller's arguments and the
        // terminating null.
        std::vector<char*> argv{const_cast<char*>(OVRE_VANTRY_PATH)};
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        (void)inheritFd;
        execv(OVRE_VANTRY_PATH, argv.data());
        // Only reached if execv fails. _exit leaves the copied test process without running its
        // exit handlers or flushing its stdio buffers.
        _exit(127);
    }
    ProgramRun run;
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    return run;
}

Json::Value goodParams(int sock)
{
    Json::Value p;
    p["task_json"] = "{\"name\":\"t\",\"target_dir\":\"t.hbk\"}";
    p["repo_json"] =
        "{\"remote_tenant_id\":\"test\",\"remote_key\":\"tester\",\"remote_secret\":\"s3cr3t-key\","
        "\"remote_url\":\"http://127.0.0.1:1/auth/v1.0\",\"retry_connect_times\":0}";
    p["repo_path"] = "/repo";
    p["restore_cache"] = "/repo/t/.restore_dir/u";
    p["uuid"] = "u";
    p["task_id"] = 0;
    p["version_id"] = 2;
    p["sock_control"] = sock;
    p["is_write_prog"] = false;
    return p;
}

std::string writeParams(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(path) << text << "\n";
    return path;
}

}  // namespace

TEST(WorkerParams, KeysAreCheckedInOrderAndByType)
{
    const struct {
        const char* key;
        Json::Value value;  // null: the key is removed
    } cases[] = {
        {"task_json", Json::Value()},
        {"repo_json", 5},
        {"uuid", Json::Value()},
        {"task_id", "3"},
        {"version_id", true},
        {"sock_control", Json::Value()},
        {"is_write_prog", Json::Value()},
        {"is_write_prog", 1},
    };
    for (const auto& c : cases) {
        Json::Value params = goodParams(3);
        if (c.value.isNull()) {
            params.removeMember(c.key);
        } else {
            params[c.key] = c.value;
        }
        Protocol::CLOUD_DOWNLOADER_CTX ctx;
        TestSupport::LogTail log;
        EXPECT_FALSE(ctx.loadFromJson(params)) << c.key;
        EXPECT_TRUE(log.contains(std::string("Error: json has no [") + c.key + "] or type is illegal")) << c.key;
    }
    Protocol::CLOUD_DOWNLOADER_CTX ctx;
    // Fields are copied into the context as given: sock 7 becomes controlSocket, and task_id 0
    // stays 0.
    ASSERT_TRUE(ctx.loadFromJson(goodParams(7)));
    EXPECT_EQ(ctx.controlSocket, 7);
    EXPECT_EQ(ctx.taskId, 0);
    EXPECT_EQ(ctx.restoreCache, "/repo/t/.restore_dir/u");
}

TEST(WorkerParams, TheFileGoesOnceReadAndItsSecretsStayOutOfTheLog)
{
    TestSupport::TempDir dir;
    Json::FastWriter writer;
    const struct {
        const char* name;
        std::string text;
        bool parses;
    } cases[] = {
        {"good", writer.write(goodParams(3)), true},
        {"not json", "{\"repo_json\": \"s3cr3t-key\"", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        const std::string path = writeParams(dir.path() + "/param", c.text);
        Json::Value params;
        TestSupport::LogTail log;
        // Whether or not the text parses, reading removes the file. The malformed case holds the
        // secret itself, and it must still stay out of the log.
        EXPECT_EQ(Protocol::ReadParamFile(path, params), c.parses) << c.name;
        EXPECT_NE(access(path.c_str(), F_OK), 0) << c.name << ": the parameter file is still there";
        EXPECT_EQ(log.all().find("s3cr3t-key"), std::string::npos) << c.name;
    }
    // ParamsForLog keeps fields such as uuid but leaves the secret out.
    EXPECT_EQ(Protocol::ParamsForLog(goodParams(3)).find("s3cr3t"), std::string::npos);
    EXPECT_NE(Protocol::ParamsForLog(goodParams(3)).find("\"uuid\":\"u\""), std::string::npos);
}

TEST(Vantry, RefusesBadStartsWithAMessageAndStatus255)
{
    TestSupport::TempDir dir;
    const std::string missing = dir.path() + "/missing";
    const std::string bad = writeParams(dir.path() + "/bad", "not json at all");
    Json::Value noFlag = goodParams(3);
    noFlag.removeMember("is_write_prog");
    Json::FastWriter writer;
    const std::string lacking = writeParams(dir.path() + "/lacking", writer.write(noFlag));
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* stderrText;
        const char* stdoutText;
    } cases[] = {
        {"no arguments", {}, "no action given", ""},
        {"help", {"--help", "--bkp-cloud-downloader"}, "", "\tvantry --param FILE_PATH:  \t\t  file path "},
        {"option B", {"-B"}, "", "Usage: vantry"},
        {"no param", {"--bkp-cloud-downloader"}, "name no repository", ""},
        {"missing file", {"--bkp-cloud-downloader", "--param", missing}, "cannot read the parameter file", ""},
        {"bad file", {"--param", bad, "--bkp-cloud-downloader"}, "cannot read the parameter file", ""},
        {"lacking key", {"--bkp-cloud-downloader", "--param", lacking}, "did not start", ""},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runVantry(c.args, dir.path());
        EXPECT_EQ(run.status, 255) << c.name;
        // An empty expected text is found at position 0, so these checks only bite for cases with
        // text.
        EXPECT_NE(run.err.find(c.stderrText), std::string::npos) << c.name << ": " << run.err;
        EXPECT_NE(run.out.find(c.stdoutText), std::string::npos) << c.name << ": " << run.out;
    }
    // Files that were read are gone even though the program refused to start. The missing file
    // never existed.
    EXPECT_NE(access(bad.c_str(), F_OK), 0);
    EXPECT_NE(access(lacking.c_str(), F_OK), 0);
}

TEST(Vantry, AClosedControlConnectionEndsTheWorkerWithAFailure)
{
    TestSupport::TempDir dir;
    int fds[2];
    // No SOCK_CLOEXEC is given, so fds[1] stays open across fork and exec, and the number written
    // into sock_control is valid inside the worker.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    Json::Value params = goodParams(fds[1]);
    params["repo_path"] = dir.path();
    params["restore_cache"] = dir.path() + "/t.hbk/.restore_dir/u";
    Json::FastWriter writer;
    const std::string file = writeParams(dir.path() + "/param", writer.write(params));
    // The desktop end is closed before the worker even starts.
    close(fds[0]);
    const ProgramRun run = runVantry({"--bkp-cloud-downloader", "--param", file}, dir.path());
    close(fds[1]);
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.err.find("control connection was lost"), std::string::npos) << run.err;
    EXPECT_NE(access(file.c_str(), F_OK), 0);
}

namespace {

// Handles complete packets while buffered data remains. The loop stops when HandlePacket fails or
// reports no data, leaving a partial packet for the next read event.
void pumpPackets(bufferevent*, void* arg)
{
    auto* codec = static_cast<Protocol::ProtocolCloudDownloader*>(arg);
    while (codec->DataSize() > 0) {
        bool hasData = false;
        if (codec->HandlePacket(&hasData) < 0 || !hasData) {
            break;
        }
    }
}

// A worker of a target that belongs to no local task, on a socket pair, with
// the test's end in an event loop.
class WorkerRun {
public:
    explicit WorkerRun(const std::string& dir)
    {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        Json::Value params = goodParams(fds[1]);
        params["repo_path"] = dir;
        // The cache path is kept so that tests can create it. The "t.hbk" below matches target_dir
        // in task_json.
        params["restore_cache"] = restoreCache = dir + "/t.hbk/.restore_dir/u";
        paramFile = writeParams(dir + "/param", Json::FastWriter().write(params));
        // The cache image of the target exists; the worker makes its control folders.
        std::filesystem::create_directories(dir + "/t.hbk");
        child = fork();
        if (child == 0) {
            // The child drops the test's end, so the test process holds that end alone.
            close(fds[0]);
            execl(OVRE_VANTRY_PATH, OVRE_VANTRY_PATH, "--bkp-cloud-downloader", "--param", paramFile.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent drops the worker's end, so the worker holds it alone and the channel sees the
        // connection end when the worker's end closes.
        close(fds[1]);
        EXPECT_EQ(loop.CreateChannel(fds[0], nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(codec.Init(), 0);
        codec.SetBufEvent(loop.GetBufEvent());
        EXPECT_EQ(codec.SetEventHelper(&loop), 0);
        // pumpPackets receives the codec as its argument, so answers are decoded as they arrive.
        EXPECT_TRUE(loop.ChgBufEvent(pumpPackets, nullptr, nullptr, &codec));
    }
    ~WorkerRun()
    {
        if (child > 0) {
            // SIGUSR1 is the stop signal; the test at 763 shows it ends the worker with status 0.
            // The process is then reaped.
            kill(child, SIGUSR1);
            waitpid(child, nullptr, 0);
        }
    }

    std::string restoreCache;
    std::string paramFile;
    // Set to -1 by a test that ended and reaped the worker itself.
    pid_t child = -1;
    Protocol::EventHelper loop;
    Protocol::ProtocolCloudDownloader codec;
};

}  // namespace

TEST(Vantry, AnswersEveryRequestAndStopsOnSigusr1)
{
    TestSupport::TempDir dir;
    WorkerRun worker(dir.path());
    ASSERT_GT(worker.child, 0);
    // The pid is copied because worker.child is reset to -1 once the test reaps the worker itself.
    const pid_t child = worker.child;
    const std::string& file = worker.paramFile;
    Protocol::ProtocolCloudDownloader& codec = worker.codec;

    // The storage is unreachable: the answers report failures, the worker stays.
    Protocol::callback_response out;
    DownloaderBeginRequest begin;
    ASSERT_EQ(codec.SendRequest(CloudDownloadHeader::CMD_BEGIN, begin, &out, 60), 0);
    EXPECT_TRUE(out.isErr);
    DownloadFileRequest files;
    files.set_enable_partial(false);
    auto* bucket = files.add_file_list();
    bucket->set_file_type(DownloadFileInfo::BUCKET_TYPE);
    bucket->set_name("3");
    ASSERT_EQ(codec.SendRequest(CloudDownloadHeader::CMD_DOWNLOAD_FILE, files, &out, 60), 0);
    EXPECT_TRUE(out.isErr);
    // The download fails, but with a named result rather than ST_UNKNOWN.
    EXPECT_NE(out.ret, Header_Result_ST_UNKNOWN) << "the failure is named";

    // File-index requests naming no backed-up entry are refused; the worker stays.
    const struct {
        int type;
        const char* name;
    } refused[] = {{0, "docs"}, {4, "docs"}, {1, ""}, {3, ""}};
    for (const auto& c : refused) {
        DownloadFileIndexRequest indexes;
        auto* item = indexes.add_path_list();
        item->mutable_db()->set_type(c.type);
        item->mutable_db()->set_name(c.name);
        item->set_relative_file_path("a/b");
        item->set_is_traverse(true);
        ASSERT_EQ(codec.SendRequest(CloudDownloadHeader::CMD_DOWNLOAD_FILE_INDEX, indexes, &out, 60), 0);
        EXPECT_TRUE(out.isErr) << c.type;
        EXPECT_EQ(out.ret, Header_Result_ST_BAD_PARAM) << c.type;
    }

    // SIGTERM while idle does not end the worker; the end exchange still works.
    ASSERT_EQ(kill(child, SIGTERM), 0);
    DownloaderEndRequest end;
    ASSERT_EQ(codec.SendRequest(CloudDownloadHeader::CMD_END, end, &out, 60), 0);
    EXPECT_FALSE(out.isErr);
    // WNOHANG returning 0 means the worker is still running after SIGTERM and the end exchange.
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0);

    // Once cancelled, the next answer carries the reader's keep-alive error, an end's too.
    std::string readerFolder;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() + "/t.hbk/Control")) {
        if (e.path().filename().string().rfind("@reader", 0) == 0) {
            readerFolder = e.path().string();
        }
    }
    ASSERT_FALSE(readerFolder.empty()) << "the begin request made the reader's folder";
    std::ofstream(readerFolder + "/keepalive_error_report") << "{\"error\":24}\n";
    bool fromServer = true;
    const Header_Result authFailed =
        toHeaderResult(OVRE::Dedup::Cloud::Result::of(OVRE::Dedup::Cloud::Result::RESULT_AUTH_FAILED),
                                 fromServer);
    ASSERT_NE(authFailed, Header_Result_ST_SUCCESS);
    ASSERT_EQ(codec.SendRequest(CloudDownloadHeader::CMD_END, end, &out, 60), 0);
    EXPECT_TRUE(out.isErr);
    EXPECT_EQ(out.ret, authFailed);

    ASSERT_EQ(kill(child, SIGUSR1), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Prevents the destructor from signalling and waiting on a pid that has already been reaped.
    worker.child = -1;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parameter file is also gone after a clean run.
    EXPECT_NE(access(file.c_str(), F_OK), 0);
}

namespace {

// The mapping database with one row, and the first byte of its index's root
// page flipped: the file opens, a lookup through the index fails.
void writeDamagedMapping(const std::string& path)
{
    {
        // The block makes the mapping object go away before sqlite opens the same file directly.
        OVRE::Dedup::Cloud::SeqIDMapping mapping;
        ASSERT_TRUE(mapping.init(path, OVRE::Dedup::Cloud::SeqIDMapping::JOURNAL_FULL_SYNC, -1));
        ASSERT_TRUE(mapping.open(true));
        ASSERT_TRUE(mapping.add("Pool/0/0/3.bucket", "5"));
        ASSERT_TRUE(mapping.close());
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE type='index'", -1, &stmt, nullptr),
              SQLITE_OK);
    // Only the first index row is used, which is why the database is given a single row.
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const long page = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const long pageSize = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // Page numbers start at 1, so page 1 begins at offset 0. XOR with 0xFF below inverts every bit
    // of that page's first byte.
    f.seekg((page - 1) * pageSize);
    const char byte = static_cast<char>(f.get());
    f.seekp((page - 1) * pageSize);
    f.put(static_cast<char>(byte ^ 0xFF));
}

}  // namespace

// A bucket lookup in a mapping database that fails is a local failure: never
// damaged data, never excused by the partial option, and its answer names the
// database.
TEST(Vantry, AFailingMappingDatabaseIsALocalErrorWithItsPath)
{
    TestSupport::TempDir dir;
    WorkerRun worker(dir.path());
    std::filesystem::create_directories(worker.restoreCache);
    Protocol::callback_response out;
    DownloaderBeginRequest begin;
    ASSERT_EQ(worker.codec.SendRequest(CloudDownloadHeader::CMD_BEGIN, begin, &out, 60), 0);
    std::string readerFolder;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() + "/t.hbk/Control")) {
        if (e.path().filename().string().rfind("@reader", 0) == 0) {
            readerFolder = e.path().string();
        }
    }
    ASSERT_FALSE(readerFolder.empty()) << "the begin request made the reader's folder";
    using OVRE::Dedup::Cloud::Control;
    // The file the worker uses for bucket lookups, named from Control's static parts in the reader
    // folder. The answer must name this exact path.
    const std::string mapping = readerFolder + "/" + Control::seqMappingFileName_ + Control::strGenerateSuffix_;
    writeDamagedMapping(mapping);

    // Both values of the partial option give the same local failure.
    for (bool partial : {true, false}) {
        SCOPED_TRACE(partial ? "partial" : "whole");
        DownloadFileRequest files;
        files.set_enable_partial(partial);
        auto* bucket = files.add_file_list();
        bucket->set_file_type(DownloadFileInfo::BUCKET_TYPE);
        bucket->set_name("3");
        ASSERT_EQ(worker.codec.SendRequest(CloudDownloadHeader::CMD_DOWNLOAD_FILE, files, &out, 60), 0);
        EXPECT_TRUE(out.isErr);
        EXPECT_EQ(out.ret, Header_Result_ST_UNKNOWN);
        ASSERT_NE(out.header, nullptr);
        const auto* header = static_cast<const CloudDownloadHeader*>(out.header);
        ASSERT_TRUE(header->has_err_info());
        // from_server false marks the failure as local to the worker.
        EXPECT_FALSE(header->err_info().from_server());
        EXPECT_EQ(header->err_info().path(), mapping);
    }
}
