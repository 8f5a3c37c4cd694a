/*
 * Checks the whole-transfer read and write helpers. They must loop over short transfers and over
 * calls cut by signals, and return short only at the end of the data. Positioned calls must leave
 * the file position alone, and failures must show as -1 or false with errno set. Pipes fed a few
 * bytes at a time force short reads. A SIGUSR1 handler installed without SA_RESTART, driven by
 * interrupt(), makes blocked calls fail with EINTR so that the retry loops run. File cases use a
 * fixture that writes known bytes to a scratch file and opens it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/read_full.h"
#include "base/unique_fd.h"
#include "support/file_util.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;

namespace {

// The signal handler increments this while other threads read it, so it is atomic. interrupt()
// polls it to see each signal handled.
std::atomic<int> gSignals{0};

void countSignal(int)
{
    gSignals.fetch_add(1);
}

// SIGUSR1 is caught without SA_RESTART while this lives: a read or write that
// blocks fails with EINTR instead of being restarted by the kernel.
class InterruptingSignal {
public:
    InterruptingSignal()
    {
        // Zero-initialising the struct leaves sa_flags without SA_RESTART, which is what makes
        // blocked calls return EINTR.
        struct sigaction action = {};
        action.sa_handler = countSignal;
        sigemptyset(&action.sa_mask);
        // The previous action is saved in old_ so the destructor can put it back for later tests.
        sigaction(SIGUSR1, &action, &old_);
    }
    ~InterruptingSignal() { sigaction(SIGUSR1, &old_, nullptr); }
    // A copy would restore the old action a second time, so copying is deleted.
    InterruptingSignal(const InterruptingSignal&) = delete;
    InterruptingSignal& operator=(const InterruptingSignal&) = delete;

private:
    struct sigaction old_;
};

struct Pipe {
    Pipe()
    {
        int fds[2];
        // O_CLOEXEC keeps these descriptors out of any child the process execs.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
        // The UniqueFd members own the two ends and close them.
        in.reset(fds[0]);
        out.reset(fds[1]);
    }
    UniqueFd in;
    UniqueFd out;
};

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Signals `target` a number of times a few milliseconds apart, so that most
// signals find it blocked in a call. Two pending signals of one kind merge
// into one, so each is seen handled before the next is sent.
void interrupt(pthread_t target, int times)
{
    for (int i = 0; i < times; ++i) {
        const int before = gSignals.load();
        pthread_kill(target, SIGUSR1);
        // Waits up to about 5000 one-millisecond pauses for the handler count to rise.
        for (int waited = 0; gSignals.load() == before && waited < 5000; ++waited) {
            pause(1);
        }
        // The short pause gives the target time to re-enter its blocking call before the next
        // signal arrives.
        pause(2);
    }
}

const std::string kText = "The quick brown fox jumps over the lazy dog";

}  // namespace

TEST(ReadFull, GathersShortPipeReadsAndIsShortOnlyAtTheEnd)
{
    Pipe pipe;
    std::thread writer([&pipe] {
        // Three bytes at a time: every read of the other side comes back short.
        for (size_t at = 0; at < kText.size(); at += 3) {
            const std::string piece = kText.substr(at, 3);
            EXPECT_EQ(::write(pipe.out.get(), piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
            pause(1);
        }
        // Closing the write end is what makes the reader's final call return 0.
        pipe.out.reset();  // the reader sees the end
    });
    std::string head(10, '\0');
    // These ten bytes have to be gathered from several three-byte writes.
    EXPECT_EQ(readFull(pipe.in.get(), &head[0], 10), 10);
    EXPECT_EQ(head, kText.substr(0, 10));
    std::string rest(100, '\0');
    // The text is 43 bytes long, so 33 remain. Asking for 100 must return 33, and only after the
    // writer closes its end.
    const long long n = readFull(pipe.in.get(), &rest[0], 100);
    writer.join();
    ASSERT_EQ(n, static_cast<long long>(kText.size() - 10)) << "short at the end of the data only";
    EXPECT_EQ(rest.substr(0, static_cast<size_t>(n)), kText.substr(10));
    // Once at end of data, a further read returns 0.
    EXPECT_EQ(readFull(pipe.in.get(), &rest[0], 100), 0);
}

TEST(ReadFull, RetriesReadsAndWritesCutBySignals)
{
    InterruptingSignal handler;
    const pthread_t self = pthread_self();
    {
        // The set-up does interrupt: a plain read on it fails with EINTR.
        Pipe pipe;
        std::thread signaller([self] { interrupt(self, 5); });
        char byte = 0;
        errno = 0;
        // No data ever arrives, so only a signal can end this read.
        EXPECT_EQ(::read(pipe.in.get(), &byte, 1), -1);
        EXPECT_EQ(errno, EINTR);
        signaller.join();
    }

    Pipe pipe;
    // The count is reset so that the check below counts only this phase.
    gSignals = 0;
    bool written = false;
    std::thread signaller([self, &pipe, &written] {
        // The write comes only after all 20 signals, so the reader is blocked in readFull through
        // each of them and must retry after every EINTR.
        interrupt(self, 20);
        written = writeFull(pipe.out.get(), kText.data(), static_cast<long long>(kText.size()));
    });
    std::string got(kText.size(), '\0');
    EXPECT_EQ(readFull(pipe.in.get(), &got[0], static_cast<long long>(got.size())),
              static_cast<long long>(kText.size()));
    signaller.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(got, kText);
    EXPECT_GE(gSignals.load(), 20);

    // A write larger than the pipe blocks, is cut by signals and returns short
    // counts; every byte still arrives once, in order.
    std::string big(1 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        // Bytes depend on their position, so a lost, repeated or reordered chunk makes received
        // differ from big.
        big[i] = static_cast<char>(i * 7 + i / 251);
    }
    std::string received;
    std::thread reader([self, &pipe, &received] {
        char piece[4096];
        for (;;) {
            // Signals the main thread on every pass while it is blocked in writeFull.
            pthread_kill(self, SIGUSR1);
            const long long n = readFull(pipe.in.get(), piece, sizeof(piece));
            EXPECT_GE(n, 0);
            // 0 means end of data, which follows the reset of the write end. -1 would fail the
            // expectation above.
            if (n <= 0) {
                break;
            }
            received.append(piece, static_cast<size_t>(n));
        }
    });
    EXPECT_TRUE(writeFull(pipe.out.get(), big.data(), static_cast<long long>(big.size())));
    pipe.out.reset();
    reader.join();
    EXPECT_EQ(received.size(), big.size());
    // Comparing with == inside EXPECT_TRUE avoids printing a megabyte on failure.
    EXPECT_TRUE(received == big);
}

// A scratch file with given bytes, open for the test.
class ReadFullFile : public ::testing::Test {
protected:
    void openWith(const std::string& bytes, int flags)
    {
        path = dir.path() + "/file";
        TestSupport::writeFileBytes(path, bytes);
        fd.reset(::open(path.c_str(), flags | O_CLOEXEC));
        // An ASSERT in a helper returns only from the helper, which is why callers wrap openWith
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(fd.valid());
    }

    TestSupport::TempDir dir;
    std::string path;
    UniqueFd fd;
};

TEST_F(ReadFullFile, ReadsAreShortOnlyAtTheEndOfTheFile)
{
    ASSERT_NO_FATAL_FAILURE(openWith("0123456789", O_RDONLY));

    struct Row {
        long long offset;  // -1: readFull from the current position
        long long len;
        std::string expected;
    };
    // preadFull rows leave the position unchanged: 6+20 gives "6789", and offsets 10 and 50 give
    // nothing. The three -1 rows then read from position 0: "0123", then "456789", then nothing.
    const Row rows[] = {
        {3, 4, "3456"},        {6, 20, "6789"}, {0, 10, "0123456789"}, {10, 5, ""},
        {50, 5, ""},           {4, 0, ""},      {-1, 4, "0123"},       {-1, 20, "456789"},
        {-1, 20, ""},
    };
    for (const Row& r : rows) {
        // The buffer is one byte longer and filled with '#', so a write past the count shows in
        // the sentinel.
        std::string buf(static_cast<size_t>(r.len) + 1, '#');
        const long long n =
            r.offset < 0 ? readFull(fd.get(), &buf[0], r.len) : preadFull(fd.get(), &buf[0], r.len, r.offset);
        ASSERT_EQ(n, static_cast<long long>(r.expected.size())) << r.offset << "+" << r.len;
        EXPECT_EQ(buf.substr(0, r.expected.size()), r.expected) << r.offset << "+" << r.len;
        EXPECT_EQ(buf[r.expected.size()], '#') << "nothing written past the count";
    }
}

TEST_F(ReadFullFile, PositionedWritesLeaveThePositionAlone)
{
    ASSERT_NO_FATAL_FAILURE(openWith("abcdefgh", O_RDWR));
    // The write at offset 6 overwrites "gh".
    ASSERT_TRUE(pwriteFull(fd.get(), "XY", 2, 6));
    // The file holds only 8 bytes, so bytes 8 and 9 read back as zeros.
    ASSERT_TRUE(pwriteFull(fd.get(), "Z", 1, 10));  // past the end: a hole before it
    ASSERT_TRUE(writeFull(fd.get(), "12", 2));      // the position is still 0
    // A zero-length write succeeds.
    ASSERT_TRUE(writeFull(fd.get(), "", 0));
    EXPECT_EQ(TestSupport::readFileBytes(path), std::string("12cdefXY\0\0Z", 11));
}

TEST_F(ReadFullFile, GatheredPositionedWritesTakeEveryPieceInOrder)
{
    ASSERT_NO_FATAL_FAILURE(openWith("abcdefgh", O_RDWR));
    // More pieces than one call takes, some of them empty.
    std::vector<std::string> pieces;
    std::string expected = "abc";
    // The 2500 pieces are each i % 7 bytes long (0 to 6), so some are empty.
    for (int i = 0; i < 2500; ++i) {
        pieces.push_back(std::string(static_cast<size_t>(i % 7), static_cast<char>('A' + i % 26)));
        expected += pieces.back();
    }
    std::vector<struct iovec> iov;
    for (std::string& piece : pieces) {
        iov.push_back({&piece[0], piece.size()});
    }
    // Writing starts at offset 3, so "abc" stays and the file grows past its original 8 bytes.
    ASSERT_TRUE(pwritevFull(fd.get(), iov.data(), static_cast<int>(iov.size()), 3));
    EXPECT_TRUE(TestSupport::readFileBytes(path) == expected);
    std::string far = "far";
    struct iovec one = {&far[0], far.size()};
    // Offset two past the end leaves a two-byte hole.
    ASSERT_TRUE(pwritevFull(fd.get(), &one, 1, static_cast<long long>(expected.size()) + 2));
    EXPECT_TRUE(TestSupport::readFileBytes(path) == expected + std::string("\0\0far", 5)) << "a hole before it";
    // A write of zero pieces succeeds.
    EXPECT_TRUE(pwritevFull(fd.get(), nullptr, 0, 0));
}

TEST(ReadFull, FailuresGiveMinusOneOrFalseWithErrno)
{
    Pipe pipe;
    char buf[4];
    struct Row {
        const char* what;
        std::function<bool()> fails;
        int err;
    };
    const Row rows[] = {
        {"read of no descriptor", [&] { return readFull(-1, buf, 4) == -1; }, EBADF},
        {"pread of a pipe", [&] { return preadFull(pipe.in.get(), buf, 4, 0) == -1; }, ESPIPE},
        {"write to a read end", [&] { return !writeFull(pipe.in.get(), "ab", 2); }, EBADF},
        {"pwrite to a pipe", [&] { return !pwriteFull(pipe.out.get(), "ab", 2, 0); }, ESPIPE},
        {"pwritev to a pipe",
         [&] {
             char ab[] = "ab";
             struct iovec piece = {ab, 2};
             return !pwritevFull(pipe.out.get(), &piece, 1, 0);
         },
         ESPIPE},
    };
    for (const Row& r : rows) {
        errno = 0;
        const bool failed = r.fails();
        // errno is saved at once, before the expectation macros can change it.
        const int err = errno;
        EXPECT_TRUE(failed) << r.what;
        EXPECT_EQ(err, r.err) << r.what;
    }
}
