/*
 * Frames, sends, receives and dispatches packets for a channel over a libevent bufferevent. On the
 * way out, InitHeader fills the shared _headerMessage, both messages are serialized, and
 * WritePacket appends them as length-prefixed segments. On the way in, HandlePacket drives
 * ParsePacket and ParsePacketSegment, which fill the reusable _header and _body buffers and resume
 * across calls through _parseState, _segmentsDone, _remaining and _cursor; ExecCB then parses the
 * packet and hands it to the command slot's callback. Init must run before any registration or
 * send, because it builds the table through the virtual InitMessage, which also supplies
 * _headerMessage.
 */
#include "ovrededup/protocol/protocol_helper.h"

#include <event2/buffer.h>
#include <google/protobuf/message.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/coding.h"
#include "cloud_downloader.pb.h"
#include "ovrededup/protocol/debug_helper.h"
#include "ovrededup/protocol/event_helper.h"
#include "ovrededup/protocol/img_log.h"
#include "ovrededup/protocol/protobuf_log.h"

namespace Protocol {

namespace {

constexpr uint64_t kHeaderStart = 64;
constexpr uint64_t kBodyStart = 65536;
// 20 MiB: a buffer larger than this is shrunk as soon as a smaller segment arrives, so one huge
// body does not hold its memory for the rest of the channel's life.
constexpr uint64_t kShrinkAbove = 20u * 1024u * 1024u;
constexpr size_t kLengthPrefix = 4;

// When malloc fails, data stays null and capacity stays 0; fitBuffer treats null data as needing
// growth, so the buffer is allocated on the first segment.
bool allocBuffer(PacketBuffer& buffer, uint64_t capacity)
{
    buffer.data = static_cast<char*>(malloc(capacity));
    buffer.capacity = buffer.data ? capacity : 0;
    buffer.length = 0;
    return buffer.data != nullptr;
}

// Sizes the buffer for a segment of n bytes: grow to exactly n, give back a
// large buffer once the segments are small again, keep it otherwise.
bool fitBuffer(PacketBuffer& buffer, uint64_t n)
{
    // Examples: at capacity 65536, n 100 keeps the buffer and n 1,000,000 grows it to exactly
    // 1,000,000; at capacity 30 MiB, n 1 MiB shrinks it to 1 MiB and n 30 MiB keeps it.
    const bool grow = buffer.capacity < n || !buffer.data;
    const bool shrink = buffer.capacity > kShrinkAbove && n < kShrinkAbove;
    if (!grow && !shrink) {
        return true;
    }
    // A zero-length segment that triggers a resize frees the buffer instead of reallocating to 0.
    // Data stays null until a nonzero segment grows it, and ParseCmd handles the null.
    if (n == 0) {
        free(buffer.data);
        buffer.data = nullptr;
        buffer.capacity = 0;
        return true;
    }
    if (gDebugLvl > 1) {
        PROTO_IMGERR("REALLOC %s: [%d] --> [%d] ", grow ? "Enlarge" : "Shrink", static_cast<int>(buffer.capacity),
                     static_cast<int>(n));
    }
    // realloc on a null pointer acts as malloc; on failure it leaves the old block allocated, and
    // the buffer fields are left as they were.
    char* data = static_cast<char*>(realloc(buffer.data, n));
    if (!data) {
        PROTO_IMGERR("failed to malloc iovec");
        return false;
    }
    buffer.data = data;
    buffer.capacity = n;
    return true;
}

const char* commandName(int cmd)
{
    return CloudDownloadHeader_Command_IsValid(cmd)
               ? CloudDownloadHeader_Command_Name(static_cast<CloudDownloadHeader_Command>(cmd)).c_str()
               : "unknown";
}

}  // namespace

// A failed buffer allocation is logged but not fatal, since fitBuffer grows a null buffer on
// demand. Installing the protobuf log handler here routes protobuf errors into our log for every
// channel.
ProtocolHelper::ProtocolHelper(int commandCount) : _commandCount(commandCount)
{
    if (!allocBuffer(_header, kHeaderStart) || !allocBuffer(_body, kBodyStart)) {
        PROTO_IMGERR("failed to malloc iovec");
    }
    InstallProtobufLogHandler();
}

ProtocolHelper::~ProtocolHelper()
{
    free(_header.data);
    free(_body.data);
    delete[] _table;
}

// Kept apart from the constructor because InitMessage is virtual and a base constructor would not
// reach the subclass. A second call discards the old table and its callbacks. The trailing ()
// value-initialises every slot, so prototypes, callbacks, contexts and flags start null or zero.
int ProtocolHelper::Init()
{
    if (_commandCount <= 0) {
        PROTO_IMGERR("BUG: no parameter provide");
        return -1;
    }
    delete[] _table;
    _table = new PacketCmdCBContext[static_cast<size_t>(_commandCount)]();
    InitMessage(_table, _commandCount);
    return 0;
}

int ProtocolHelper::SetBufEvent(bufferevent* bev)
{
    _bev = bev;
    return 0;
}

int ProtocolHelper::SetEventHelper(EventHelper* helper)
{
    if (!helper) {
        PROTO_IMGERR("BUG: no parameter provide");
        return -1;
    }
    _eventHelper = helper;
    return 0;
}

// A command is usable only after Init and when 0 <= cmd < _commandCount; for example, with 5
// commands, both 5 and -1 are rejected.
bool ProtocolHelper::knownCommand(int cmd) const
{
    if (cmd >= 0 && cmd < _commandCount && _table) {
        return true;
    }
    PROTO_IMGERR("BUG: unknown command: [%d](max: %d), cb_ is [%s]", cmd, _commandCount, _table ? "true" : "false");
    return false;
}

int ProtocolHelper::RegisterReqCB(int cmd, RequestCallback callback, void* ctx)
{
    if (!knownCommand(cmd)) {
        return -1;
    }
    _table[cmd].requestCallback = callback;
    _table[cmd].requestContext = ctx;
    return 0;
}

int ProtocolHelper::setResponse(int cmd, ResponseCallback callback, void* ctx)
{
    if (!knownCommand(cmd)) {
        return -1;
    }
    _table[cmd].responseCallback = callback;
    _table[cmd].responseContext = ctx;
    return 0;
}

int ProtocolHelper::SendRequest(int cmd, Message& body, int ret)
{
    // Clearing the response callback means that a later response for this cmd finds no callback,
    // and ExecCB refuses it.
    if (setResponse(cmd, nullptr, nullptr) < 0) {
        return -1;
    }
    return SendMessage(cmd, true, ret, body, nullptr);
}

int ProtocolHelper::SendRequest(int cmd, Message& body, int ret, const ImgErrInfo& errInfo)
{
    if (setResponse(cmd, nullptr, nullptr) < 0) {
        return -1;
    }
    return SendMessage(cmd, true, ret, body, &errInfo);
}

int ProtocolHelper::SendRequest(int cmd, Message& body, ResponseCallback callback, void* ctx, int ret)
{
    if (!callback) {
        PROTO_IMGERR("BUG: no parameter provide");
        return -1;
    }
    if (setResponse(cmd, callback, ctx) < 0) {
        return -1;
    }
    return SendMessage(cmd, true, ret, body, nullptr);
}

int ProtocolHelper::SendRequest(int cmd, Message& body, ResponseCallback callback, void* ctx, int ret,
                                const ImgErrInfo& errInfo)
{
    if (!callback) {
        PROTO_IMGERR("BUG: no parameter provide");
        return -1;
    }
    if (setResponse(cmd, callback, ctx) < 0) {
        return -1;
    }
    return SendMessage(cmd, true, ret, body, &errInfo);
}

// resp_sync_io_cb is installed as the response callback and stops the loop once ExecCB dispatches
// the response; the result is then read from the shared header and the slot's response prototype.
int ProtocolHelper::SendRequest(int cmd, Message& body, callback_response* out, int timeoutSeconds)
{
    if (!_eventHelper || !out || !_bev) {
        PROTO_IMGERR("BUG: no parameter provide");
        return -1;
    }
    if (setResponse(cmd, resp_sync_io_cb, nullptr) < 0) {
        return -1;
    }
    // Only the read timeout is set, and only for positive values; 0 or a negative value leaves the
    // bufferevent's timeouts as they were.
    if (timeoutSeconds > 0) {
        timeval readTimeout{timeoutSeconds, 0};
        bufferevent_set_timeouts(_bev, &readTimeout, nullptr);
    }
    int result = SendMessage(cmd, true, 0, body, nullptr);
    if (result == 0 && _eventHelper->StartLoop() < 0) {
        PROTO_IMGERR("Failed to start looping ");
        result = -1;
    }
    // out->header and out->body point at the shared message objects, not at copies, so they hold
    // this response only until the next packet is parsed into them.
    if (result == 0) {
        out->isErr = IsErr(*_headerMessage);
        out->ret = GetRet(*_headerMessage);
        out->header = _headerMessage;
        out->body = _table[cmd].responseMessage;
    }
    if (timeoutSeconds > 0) {
        bufferevent_set_timeouts(_bev, nullptr, nullptr);
    }
    return result;
}

// cbArg is the helper's _cbArg, which ExecCB filled with helper = this. The other arguments are
// ignored because the waiting SendRequest reads the shared messages after the loop returns.
int ProtocolHelper::resp_sync_io_cb(Message*, void*, int, bool, void* cbArg)
{
    CallbackArgument* arg = static_cast<CallbackArgument*>(cbArg);
    if (!arg || !arg->helper || !arg->helper->_eventHelper) {
        PROTO_IMGERR("BUG: no parameter provide");
        return -1;
    }
    if (arg->helper->_eventHelper->StopLoop(true) < 0) {
        PROTO_IMGERR("Failed to stop looping ");
        return -1;
    }
    return 0;
}

int ProtocolHelper::SendResponse(int cmd, int ret, Message& body)
{
    return SendMessage(cmd, false, ret, body, nullptr);
}

int ProtocolHelper::SendResponse(int cmd, int ret, Message& body, const ImgErrInfo& errInfo)
{
    return SendMessage(cmd, false, ret, body, &errInfo);
}

int ProtocolHelper::SendResponse(int cmd, int ret, const ProtocolBuf& body)
{
    return SendChar(cmd, false, ret, body, nullptr);
}

int ProtocolHelper::SendResponse(int cmd, int ret, const ProtocolBuf& body, const ImgErrInfo& errInfo)
{
    return SendChar(cmd, false, ret, body, &errInfo);
}

int ProtocolHelper::SendMessage(int cmd, bool isReq, int ret, Message& body, const ImgErrInfo* errInfo)
{
    if (!_bev || !_headerMessage) {
        PROTO_IMGERR("BUG: no parameter provide");
        return -1;
    }
    // Only this path passes ret through CheckAndChangeRetVal; SendChar and SendHeader put ret into
    // the header as given.
    InitHeader(cmd, isReq, CheckAndChangeRetVal(ret), *_headerMessage, errInfo);
    std::string header, data;
    if (!_headerMessage->SerializeToString(&header)) {
        PROTO_IMGERR("Failed to serialize header ");
        return -1;
    }
    if (!body.SerializeToString(&data)) {
        PROTO_IMGERR("Failed to serialize message ");
        return -1;
    }
    if (WritePacket(_bev, header.data(), static_cast<uint32_t>(header.size()), data.data(),
                    static_cast<uint32_t>(data.size())) < 0) {
        PROTO_IMGERR("Failed to write packet");
        return -1;
    }
    if (gDebugLvl > 0) {
        PROTO_IMGERR("Send %s, bev: [%p], hdr_size: [%d], data_len: [%d], write buffer length: [%d]",
                     isReq ? "request" : "response", static_cast<void*>(_bev), static_cast<int>(header.size()),
                     static_cast<int>(data.size()),
                     static_cast<int>(evbuffer_get_length(bufferevent_get_output(_bev))));
    }
    return 0;
}

int ProtocolHelper::SendChar(int cmd, bool isReq, int ret, const ProtocolBuf& body, const ImgErrInfo* errInfo)
{
    if (!_bev || !_headerMessage) {
        PROTO_IMGERR("BUG: no parameter provide");
        return -1;
    }
    InitHeader(cmd, isReq, ret, *_headerMessage, errInfo);
    std::string header;
    if (!_headerMessage->SerializeToString(&header)) {
        PROTO_IMGERR("Failed to serialize header ");
        return -1;
    }
    // A null body.data becomes an empty string so that WritePacket still writes the body segment
    // (a zero length prefix when the length is 0) instead of skipping it.
    if (WritePacket(_bev, header.data(), static_cast<uint32_t>(header.size()), body.data ? body.data : "",
                    static_cast<uint32_t>(body.length)) < 0) {
        PROTO_IMGERR("Failed to write packet");
        return -1;
    }
    if (gDebugLvl > 0) {
        PROTO_IMGERR("Send %s, hdr_size: [%d], data_len: [%d], write buffer length: [%d]",
                     isReq ? "request" : "response", static_cast<int>(header.size()), static_cast<int>(body.length),
                     static_cast<int>(evbuffer_get_length(bufferevent_get_output(_bev))));
    }
    return 0;
}

// Registers callback as the response slot for cmd, then sends a packet with no body segment at
// all, not even its prefix, because WritePacket skips a null segment.
int ProtocolHelper::SendHeader(int cmd, ResponseCallback callback, bool isReq, int ret, void* ctx)
{
    if (!callback || !_bev || !_headerMessage) {
        PROTO_IMGERR("BUG: no parameter provide");
        return -1;
    }
    if (setResponse(cmd, callback, ctx) < 0) {
        return -1;
    }
    InitHeader(cmd, isReq, ret, *_headerMessage, nullptr);
    std::string header;
    if (!_headerMessage->SerializeToString(&header)) {
        PROTO_IMGERR("Failed to serialize header ");
        return -1;
    }
    if (WritePacket(_bev, header.data(), static_cast<uint32_t>(header.size()), nullptr, 0) < 0) {
        PROTO_IMGERR("Failed to write header");
        return -1;
    }
    if (gDebugLvl > 0) {
        PROTO_IMGERR("Send %s, header_size: [%d], write buffer length: [%u]", isReq ? "request" : "response",
                     static_cast<int>(header.size()),
                     static_cast<unsigned>(evbuffer_get_length(bufferevent_get_output(_bev))));
    }
    return 0;
}

int ProtocolHelper::WritePacket(bufferevent* bev, const char* header, uint32_t headerLen, const char* body,
                                uint32_t bodyLen)
{
    evbuffer* out = bufferevent_get_output(bev);
    const struct {
        const char* data;
        uint32_t length;
        const char* name;
    } segments[] = {{header, headerLen, "Header"}, {body, bodyLen, "Cmd"}};
    // Example: a 10-byte header and a 300-byte body append 00 00 00 0A, the header, 00 00 01 2C
    // and the body, 318 bytes in all. A non-null zero-length segment gets only its prefix.
    for (const auto& segment : segments) {
        if (!segment.data) {
            continue;
        }
        char prefix[kLengthPrefix];
        OVRE::Backup::encodeBE<uint32_t>(prefix, segment.length);
        if (evbuffer_add(out, prefix, kLengthPrefix) != 0 ||
            (segment.length > 0 && evbuffer_add(out, segment.data, segment.length) != 0)) {
            PROTO_IMGERR("Failed to append data into buffer ");
            return -1;
        }
        if (gDebugLvl > 1) {
            PROTO_IMGERR("%s size: [%d]", segment.name, static_cast<int>(segment.length));
        }
    }
    return 0;
}

// Once a packet is complete, a non-negative callback result is passed through and any negative one
// becomes -1.
int ProtocolHelper::HandlePacket(bool* hasData)
{
    if (!_headerMessage) {
        PROTO_IMGERR("BUG: no parameter provide");
        return -1;
    }
    PacketParseStatus status = PACKET_INCOMPLETE;
    if (ParsePacket(status, hasData) < 0) {
        PROTO_IMGERR("failed to parse packet, stop backup");
        return -1;
    }
    if (status == PACKET_INCOMPLETE) {
        return 0;
    }
    if (status != PACKET_COMPLETE) {
        PROTO_IMGERR("unknown error: packet parsing status: [%d]", static_cast<int>(status));
        return -1;
    }
    if (ParseHdr(*_headerMessage) < 0) {
        PROTO_IMGERR("unknown response header");
        return -1;
    }
    const int result = ExecCB(IsRequest(*_headerMessage), _headerMessage);
    return result < 0 ? -1 : result;
}

int ProtocolHelper::ParsePacket(PacketParseStatus& status, bool* hasData)
{
    if (!_bev) {
        PROTO_IMGERR("BUG: no parameter provide");
        return -1;
    }
    // _parseState is 0 after ClearPacket, 1 while a packet is being read and 2 once both segments
    // are in. Any state other than 1 starts a fresh packet, so the call after a complete packet
    // resets its lengths and counters.
    if (_parseState != 1) {
        ClearPacket();
        _parseState = 1;
    }
    PacketBuffer* buffers[] = {&_header, &_body};
    // _segmentsDone indexes buffers (0 for the header, 1 for the body) and survives between calls,
    // so a packet split across reads resumes where it stopped.
    while (_segmentsDone < 2) {
        const int result = ParsePacketSegment(*buffers[_segmentsDone], hasData);
        if (result < 0) {
            PROTO_IMGERR("Failed to parse segment of packet: iov[%d]", _segmentsDone);
            return -1;
        }
        if (result == 1) {
            status = PACKET_INCOMPLETE;
            return 0;
        }
    }
    _parseState = 2;
    status = PACKET_COMPLETE;
    return 0;
}

int ProtocolHelper::ParsePacketSegment(PacketBuffer& buffer, bool* hasData)
{
    evbuffer* in = bufferevent_get_input(_bev);
    // With no prefix read and no segment in progress, the next four bytes must be a length. If
    // fewer than four are available, the function returns 1 without consuming anything, so a
    // prefix is never split across calls.
    if (_remaining == 0 && _cursor == nullptr) {
        const size_t available = evbuffer_get_length(in);
        if (available < kLengthPrefix) {
            if (hasData) {
                *hasData = false;
            }
            if (gDebugLvl > 0) {
                PROTO_IMGERR("Failed to read data since buffer has no enough data: (buf_len: %d), sizeof(buf): [%d] ",
                             static_cast<int>(available), static_cast<int>(kLengthPrefix));
            }
            return 1;
        }
        unsigned char prefix[kLengthPrefix];
        const int got = evbuffer_remove(in, prefix, kLengthPrefix);
        if (got != static_cast<int>(kLengthPrefix)) {
            PROTO_IMGERR("Failed to read data into buffer: return [%d] ", got);
            return -1;
        }
        const uint32_t n = OVRE::Backup::decodeBE<uint32_t>(prefix);
        if (n > kMaxSegmentLength) {
            // Covers the lengths a signed peer would call negative too.
            PROTO_IMGERR("bad segment length %u of packet: the limit is %u bytes", n, kMaxSegmentLength);
            return -1;
        }
        if (!fitBuffer(buffer, n)) {
            return -1;
        }
        // _cursor marks the write position and _remaining the bytes still owed. For n 0,
        // _remaining is already 0 and the segment completes in this same call.
        buffer.length = n;
        _remaining = n;
        _cursor = buffer.data;
        if (gDebugLvl > 0) {
            PROTO_IMGERR("[%d]: iov.len(%d) len:(%d) but_len: (%d)", _segmentsDone, static_cast<int>(n),
                         static_cast<int>(n), static_cast<int>(buffer.capacity));
        }
    }
    if (hasData) {
        *hasData = true;
    }
    if (_remaining > 0) {
        // evbuffer_remove copies at most what is buffered; for example, with n 1000 and 600 bytes
        // buffered, _remaining becomes 400 and the function returns 1 to wait for more.
        const int got = evbuffer_remove(in, _cursor, static_cast<size_t>(_remaining));
        if (got < 0) {
            PROTO_IMGERR("Failed to read data into buffer: return [%d] ", got);
            return -1;
        }
        _cursor += got;
        _remaining -= got;
    }
    if (_remaining > 0) {
        if (gDebugLvl > 0) {
            PROTO_IMGERR("not done yet: rec_len: [%d] ", static_cast<int>(_remaining));
        }
        return 1;
    }
    ++_segmentsDone;
    _cursor = nullptr;
    return 0;
}

int ProtocolHelper::ParseHdr(Message& header)
{
    // A zero-length header segment passes framing but is rejected here, because dispatch needs the
    // command held in the header.
    if (_header.length == 0) {
        PROTO_IMGERR("BUG: no data for parse packet header (%u)", static_cast<unsigned>(_header.length));
        return -1;
    }
    header.Clear();
    if (!header.ParseFromArray(_header.data, static_cast<int>(_header.length))) {
        PROTO_IMGERR("Failed to parse packet header");
        return -1;
    }
    return 0;
}

int ProtocolHelper::ParseCmd(Message& body)
{
    if (gDebugLvl > 0) {
        PROTO_IMGERR("parse command - iov_len: %d, data_len: %d", static_cast<int>(_body.capacity),
                     static_cast<int>(_body.length));
    }
    body.Clear();
    // _body.data is null after a detach or a resize to zero, so an empty string stands in when
    // parsing a zero-length body.
    if (!body.ParseFromArray(_body.data ? _body.data : "", static_cast<int>(_body.length))) {
        PROTO_IMGERR("Failed to parse packet body");
        return -1;
    }
    return 0;
}

int ProtocolHelper::ExecCB(bool isReq, Message* header)
{
    const int cmd = GetCommand(*header);
    if (!knownCommand(cmd)) {
        return -1;
    }
    PacketCmdCBContext& slot = _table[cmd];
    const uint32_t flags = isReq ? slot.requestFlags : slot.responseFlags;
    if (gDebugLvl > 1) {
        PROTO_IMGERR("ParseCmd cmd: %d, requireAuth: %d", cmd, static_cast<int>(flags & CMD_FLAG_AUTH));
    }
    // A slot flagged CMD_FLAG_AUTH is refused while _authState is -1, its initial value.
    if ((flags & CMD_FLAG_AUTH) && _authState == -1) {
        PROTO_IMGERR("auth required");
        return -1;
    }
    const bool hasCallback = isReq ? slot.requestCallback != nullptr : slot.responseCallback != nullptr;
    Message* prototype = isReq ? slot.requestMessage : slot.responseMessage;
    // The slot needs a callback for this direction and, unless it is raw, a prototype to parse
    // into. Otherwise the packet is refused, and HandlePacket returns -1.
    if (!hasCallback || (!(flags & CMD_FLAG_RAW) && !prototype)) {
        PROTO_IMGERR("not support command: %s", commandName(cmd));
        return -1;
    }
    ProtocolBuf raw;
    void* body = nullptr;
    // Raw slots skip protobuf parsing: the callback gets a ProtocolBuf that points into _body and
    // is valid only until the next body segment is read, unless the detach flag hands the block
    // over.
    if (flags & CMD_FLAG_RAW) {
        raw.data = _body.data;
        raw.length = static_cast<size_t>(_body.length);
        if (flags & CMD_FLAG_RAW_DETACH) {
            // The callback owns the bytes now; the next segment allocates anew.
            _body.data = nullptr;
            _body.capacity = 0;
        }
        body = &raw;
    } else {
        if (ParseCmd(*prototype) < 0) {
            PROTO_IMGERR("failed to parse cmd[%d]: is_req: %d ", cmd, isReq ? 1 : 0);
            return -1;
        }
        body = prototype;
    }
    _cbArg.helper = this;
    if (isReq) {
        _cbArg.context = slot.requestContext;
        return slot.requestCallback(header, body, &_cbArg);
    }
    _cbArg.context = slot.responseContext;
    return slot.responseCallback(header, body, GetRet(*header), IsErr(*header), &_cbArg);
}

// Both buffers keep their memory and capacity; only the lengths and the parse position are reset.
void ProtocolHelper::ClearPacket()
{
    _parseState = 0;
    _segmentsDone = 0;
    _remaining = 0;
    _cursor = nullptr;
    _header.length = 0;
    _body.length = 0;
}

int64_t ProtocolHelper::DataSize() const
{
    if (!_bev) {
        PROTO_IMGERR("BUG: no parameter provide");
        return -1;
    }
    return static_cast<int64_t>(evbuffer_get_length(bufferevent_get_input(_bev)));
}

}  // namespace Protocol
