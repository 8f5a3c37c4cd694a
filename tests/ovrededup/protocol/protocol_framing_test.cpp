/*
 * Tests the framing layer of ProtocolCloudDownloader. Each packet is a 4-byte big-endian length
 * and a serialized CloudDownloadHeader, followed by a 4-byte length and a serialized body;
 * `lengthPrefix` writes that layout and `take` reads it back. `Channel` wraps a bufferevent with
 * no socket, so the test adds input bytes itself and reads queued output directly. `threePackets`
 * builds a stream with one Channel, `registerAll` installs recording callbacks on another, and
 * `pump` drives `HandlePacket`. The cases cover arbitrary stream splits, bad lengths and headers,
 * body buffer sizing, header reuse, and one blocking request over a real socketpair with a forked
 * child.
 */
#include <gtest/gtest.h>

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "cloud_downloader.pb.h"
#include "ovrededup/protocol/event_helper.h"
#include "ovrededup/protocol/protocol_cloud_downloader.h"
#include "support/log_tail.h"

using Protocol::ProtocolCloudDownloader;

namespace {

// A channel whose input the test fills by hand, so that every split of the
// byte stream can be tried.
struct Channel {
    // Calls `Init` before `SetBufEvent`, the same order the socketpair test uses on a live
    // channel.
    Channel()
    {
        base = event_base_new();
        // A descriptor of -1 gives a bufferevent with no socket, so no bytes arrive or leave
        // except through `feed` and `drainOutput`.
        bev = bufferevent_socket_new(base, -1, 0);
        EXPECT_EQ(codec.Init(), 0);
        codec.SetBufEvent(bev);
    }
    // Frees the bufferevent before the base it was created on.
    ~Channel()
    {
        bufferevent_free(bev);
        event_base_free(base);
    }
    void feed(const std::string& bytes)
    {
        // A socket bufferevent keeps its input's end frozen for its own reads.
        evbuffer* in = bufferevent_get_input(bev);
        // The second argument 0 selects the end of the buffer. It is unfrozen only for the append
        // and then frozen again, so the bufferevent's state is unchanged.
        evbuffer_unfreeze(in, 0);
        evbuffer_add(in, bytes.data(), bytes.size());
        evbuffer_freeze(in, 0);
    }
    // What the writer side queued for sending.
    std::string drainOutput()
    {
        // Its output's start is frozen the same way for its own writes.
        evbuffer* out = bufferevent_get_output(bev);
        // The string is sized to the whole queued output so one `evbuffer_remove` empties the
        // buffer. `got` is checked to confirm nothing was left behind.
        std::string bytes(evbuffer_get_length(out), '\0');
        // The argument 1 selects the front, which is the end that removal works on.
        evbuffer_unfreeze(out, 1);
        const int got = evbuffer_remove(out, &bytes[0], bytes.size());
        evbuffer_freeze(out, 1);
        EXPECT_EQ(got, static_cast<int>(bytes.size()));
        return bytes;
    }
    // Handles packets while the input holds bytes, as the channel's read callback does.
    int pump()
    {
        // The loop stops on a handler error, when `HandlePacket` reports no complete packet, or
        // when the input is empty. An incomplete packet therefore returns 0 and stays buffered for
        // the next `feed`.
        while (codec.DataSize() > 0) {
            bool hasData = false;
            if (codec.HandlePacket(&hasData) < 0) {
                return -1;
            }
            if (!hasData) {
                break;
            }
        }
        return 0;
    }
    event_base* base;
    bufferevent* bev;
    ProtocolCloudDownloader codec;
};

// Callbacks append one line each, so the vector records both which packets were dispatched and in
// what order.
struct Seen {
    std::vector<std::string> events;
};

// Builds lines such as "CMD_END req" or "CMD_BEGIN resp err:Pool/0/1.bucket". The err suffix
// appears only when the header carries err_info.
std::string describeHeader(Protocol::Message* header)
{
    auto* h = static_cast<CloudDownloadHeader*>(header);
    return CloudDownloadHeader_Command_Name(h->cmd()) + (h->is_req() ? " req" : " resp") +
           (h->has_err_info() ? " err:" + h->err_info().path() : "");
}

// `cbArg` arrives as a Protocol::CallbackArgument whose `context` is the Seen pointer given at
// registration. Appends the partial flag and every file name in list order.
int onFileRequest(Protocol::Message* header, void* body, void* cbArg)
{
    auto* seen = static_cast<Seen*>(static_cast<Protocol::CallbackArgument*>(cbArg)->context);
    auto* request = static_cast<DownloadFileRequest*>(body);
    std::string text = describeHeader(header) + " partial=" + (request->enable_partial() ? "1" : "0");
    for (const auto& file : request->file_list()) {
        text += " " + file.name();
    }
    seen->events.push_back(text);
    return 0;
}

// Records `ret`, `isErr` and the body's status path. For the ST_PARTIAL response in threePackets,
// kExpected holds the resulting line with isErr set.
int onBeginResponse(Protocol::Message* header, void* body, int ret, bool isErr, void* cbArg)
{
    auto* seen = static_cast<Seen*>(static_cast<Protocol::CallbackArgument*>(cbArg)->context);
    seen->events.push_back(describeHeader(header) + " ret=" + std::to_string(ret) + (isErr ? " isErr" : "") +
                           " path=" + static_cast<DownloaderBeginResponse*>(body)->local_status_path());
    return 0;
}

int onEndRequest(Protocol::Message* header, void*, void* cbArg)
{
    auto* seen = static_cast<Seen*>(static_cast<Protocol::CallbackArgument*>(cbArg)->context);
    seen->events.push_back(describeHeader(header));
    return 0;
}

// Three packets as a sender writes them: a request with a body, a response
// with error detail and a partial result, and a request with an empty body.
std::string threePackets()
{
    // Uses a separate writer Channel so its output holds only these three packets and none of the
    // reader's own requests.
    Channel writer;
    DownloadFileRequest files;
    files.set_enable_partial(true);
    // Names of differing lengths, down to a single byte, give segments of several sizes for the
    // split tests.
    for (const char* name : {"0.bucket", "Pool/7/12.bucket", "a"}) {
        auto* info = files.add_file_list();
        info->set_file_type(DownloadFileInfo::BUCKET_TYPE);
        info->set_name(name);
    }
    EXPECT_EQ(writer.codec.SendRequest(CloudDownloadHeader::CMD_DOWNLOAD_FILE, files, 0), 0);
    DownloaderBeginResponse begin;
    begin.set_local_status_path("/var/status");
    ImgErrInfo detail;
    detail.set_path("Pool/0/1.bucket");
    // Passing an ImgErrInfo places it in the header's err_info, which the reader's describeHeader
    // shows as "err:Pool/0/1.bucket".
    EXPECT_EQ(writer.codec.SendResponse(CloudDownloadHeader::CMD_BEGIN, Header_Result_ST_PARTIAL, begin, detail), 0);
    DownloaderEndRequest end;
    EXPECT_EQ(writer.codec.SendRequest(CloudDownloadHeader::CMD_END, end, 0), 0);
    return writer.drainOutput();
}

// Lines in send order. Every reassembly test compares against this exact sequence.
const std::vector<std::string> kExpected = {
    "CMD_DOWNLOAD_FILE req partial=1 0.bucket Pool/7/12.bucket a",
    "CMD_BEGIN resp err:Pool/0/1.bucket ret=55 isErr path=/var/status",
    "CMD_END req",
};

// Request callbacks are registered per command. The BEGIN response callback is attached by sending
// a BEGIN request, whose bytes are then drained so later `drainOutput` calls see only new output.
// A failing ASSERT here only returns from this helper.
void registerAll(Channel& reader, Seen& seen)
{
    ASSERT_EQ(reader.codec.RegisterReqCB(CloudDownloadHeader::CMD_DOWNLOAD_FILE, onFileRequest, &seen), 0);
    ASSERT_EQ(reader.codec.RegisterReqCB(CloudDownloadHeader::CMD_END, onEndRequest, &seen), 0);
    DownloaderBeginRequest begin;
    // Sets the response callback of CMD_BEGIN; the request itself is not read here.
    ASSERT_EQ(reader.codec.SendRequest(CloudDownloadHeader::CMD_BEGIN, begin, onBeginResponse, &seen, 0), 0);
    reader.drainOutput();
}

// Big-endian: 3 becomes 00 00 00 03 and 0x80000000 becomes 80 00 00 00. Only the low byte of each
// shift is kept by the char conversion.
std::string lengthPrefix(uint32_t n)
{
    return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)};
}

}  // namespace

// Split 0 sends everything in the second feed and split == size sends everything in the first.
// Each split uses a fresh reader, so every boundary inside a length field, header or body is
// exercised once.
TEST(WorkerFraming, EverySplitPointOfThreePacketsReassembles)
{
    const std::string stream = threePackets();
    for (size_t split = 0; split <= stream.size(); ++split) {
        Channel reader;
        Seen seen;
        registerAll(reader, seen);
        // At split 0 this feeds an empty string; `pump` then skips its loop because DataSize is 0.
        reader.feed(stream.substr(0, split));
        ASSERT_EQ(reader.pump(), 0) << "split " << split;
        reader.feed(stream.substr(split));
        ASSERT_EQ(reader.pump(), 0) << "split " << split;
        EXPECT_EQ(seen.events, kExpected) << "split " << split;
        // After all three packets the input must be empty, so no byte was left behind or read
        // twice.
        EXPECT_EQ(reader.codec.DataSize(), 0);
    }
}

// Each `pump` sees an incomplete packet until the last byte of that packet arrives. All three
// packets must still come out whole and in order.
TEST(WorkerFraming, OneByteAtATimeReassembles)
{
    const std::string stream = threePackets();
    Channel reader;
    Seen seen;
    registerAll(reader, seen);
    for (char byte : stream) {
        reader.feed(std::string(1, byte));
        ASSERT_EQ(reader.pump(), 0);
    }
    EXPECT_EQ(seen.events, kExpected);
}

// Two bytes cannot hold a length prefix. `HandlePacket` returns 0, clears `hasData` and consumes
// nothing.
TEST(WorkerFraming, FewerThanFourBytesStayInTheInputAndReportNoData)
{
    Channel reader;
    reader.feed(std::string("\0\0", 2));
    bool hasData = true;
    EXPECT_EQ(reader.codec.HandlePacket(&hasData), 0);
    EXPECT_FALSE(hasData);
    EXPECT_EQ(reader.codec.DataSize(), 2);
}

// A length is refused when it is above kMaxSegmentLength or has the top bit set. In the body cases
// a valid CMD_END header comes first, so the refusal comes from checking the body length.
// 0x7fffffff is positive but still over the limit.
TEST(WorkerFraming, OversizedAndNegativeLengthsAreFramingErrors)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string header = [] {
        CloudDownloadHeader h;
        h.set_cmd(CloudDownloadHeader::CMD_END);
        h.set_is_req(true);
        return h.SerializeAsString();
    }();
    // Each case has a name and the bytes fed to a fresh reader.
    const Case cases[] = {
        {"header just over 64 MiB", lengthPrefix(Protocol::kMaxSegmentLength + 1)},
        {"header of negative length", lengthPrefix(0x80000000u)},
        {"header of all ones", lengthPrefix(0xffffffffu)},
        {"body over 64 MiB", lengthPrefix(static_cast<uint32_t>(header.size())) + header + lengthPrefix(0x7fffffffu)},
        {"body of negative length",
         lengthPrefix(static_cast<uint32_t>(header.size())) + header + lengthPrefix(0xfffffff0u)},
    };
    for (const Case& c : cases) {
        Channel reader;
        Seen seen;
        registerAll(reader, seen);
        TestSupport::LogTail log;
        reader.feed(c.bytes);
        EXPECT_EQ(reader.pump(), -1) << c.name;
        EXPECT_TRUE(log.has("bad segment length")) << c.name;
        EXPECT_TRUE(seen.events.empty()) << c.name;
        // Nothing near the announced size was allocated.
        EXPECT_LE(reader.codec.HeaderCapacity(), 64u) << c.name;
        // 65536 is also the body capacity BodyBufferGrowsShrinksAndKeeps expects after a small
        // packet, so a refused length must leave the first buffer in place.
        EXPECT_LE(reader.codec.BodyCapacity(), 65536u) << c.name;
    }
}

// Each packet is well framed but invalid in content. `pump` must return -1, the named line must
// appear in the log, and no callback may run.
TEST(WorkerFraming, HostilePacketsAreRefused)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* logged;
    };
    // Returns a length-prefixed header with only cmd and is_req set, ready to be followed by a
    // body segment.
    auto headerOf = [](int cmd, bool isReq) {
        CloudDownloadHeader h;
        h.set_cmd(static_cast<CloudDownloadHeader_Command>(cmd));
        h.set_is_req(isReq);
        const std::string bytes = h.SerializeAsString();
        return lengthPrefix(static_cast<uint32_t>(bytes.size())) + bytes;
    };
    const Case cases[] = {
        {"empty header", lengthPrefix(0) + lengthPrefix(0), "BUG: no data for parse packet header"},
        {"garbage header", lengthPrefix(3) + "\xff\xff\xff" + lengthPrefix(0), "Failed to parse packet header"},
        {"request nobody serves", headerOf(CloudDownloadHeader::CMD_DOWNLOAD_FILE_INDEX, true) + lengthPrefix(0),
         "not support command: CMD_DOWNLOAD_FILE_INDEX"},
        {"response nobody asked for", headerOf(CloudDownloadHeader::CMD_END, false) + lengthPrefix(0),
         "not support command: CMD_END"},
        {"body that does not parse",
         headerOf(CloudDownloadHeader::CMD_DOWNLOAD_FILE, true) + lengthPrefix(2) + "\x0a\xff",
         "failed to parse cmd[3]: is_req: 1"},
    };
    for (const Case& c : cases) {
        Channel reader;
        Seen seen;
        registerAll(reader, seen);
        TestSupport::LogTail log;
        reader.feed(c.bytes);
        EXPECT_EQ(reader.pump(), -1) << c.name;
        EXPECT_TRUE(log.has(c.logged)) << c.name << "\n" << log.mine();
        EXPECT_TRUE(seen.events.empty()) << c.name;
    }
}

// Serializing a message with no fields set gives zero bytes, so the body segment is only a zero
// length. The reader must still dispatch CMD_END with a default-constructed body.
TEST(WorkerFraming, EmptyBodyDispatchesADefaultMessage)
{
    Channel writer;
    DownloaderEndRequest empty;
    ASSERT_EQ(writer.codec.SendRequest(CloudDownloadHeader::CMD_END, empty, 0), 0);
    const std::string bytes = writer.drainOutput();
    // The body travels as a length of 0 and nothing else.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
    Channel reader;
    Seen seen;
    registerAll(reader, seen);
    reader.feed(bytes);
    ASSERT_EQ(reader.pump(), 0);
    EXPECT_EQ(seen.events, std::vector<std::string>{"CMD_END req"});
}

// The body buffer capacity expected after each step: 65536 for a small body, growth to exactly a
// 30 MiB body, no change for a 20 MiB body, then a shrink to exactly a small body. `bodySize`
// computes the serialized size independently of the codec.
TEST(WorkerFraming, BodyBufferGrowsShrinksAndKeeps)
{
    auto beginResponse = [](size_t pathBytes) {
        Channel writer;
        DownloaderBeginResponse response;
        response.set_local_status_path(std::string(pathBytes, 'p'));
        EXPECT_EQ(writer.codec.SendResponse(CloudDownloadHeader::CMD_BEGIN, 0, response), 0);
        return writer.drainOutput();
    };
    auto bodySize = [](size_t pathBytes) {
        DownloaderBeginResponse response;
        response.set_local_status_path(std::string(pathBytes, 'p'));
        return static_cast<uint64_t>(response.ByteSizeLong());
    };
    const size_t mib = 1024 * 1024;
    Channel reader;
    Seen seen;
    registerAll(reader, seen);
    const struct {
        size_t pathBytes;
        uint64_t capacity;
    } steps[] = {
        {100, 65536},                    // small: the first buffer serves
        {30 * mib, bodySize(30 * mib)},  // grows to exactly the segment
        {20 * mib, bodySize(30 * mib)},  // 20 MiB and more: kept
        {100, bodySize(100)},            // shrinks to the small segment
    };
    for (const auto& step : steps) {
        DownloaderBeginRequest again;
        // Sends a new BEGIN request each round, re-attaching the response callback as registerAll
        // does before the next response is fed.
        ASSERT_EQ(reader.codec.SendRequest(CloudDownloadHeader::CMD_BEGIN, again, onBeginResponse, &seen, 0), 0);
        reader.drainOutput();
        reader.feed(beginResponse(step.pathBytes));
        ASSERT_EQ(reader.pump(), 0);
        EXPECT_EQ(reader.codec.BodyCapacity(), step.capacity) << step.pathBytes;
    }
    EXPECT_EQ(seen.events.size(), 4u);
}

// Sends a response with error detail and then one without, from the same codec. The second header
// must have no err_info and must carry its own ret, so no field is carried over from the first.
TEST(WorkerCommandTable, HeaderFieldsAreWrittenAfresh)
{
    Channel writer;
    ImgErrInfo detail;
    detail.set_path("x");
    DownloaderEndResponse end;
    ASSERT_EQ(writer.codec.SendResponse(CloudDownloadHeader::CMD_END, Header_Result_ST_PARTIAL, end, detail), 0);
    ASSERT_EQ(writer.codec.SendResponse(CloudDownloadHeader::CMD_END, Header_Result_ST_SUCCESS, end), 0);
    const std::string stream = writer.drainOutput();

    // Read back the second packet's header by hand.
    size_t at = 0;
    auto take = [&stream, &at]() {
        const auto* p = reinterpret_cast<const unsigned char*>(stream.data() + at);
        // Reads the big-endian length that `lengthPrefix` writes. `take` then returns the segment
        // and advances `at` past it.
        const uint32_t n = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        std::string bytes = stream.substr(at + 4, n);
        at += 4 + n;
        return bytes;
    };
    CloudDownloadHeader first, second;
    ASSERT_TRUE(first.ParseFromString(take()));
    take();
    ASSERT_TRUE(second.ParseFromString(take()));
    take();
    // The four `take` calls read two headers and two bodies. Ending exactly at the stream's size
    // shows nothing else was written.
    EXPECT_EQ(at, stream.size());
    EXPECT_TRUE(first.has_err_info());
    EXPECT_EQ(first.ret(), Header_Result_ST_PARTIAL);
    EXPECT_FALSE(second.has_err_info());
    EXPECT_EQ(second.ret(), Header_Result_ST_SUCCESS);
    EXPECT_FALSE(second.is_req());
}

TEST(WorkerCommandTable, ResultsOtherThanSuccessAreErrors)
{
    // The static overload judges a result value; the member overloads below read ret from a
    // header.
    EXPECT_FALSE(ProtocolCloudDownloader::IsErr(Header_Result_ST_SUCCESS));
    EXPECT_TRUE(ProtocolCloudDownloader::IsErr(Header_Result_ST_PARTIAL));
    // A header without ret reads as ST_UNKNOWN, an error.
    CloudDownloadHeader bare;
    bare.set_cmd(CloudDownloadHeader::CMD_BEGIN);
    bare.set_is_req(false);
    ProtocolCloudDownloader codec;
    EXPECT_TRUE(codec.IsErr(bare));
    EXPECT_EQ(codec.GetRet(bare), Header_Result_ST_UNKNOWN);
}

TEST(WorkerCommandTable, CommandsOutsideTheTableAreRefused)
{
    // Without `Init` even command 1 is refused, and the log shows cb_ as false.
    ProtocolCloudDownloader uninitialised;
    TestSupport::LogTail log;
    EXPECT_EQ(uninitialised.RegisterReqCB(1, onEndRequest, nullptr), -1);
    EXPECT_TRUE(log.has("BUG: unknown command: [1](max: 5), cb_ is [false]"));
    Channel channel;
    // After `Init`, command 5 is still refused, matching "max: 5" in the log. Accepted commands
    // are therefore below 5.
    EXPECT_EQ(channel.codec.RegisterReqCB(5, onEndRequest, nullptr), -1);
    DownloaderEndRequest end;
    EXPECT_EQ(channel.codec.SendRequest(7, end, 0), -1);
    EXPECT_TRUE(log.has("BUG: unknown command: [7](max: 5), cb_ is [true]"));
    // The refused SendRequest must write nothing to the channel.
    EXPECT_EQ(channel.drainOutput(), "");
}

// A forked child answers one BEGIN request over a Unix socketpair. The parent drives the codec
// through EventHelper with a read callback that pumps packets. `out` is checked right after
// `SendRequest` returns, so this overload returns only after the response has been delivered into
// it.
TEST(WorkerCommandTable, SynchronousRequestOverARealSocketPair)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // The worker end answers in a child process, as vantry does.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Each side closes the other side's descriptor so only one owner remains for each end.
        close(fds[0]);
        char buf[4096];
        // A single read is taken as the request. Its content is ignored because only BEGIN is ever
        // sent.
        ssize_t got = read(fds[1], buf, sizeof(buf));
        (void)got;
        Channel worker;
        DownloaderBeginResponse response;
        response.set_local_status_path("/status");
        worker.codec.SendResponse(CloudDownloadHeader::CMD_BEGIN, 0, response);
        const std::string bytes = worker.drainOutput();
        // `_exit` ends the child without running gtest teardown or static destructors. The status
        // is 0 only if the whole response was written.
        _exit(write(fds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) ? 0 : 1);
    }
    close(fds[1]);
    Protocol::EventHelper loop;
    ASSERT_EQ(loop.CreateChannel(fds[0], nullptr, nullptr, nullptr, nullptr), 0);
    ProtocolCloudDownloader codec;
    ASSERT_EQ(codec.Init(), 0);
    codec.SetBufEvent(loop.GetBufEvent());
    ASSERT_EQ(codec.SetEventHelper(&loop), 0);
    struct Pump {
        static void onRead(bufferevent*, void* arg)
        {
            auto* c = static_cast<ProtocolCloudDownloader*>(arg);
            while (c->DataSize() > 0) {
                bool hasData = false;
                // Unlike `pump`, this stops quietly on an error; a failure then shows up in the
                // checks on `out`.
                if (c->HandlePacket(&hasData) < 0 || !hasData) {
                    break;
                }
            }
        }
    };
    ASSERT_TRUE(loop.ChgBufEvent(Pump::onRead, nullptr, nullptr, &codec));
    DownloaderBeginRequest begin;
    Protocol::callback_response out;
    ASSERT_EQ(codec.SendRequest(CloudDownloadHeader::CMD_BEGIN, begin, &out, 5), 0);
    EXPECT_FALSE(out.isErr);
    EXPECT_EQ(static_cast<DownloaderBeginResponse*>(out.body)->local_status_path(), "/status");
    int status = 0;
    // A status of 0 means the child exited normally with code 0, that is, after a full write.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0);
}
