/*
 * Frames JSON requests and replies over the pipe to one storage helper process and drives the
 * exchanges: writeString and readString move one length-prefixed text, writeRequest and readReply
 * turn those into JSON, and send, sendRequest and readResponse wrap them with retries and cancel
 * checks. Every read and write asks the cancel hook afterwards; a cancel sends SIGTERM to the
 * helper and closes the pipe, so the client is then disconnected. The derived class supplies
 * connect, the success test and the cancelled reply. The static helpers copy byte ranges between
 * files for parts, apart from the pipe.
 */
#include "backup/agent_client.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "base/json_util.h"
#include "base/logging.h"
#include "base/package.h"
#include "base/proc/signal.h"

// Lines of the form "file:line text", without the process id.
#define AGENT_RAW_LOG(prio, fmt, ...) filelog(prio, "%s:%d " fmt, ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)

namespace OVRE {
namespace Backup {

namespace {

// Reply bodies are read in pieces of this size, so a large body needs no buffer of its own length.
constexpr size_t kReadPiece = 1024;
// Piece size of both file copies, copyPartToFile and appendFileToFp.
constexpr size_t kCopyPiece = 4096;

// SIGTERM without SA_RESTART while an exchange runs. The action is one for the
// whole process and clients run on several threads: the first exchange to
// begin takes the flag off and the last to end puts it back. Saving and
// restoring in each call would leave it off for good when two calls overlap.
class SigtermRestartOff {
public:
    // Only the outermost exchange touches the signal action; nested or concurrent ones only raise
    // the depth.
    SigtermRestartOff()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (depth_++ == 0) {
            int old = 0;
            // Records the flag as set only when the removal worked and SA_RESTART was on before,
            // so the destructor never turns on a flag that was off.
            hadRestart_ = signalHandlerRemoveFlags(SIGTERM, SA_RESTART, old) && (old & SA_RESTART) != 0;
        }
    }
    ~SigtermRestartOff()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The last exchange to finish restores SA_RESTART, and only if the first one found it set.
        if (--depth_ == 0 && hadRestart_) {
            int old = 0;
            signalHandlerAddFlags(SIGTERM, SA_RESTART, old);
        }
    }
    SigtermRestartOff(const SigtermRestartOff&) = delete;
    SigtermRestartOff& operator=(const SigtermRestartOff&) = delete;

private:
    // Guards depth_ and hadRestart_, which every instance in the process shares.
    static std::mutex mutex_;
    static int depth_;
    static bool hadRestart_;
};

std::mutex SigtermRestartOff::mutex_;
int SigtermRestartOff::depth_ = 0;
bool SigtermRestartOff::hadRestart_ = false;

bool askCancel(const std::function<bool()>& cancel)
{
    // An empty predicate never cancels.
    return cancel && cancel();
}

// Writes all of `size` bytes to a plain stream, continuing after signals and
// asking `cancel` after each attempt.
bool writeStream(FILE* to, const char* data, size_t size, const std::function<bool()>& cancel, ErrorCode& err,
                 bool mapErrno)
{
    size_t done = 0;
    while (done < size) {
        // Clears a previous error so each fwrite attempt is judged on its own.
        clearerr(to);
        done += fwrite(data + done, 1, size - done, to);
        // errno is saved before the cancel predicate runs, since the predicate may change it.
        const int writeErrno = errno;
        if (askCancel(cancel)) {
            err = ERR_CANCEL;
            return false;
        }
        // A short write because of a signal goes round again from the new offset: 10 bytes with 6
        // written and EINTR retries the last 4.
        if (done < size && writeErrno != EINTR) {
            errno = writeErrno;
            OVRE_LOG_ERR("write failed, %m");
            // appendFileToFp asks for the errno to be mapped to a specific code; copyPartToFile
            // takes the general error.
            err = mapErrno ? getErrorCodeByLibcFileIo(writeErrno, true) : ERR_GENERAL;
            return false;
        }
    }
    return true;
}

}  // namespace

int agentReplyErrorCode(const Json::Value& reply)
{
    if (!reply.isObject() || !reply.isMember("error_code")) {
        return -1;
    }
    try {
        // Json::asInt throws on a value that is not a number, which is reported as -1.
        return Json::asInt(reply["error_code"]);
    } catch (const std::exception&) {
        return -1;
    }
}

std::string agentReplyErrorMessage(const Json::Value& reply)
{
    if (!reply.isObject() || !reply.isMember("error_message")) {
        return std::string();
    }
    try {
        return Json::asString(reply["error_message"]);
    } catch (const std::exception&) {
        return std::string();
    }
}

AgentClient::AgentClient() = default;

AgentClient::~AgentClient()
{
    close();
}

unsigned AgentClient::getRetrySleepSec(unsigned n)
{
    // Example with base 5: n = 1 gives 6, n = 3 gives 9, n = 8 gives 133, and n = 20 gives 261.
    // The cap also keeps the shift from overflowing.
    if (n == 0) {
        return retrySleepBase;
    }
    if (n <= 8) {
        return retrySleepBase + (1u << (n - 1));
    }
    return retrySleepBase + 256;
}

unsigned AgentClient::getMaxRetryTimes() const
{
    return maxRetryTimes;
}

bool AgentClient::close()
{
    // Passing the pid makes the close wait for the helper; pid is reset so a second close does not
    // wait again.
    SubProcess::callPipeClose(pipe, pid);
    pipe = nullptr;
    pid = -1;
    return true;
}

void AgentClient::hangUp()
{
    // Passing -1 closes without waiting; pid is kept so a later close() can still collect the
    // helper, although isConnected is already false.
    SubProcess::callPipeClose(pipe, -1);
    pipe = nullptr;
}

bool AgentClient::isConnected() const
{
    // Both must hold: after hangUp the pid is still set but the pipe is gone.
    return pipe != nullptr && pid > 0;
}

int AgentClient::getFileDescriptor()
{
    return isConnected() ? SubProcess::getReadFD(pipe) : -1;
}

bool AgentClient::setRetryPolicy(unsigned maxRetry, unsigned sleepBaseSec, RetryHook hook)
{
    maxRetryTimes = maxRetry;
    retrySleepBase = sleepBaseSec;
    retryHook = std::move(hook);
    return true;
}

bool AgentClient::setCancelHook(CancelHook hook)
{
    cancelHook = std::move(hook);
    return true;
}

bool AgentClient::checkCancelAndClose()
{
    if (!isCancelled()) {
        return false;
    }
    cancelShutdown();
    return true;
}

bool AgentClient::isCancelled() const
{
    return cancelHook && cancelHook();
}

void AgentClient::cancelShutdown()
{
    // pid 0, 1 and negative values would signal a process group, init or every process, so kill is
    // only sent to a real child id.
    if (pid > 1 && kill(pid, SIGTERM) != 0) {
        AGENT_RAW_LOG(LOG_PRIO_DEBUG, "kill agent failed, %m\n");
    }
    close();
}

bool AgentClient::writeFully(const char* data, size_t size)
{
    size_t done = 0;
    for (;;) {
        // Once all bytes are out, a call with nothing left to write still flushes and checks for a
        // cancel. An empty text therefore returns true after a single flush.
        const size_t written = done < size ? SubProcess::writePipe(data + done, 1, size - done, pipe) : 0;
        const int writeErrno = errno;
        done += written;
        // Flushing after each attempt pushes buffered bytes to the helper before the cancel check
        // may close the pipe.
        SubProcess::flushPipe(pipe);
        if (isCancelled()) {
            cancelShutdown();
            return false;
        }
        if (done >= size) {
            return true;
        }
        // Any error other than an interrupting signal ends the write; EINTR goes round the loop.
        if (writeErrno != EINTR) {
            errno = writeErrno;
            OVRE_LOG_ERR("fwrite %m");
            return false;
        }
    }
}

bool AgentClient::writeString(const std::string& text)
{
    if (!isConnected()) {
        OVRE_LOG_ERR("invalid write before connect");
        return false;
    }
    // A longer text would go out with a wrapped length and the helper would
    // read garbage after it.
    if (text.size() > std::numeric_limits<uint32_t>::max()) {
        OVRE_LOG_ERR("message too long: %zu bytes", text.size());
        return false;
    }
    // The prefix is the raw 4 bytes of the size in host order: "{}" goes out as length 2, then 2
    // bytes of text.
    const uint32_t length = static_cast<uint32_t>(text.size());
    if (!writeFully(reinterpret_cast<const char*>(&length), sizeof(length))) {
        return false;
    }
    if (!writeFully(text.data(), text.size())) {
        return false;
    }
    SubProcess::flushPipe(pipe);
    return true;
}

bool AgentClient::readLength(uint32_t& length)
{
    char* out = reinterpret_cast<char*>(&length);
    size_t done = 0;
    for (;;) {
        // The 4 length bytes may arrive in several reads; each one fills the next bytes of the
        // integer.
        done += SubProcess::readPipe(out + done, 1, sizeof(length) - done, pipe);
        const int readErrno = errno;
        // The read is retried only when bytes are missing, the stream has not ended and a signal
        // caused the short read.
        const bool interrupted = done < sizeof(length) && !feof(pipe->stream) && readErrno == EINTR;
        if (isCancelled()) {
            cancelShutdown();
            return false;
        }
        if (done == sizeof(length)) {
            return true;
        }
        if (!interrupted) {
            // At end of file errno is set to 0 so the log line does not show an unrelated earlier
            // error.
            errno = feof(pipe->stream) ? 0 : readErrno;
            OVRE_LOG_ERR("fread return %zu %m", static_cast<size_t>(0));
            return false;
        }
    }
}

bool AgentClient::readBody(std::string& text, uint32_t length)
{
    char buf[kReadPiece];
    size_t remaining = length;
    size_t have = 0;  // bytes of the current piece already in buf
    while (remaining > 0) {
        const size_t piece = std::min(remaining, kReadPiece);
        // have keeps the bytes already in the current piece across EINTR retries, so a piece is
        // appended only when complete. For length 2500 the pieces are 1024, 1024 and 452.
        have += SubProcess::readPipe(buf + have, 1, piece - have, pipe);
        const int readErrno = errno;
        const bool atEnd = have < piece && feof(pipe->stream);
        if (isCancelled()) {
            cancelShutdown();
            return false;
        }
        if (have < piece) {
            if (!atEnd && readErrno == EINTR) {
                continue;
            }
            if (atEnd) {
                OVRE_LOG_ERR("protocal failed: unexpect EOF");
            } else {
                errno = readErrno;
                OVRE_LOG_ERR("read failed %m");
            }
            return false;
        }
        // text is appended, not assigned, which relies on readString clearing it first.
        text.append(buf, piece);
        remaining -= piece;
        have = 0;
    }
    return true;
}

bool AgentClient::readString(std::string& text)
{
    if (!isConnected()) {
        OVRE_LOG_ERR("invalid read before connect");
        return false;
    }
    // Cleared first so a failed read never leaves the previous message in text.
    text.clear();
    uint32_t length = 0;
    if (!readLength(length)) {
        return false;
    }
    return readBody(text, length);
}

bool AgentClient::writeRequest(const Json::Value& request, Json::Value& reply)
{
    if (writeString(Json::toString(request))) {
        return true;
    }
    // The cancel test is repeated here because writeFully may already have closed the pipe for a
    // cancel.
    if (isCancelled()) {
        fillCanceledResponse(reply);
    } else {
        OVRE_LOG_ERR("write_string failed");
    }
    return false;
}

bool AgentClient::readReply(Json::Value& reply)
{
    std::string text;
    if (!readString(text)) {
        if (isCancelled()) {
            fillCanceledResponse(reply);
        } else {
            OVRE_LOG_ERR("read_string failed");
        }
        return false;
    }
    // Text that does not parse leaves an empty reply, not partial JSON.
    if (!Json::fromString(reply, text)) {
        OVRE_LOG_ERR("protocol parsing failed");
        reply = Json::Value();
        return false;
    }
    // A cancel that came while parsing still turns a good reply into the cancelled reply.
    if (isCancelled()) {
        fillCanceledResponse(reply);
        return false;
    }
    return true;
}

bool AgentClient::sendRequest(const Json::Value& request, Json::Value& reply)
{
    // Assigned, not clear()ed: clear() throws on a reply that holds a text.
    reply = Json::Value();
    if (!isConnected()) {
        OVRE_LOG_ERR("invalid send command before connect");
        return false;
    }
    // Keeps SIGTERM from restarting the blocked write for the length of this call only.
    SigtermRestartOff restartOff;
    return writeRequest(request, reply);
}

bool AgentClient::readResponse(Json::Value& reply, bool& needRetry)
{
    SigtermRestartOff restartOff;
    reply = Json::Value();
    needRetry = false;
    // Checked before the read so a cancelled run does not block waiting for a reply.
    if (isCancelled()) {
        fillCanceledResponse(reply);
        return false;
    }
    if (!readReply(reply)) {
        return false;
    }
    if (isSuccessResponse(reply)) {
        return true;
    }
    // A failed reply is retried only if a hook exists and accepts it; readResponse itself never
    // resends.
    needRetry = retryHook ? retryHook(reply) : false;
    return false;
}

bool AgentClient::send(const Json::Value& request, Json::Value& reply)
{
    if (!isConnected()) {
        OVRE_LOG_ERR("invalid send command before connect");
        return false;
    }
    SigtermRestartOff restartOff;
    // With maxRetryTimes 10 a request goes out at most 11 times: the first send and 10 resends,
    // each after the pause for its number n.
    for (unsigned n = 1;; ++n) {
        if (n - 1 > getMaxRetryTimes()) {
            return false;
        }
        // Each attempt starts from an empty reply so a stale failure never stands for a new one.
        reply = Json::Value();
        if (!writeRequest(request, reply) || !readReply(reply)) {
            return false;
        }
        if (isSuccessResponse(reply)) {
            return true;
        }
        if (!retryHook || !retryHook(reply) || n > getMaxRetryTimes()) {
            return false;
        }
        OVRE_LOG_WARN("need retry #%u, code[%d], msg[%s]", n, agentReplyErrorCode(reply),
                      agentReplyErrorMessage(reply).c_str());
        // The signal guard stays active during the pause, so SIGTERM ends the sleep early.
        sleep(getRetrySleepSec(n));
    }
}

bool AgentClient::send(Json::Value* reply, ...)
{
    // Arguments are read in pairs after reply, e.g. send(&r, "a", "1", nullptr) builds {"a":"1"}.
    Json::Value request(Json::objectValue);
    va_list args;
    va_start(args, reply);
    bool bad = reply == nullptr;
    for (const char* key = va_arg(args, const char*); key && !bad; key = va_arg(args, const char*)) {
        const char* value = va_arg(args, const char*);
        // A key without its value cannot be told apart from a misplaced terminator, so the whole
        // request is refused.
        if (!value) {
            bad = true;
            break;
        }
        request[key] = value;
    }
    va_end(args);
    if (bad) {
        OVRE_LOG_ERR("AgentClient.send: bad param");
        return false;
    }
    return send(request, *reply);
}

bool AgentClient::copyPartToFile(FILE* from, const std::string& path, long long size, std::function<bool()> cancel,
                                 ErrorCode& err)
{
    // The "e" mode opens the file with close-on-exec, so helpers started later do not inherit it.
    FILE* to = fopen(path.c_str(), "we");
    if (!to) {
        OVRE_LOG_ERR("open temp failed, %m");
        err = ERR_GENERAL;
        return false;
    }
    char buf[kCopyPiece];
    long long remaining = size;
    bool ok = true;
    while (ok && remaining > 0) {
        // The last piece is shorter: a size of 10000 copies 4096, 4096 and 1808 bytes.
        const size_t piece = static_cast<size_t>(std::min<long long>(remaining, kCopyPiece));
        size_t have = 0;
        while (have < piece) {
            clearerr(from);
            have += fread(buf + have, 1, piece - have, from);
            if (have == piece) {
                break;
            }
            // Only an interrupting signal resumes the read; end of file before size bytes fails
            // like any other error.
            if (ferror(from) && errno == EINTR) {
                if (askCancel(cancel)) {
                    err = ERR_CANCEL;
                    ok = false;
                    break;
                }
                continue;
            }
            OVRE_LOG_ERR("read failed, %m");
            err = ERR_GENERAL;
            ok = false;
            break;
        }
        // A failed read skips the write but still reaches fclose below.
        ok = ok && writeStream(to, buf, piece, cancel, err, false);
        remaining -= static_cast<long long>(piece);
    }
    // A file whose last bytes could not be stored is no copy.
    if (fclose(to) != 0 && ok) {
        OVRE_LOG_ERR("write failed, %m");
        err = ERR_GENERAL;
        ok = false;
    }
    return ok;
}

bool AgentClient::appendFileToFp(const std::string& path, FILE* to, std::function<bool()> cancel, ErrorCode& err)
{
    // Opened read-only with close-on-exec.
    FILE* from = fopen(path.c_str(), "re");
    if (!from) {
        OVRE_LOG_ERR("open temp failed, %m");
        err = getErrorCodeByLibcFileIo(errno, true);
        return false;
    }
    char buf[kCopyPiece];
    bool ok = true;
    while (ok) {
        clearerr(from);
        // A read cut short by a signal still writes whatever bytes it got before trying again.
        const size_t got = fread(buf, 1, sizeof(buf), from);
        const int readErrno = errno;
        if (ferror(from)) {
            if (readErrno != EINTR) {
                errno = readErrno;
                OVRE_LOG_ERR("read failed, %m");
                err = getErrorCodeByLibcFileIo(readErrno, true);
                ok = false;
                break;
            }
            if (askCancel(cancel)) {
                err = ERR_CANCEL;
                ok = false;
                break;
            }
        }
        // A read that returns 0 bytes makes writeStream return true at once, since there is
        // nothing to write.
        ok = writeStream(to, buf, got, cancel, err, true);
        // A final short read with data is written first; the loop ends on the next read, which
        // returns 0 at end of file.
        if (got == 0 && feof(from)) {
            break;
        }
    }
    fclose(from);
    return ok;
}

std::string AgentClient::getOvreUserAgent()
{
    struct utsname name;
    // On failure the empty string is returned, not a partial agent string.
    if (uname(&name) != 0) {
        OVRE_LOG_ERR("uanme failed, %m");
        return std::string();
    }
    return getPackageName() + "/" + getPackageVersion() + " (" + name.machine + "; " + name.sysname + " " +
           name.release + " " + name.version + ")";
}

}  // namespace Backup
}  // namespace OVRE
