/*
 * Drives the libevent wrapper through its loop and channel calls. The cases cover a loop turn with
 * nothing pending, one-shot user events, the limit of one buffered channel, buffer size queries,
 * stopping the loop once the output has drained, a read channel without buffers, and a plain
 * connection with no TLS. Each channel case uses a UNIX socket pair: the helper owns one end, and
 * the case reads or writes the other. The callbacks only count calls through their argument, so
 * cases can check how often they ran.
 */
#include <gtest/gtest.h>

#include <event2/buffer.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "ovrededup/core/log_tail.h"
#include "ovrededup/protocol/event_helper.h"

using Protocol::EventHelper;

namespace {

// Event callback that counts its firings in the int passed as its argument.
void countCb(evutil_socket_t, short, void* arg)
{
    ++*static_cast<int*>(arg);
}

// Read callback that only counts calls and drains nothing, so received bytes stay in the input
// buffer for the size checks.
void readCb(bufferevent*, void* arg)
{
    ++*static_cast<int*>(arg);
}

// Holds both ends of a socketpair and closes whichever ends it still owns when destroyed.
class SocketPair {
public:
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    ~SocketPair()
    {
        for (int fd : fds) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    // The channel owns our end once it is created.
    int giveMine()
    {
        // Sets the slot to -1 so that the destructor does not close a descriptor now owned by the
        // helper.
        int fd = fds[0];
        fds[0] = -1;
        return fd;
    }
    int peer() const { return fds[1]; }

private:
    int fds[2] = {-1, -1};
};

TEST(EventHelper, LoopOnceWithNothingReadyReturnsAtOnce)
{
    EventHelper helper;
    ASSERT_NE(helper.GetBase(), nullptr);
    const auto start = std::chrono::steady_clock::now();
    // LoopOnce with nothing pending must return rather than block, and the one-second bound
    // catches a turn that blocks.
    EXPECT_EQ(helper.LoopOnce(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(EventHelper, UserEventFiresOnceOnTheNextTurn)
{
    EventHelper helper;
    int fired = 0;
    event* ev = nullptr;
    ASSERT_EQ(helper.AddUserTriggerEvent(countCb, &fired, &ev), 0);
    ASSERT_NE(ev, nullptr);
    // Before the trigger, a turn runs nothing. The next turn after TriggerEvent runs the callback
    // once, and a further turn runs nothing, so a trigger fires only once.
    ASSERT_EQ(helper.LoopOnce(), 0);
    EXPECT_EQ(fired, 0);
    ASSERT_EQ(helper.TriggerEvent(ev), 0);
    ASSERT_EQ(helper.LoopOnce(), 0);
    EXPECT_EQ(fired, 1);
    ASSERT_EQ(helper.LoopOnce(), 0);
    EXPECT_EQ(fired, 1);

    // A trigger timed 30 seconds out is cancelled before it fires, and a null event is refused
    // with -1.
    ASSERT_EQ(helper.TriggerTimedEvent(ev, 30), 0);
    ASSERT_EQ(helper.UnTriggerEvent(ev), 0);
    EXPECT_EQ(helper.TriggerEvent(nullptr), -1);
}

TEST(EventHelper, OnlyOneChannel)
{
    EventHelper helper;
    SocketPair a, b;
    int reads = 0;
    ASSERT_EQ(helper.CreateChannel(a.giveMine(), readCb, nullptr, nullptr, &reads), 0);
    bufferevent* first = helper.GetBufEvent();
    TestSupport::LogTail log;
    // A second channel, made by either call, fails with -1 and is logged, and the first buffer
    // event stays in place.
    EXPECT_EQ(helper.CreateChannel(b.peer(), readCb, nullptr, nullptr, &reads), -1);
    EXPECT_EQ(helper.AddBufEvent(b.peer(), readCb, nullptr, &reads), -1);
    EXPECT_TRUE(log.contains("BUG: Only 1 buffer event can be registered"));
    EXPECT_TRUE(log.contains("Only 1 buffer event can be registered"));
    EXPECT_EQ(helper.GetBufEvent(), first);
    int fd = -1;
    ASSERT_EQ(helper.GetFD(fd), 0);
    EXPECT_GE(fd, 0);
    // After DisConnect the buffer event is gone, and Write fails with -1.
    EXPECT_EQ(helper.DisConnect(), 0);
    EXPECT_EQ(helper.GetBufEvent(), nullptr);
    EXPECT_EQ(helper.Write("x", 1), -1);
}

TEST(EventHelper, BufferSizesSelectInputFirst)
{
    EventHelper helper;
    SocketPair pair;
    int reads = 0;
    ASSERT_EQ(helper.CreateChannel(pair.giveMine(), readCb, nullptr, nullptr, &reads), 0);
    ASSERT_EQ(write(pair.peer(), "12345", 5), 5);
    // Polls up to 100 turns, 1 ms apart, until the read callback has run.
    for (int i = 0; i < 100 && reads == 0; ++i) {
        helper.LoopOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(reads, 1);
    ASSERT_EQ(helper.Write("abc", 3), 0);
    // The 5 received bytes stay in the input, and the 3 written bytes wait in the output because
    // no turn has flushed them yet.
    EXPECT_EQ(helper.GetBufSize(EventHelper::BUF_INPUT), 5u);
    EXPECT_EQ(helper.GetBufSize(EventHelper::BUF_OUTPUT), 3u);
    // With both bits set the input size, 5, is returned, and a mask of 0 gives 0.
    EXPECT_EQ(helper.GetBufSize(EventHelper::BUF_INPUT | EventHelper::BUF_OUTPUT), 5u);
    EXPECT_EQ(helper.GetBufSize(0), 0u);
    EXPECT_TRUE(helper.HasDataInBuf(EventHelper::BUF_INPUT));
    EXPECT_TRUE(helper.HasDataInBuf(EventHelper::BUF_OUTPUT));
}

TEST(EventHelper, StopLoopWithFlushWaitsForTheOutput)
{
    EventHelper helper;
    SocketPair pair;
    int reads = 0;
    ASSERT_EQ(helper.CreateChannel(pair.giveMine(), readCb, nullptr, nullptr, &reads), 0);

    // More than the socket takes at once, so that the output drains over several turns.
    const std::string payload(4 * 1024 * 1024, 'p');
    ASSERT_EQ(helper.Write(payload.data(), static_cast<int>(payload.size())), 0);
    // The stop with flush is requested before the loop starts, and the loop then runs until the
    // output is empty.
    ASSERT_EQ(helper.StopLoop(true), 0);

    std::string received;
    // The reader drains the peer end so that the socket frees space; without it the output could
    // not empty and StartLoop would not return.
    std::thread reader([&] {
        char buf[65536];
        while (received.size() < payload.size()) {
            const ssize_t n = read(pair.peer(), buf, sizeof(buf));
            if (n <= 0) {
                break;
            }
            received.append(buf, static_cast<size_t>(n));
        }
    });
    ASSERT_EQ(helper.StartLoop(), 0);
    // The loop ended only once everything had left the output buffer.
    EXPECT_EQ(helper.GetBufSize(EventHelper::BUF_OUTPUT), 0u);
    reader.join();
    EXPECT_EQ(received.size(), payload.size());

    // The channel's own callbacks are back.
    bufferevent_data_cb rd = nullptr;
    void* arg = nullptr;
    // Reads back the read callback and its argument, which must again be the ones given to
    // CreateChannel.
    bufferevent_getcb(helper.GetBufEvent(), &rd, nullptr, nullptr, &arg);
    EXPECT_EQ(rd, readCb);
    EXPECT_EQ(arg, &reads);
}

// Lets stopCb reach the helper it stops and count how often it ran.
struct StopFromLoop {
    EventHelper* helper;
    int stops = 0;
};

void stopCb(evutil_socket_t, short, void* arg)
{
    StopFromLoop* s = static_cast<StopFromLoop*>(arg);
    ++s->stops;
    s->helper->StopLoop(true);
}

// Runs the loop with a stop asked for on its first turn and a timer 30 s out:
// the loop must end on the stop, long before the timer.
void expectStopsAtOnce(EventHelper& helper)
{
    // Both events are added and the 30-second timer is set before the stop is triggered, so that
    // both are pending when the loop starts.
    StopFromLoop stop{&helper};
    int fired = 0;
    event* now = nullptr;
    event* later = nullptr;
    ASSERT_EQ(helper.AddUserTriggerEvent(stopCb, &stop, &now), 0);
    ASSERT_EQ(helper.AddUserTriggerEvent(countCb, &fired, &later), 0);
    ASSERT_EQ(helper.TriggerTimedEvent(later, 30), 0);
    ASSERT_EQ(helper.TriggerEvent(now), 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(helper.StartLoop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(stop.stops, 1);
    // Zero firings show that the loop ended before the 30-second timer was due.
    EXPECT_EQ(fired, 0);
}

TEST(EventHelper, StopLoopWithFlushOnEmptyOutputOrWithoutChannelBreaksAtOnce)
{
    EventHelper bare;
    // Here no channel exists at all; the second helper has a channel whose output is empty.
    expectStopsAtOnce(bare);

    EventHelper helper;
    SocketPair pair;
    ASSERT_EQ(helper.CreateChannel(pair.giveMine(), nullptr, nullptr, nullptr, nullptr), 0);
    expectStopsAtOnce(helper);
}

TEST(EventHelper, ReadChannelWithoutBuffer)
{
    EventHelper helper;
    SocketPair pair;
    int fired = 0;
    event* ev = nullptr;
    // The helper watches the peer end without buffers, and the write goes in at the other end so
    // that the peer becomes readable.
    ASSERT_EQ(helper.CreateNoBufReadChannel(pair.peer(), countCb, &fired, &ev), 0);
    ASSERT_EQ(write(pair.giveMine(), "z", 1), 1);
    for (int i = 0; i < 100 && fired == 0; ++i) {
        helper.LoopOnce();
    }
    // At least one firing, because countCb never reads the byte, so the end may stay readable on
    // later turns.
    EXPECT_GE(fired, 1);
}

TEST(EventHelper, NoTlsFingerprint)
{
    EventHelper helper;
    std::string out = "unchanged";
    // A helper without a TLS connection reports no TLS, and GetCertFingerPrint returns false
    // without changing the string.
    EXPECT_FALSE(helper.isSSLConnection());
    EXPECT_FALSE(helper.GetCertFingerPrint(out));
    EXPECT_EQ(out, "unchanged");
}

}  // namespace
