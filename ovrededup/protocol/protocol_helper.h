#pragma once
// Packet codec and dispatcher of the socket pair between the restore
// controller and the download worker. One packet, either direction, all
// lengths unsigned 32-bit big-endian, no magic, no checksum, no padding:
//
//   offset   width  meaning
//   0        4      H, length of the header segment
//   4        H      the header message (protobuf wire encoding)
//   4+H      4      B, length of the body segment
//   8+H      B      the body message of the command, or raw bytes
//
// A segment longer than kMaxSegmentLength is a framing error: the peer never
// sends one, and a length read from a broken or hostile peer must not make us
// allocate gigabytes or wait for bytes that never come.

#include <event2/bufferevent.h>

#include <cstdint>

#include "ovrededup/protocol/protocol_buf.h"

namespace google {
namespace protobuf {
class Message;
}
}  // namespace google

class ImgErrInfo;

namespace Protocol {

class EventHelper;
class ProtocolHelper;

using google::protobuf::Message;

constexpr uint32_t kMaxSegmentLength = 64u * 1024u * 1024u;

struct PacketBuffer {
    char* data = nullptr;
    uint64_t capacity = 0;
    uint64_t length = 0;  // 0: no length prefix read yet
};

enum PacketParseStatus { PACKET_INCOMPLETE = 1, PACKET_COMPLETE = 2 };

typedef int (*ResponseCallback)(Message* header, void* body, int ret, bool isErr, void* cbArg);
typedef int (*RequestCallback)(Message* header, void* body, void* cbArg);

// Flag bits of a command slot, per direction.
enum PacketCmdFlag { CMD_FLAG_AUTH = 1, CMD_FLAG_RAW = 2, CMD_FLAG_RAW_DETACH = 4 };

struct PacketCmdCBContext {
    Message* requestMessage;
    Message* responseMessage;
    void* requestContext;
    void* responseContext;
    ResponseCallback responseCallback;
    RequestCallback requestCallback;
    uint32_t requestFlags;
    uint32_t responseFlags;
};

// What a callback receives as `cbArg`.
struct CallbackArgument {
    void* context = nullptr;
    ProtocolHelper* helper = nullptr;
};

struct callback_response {
    bool isErr = false;
    int ret = 0;
    Message* header = nullptr;
    Message* body = nullptr;
};

class ProtocolHelper {
public:
    explicit ProtocolHelper(int commandCount);
    virtual ~ProtocolHelper();
    ProtocolHelper(const ProtocolHelper&) = delete;
    ProtocolHelper& operator=(const ProtocolHelper&) = delete;

    int Init();
    int SetBufEvent(bufferevent* bev);
    int SetEventHelper(EventHelper* helper);
    int RegisterReqCB(int cmd, RequestCallback callback, void* ctx);

    int SendRequest(int cmd, Message& body, int ret);
    int SendRequest(int cmd, Message& body, int ret, const ImgErrInfo& errInfo);
    int SendRequest(int cmd, Message& body, ResponseCallback callback, void* ctx, int ret);
    int SendRequest(int cmd, Message& body, ResponseCallback callback, void* ctx, int ret, const ImgErrInfo& errInfo);
    // Runs the event loop until the response arrives (or the read times out).
    int SendRequest(int cmd, Message& body, callback_response* out, int timeoutSeconds);

    int SendResponse(int cmd, int ret, Message& body);
    int SendResponse(int cmd, int ret, Message& body, const ImgErrInfo& errInfo);
    int SendResponse(int cmd, int ret, const ProtocolBuf& body);
    int SendResponse(int cmd, int ret, const ProtocolBuf& body, const ImgErrInfo& errInfo);

    int SendMessage(int cmd, bool isReq, int ret, Message& body, const ImgErrInfo* errInfo);
    int SendChar(int cmd, bool isReq, int ret, const ProtocolBuf& body, const ImgErrInfo* errInfo);
    int SendHeader(int cmd, ResponseCallback callback, bool isReq, int ret, void* ctx);

    // Parses at most one packet and dispatches it; 0 also when incomplete,
    // -1 is fatal for the channel.
    int HandlePacket(bool* hasData);
    void ClearPacket();
    int64_t DataSize() const;

    uint64_t HeaderCapacity() const { return _header.capacity; }
    uint64_t BodyCapacity() const { return _body.capacity; }

protected:
    virtual int GetCommand(Message& header) = 0;
    virtual void InitMessage(PacketCmdCBContext* table, int count) = 0;
    virtual void InitHeader(int cmd, bool isReq, int ret, Message& header, const ImgErrInfo* errInfo) = 0;
    virtual bool IsRequest(Message& header) = 0;
    virtual bool IsErr(Message& header) = 0;
    virtual int GetRet(Message& header) = 0;
    virtual int CheckAndChangeRetVal(int ret) const = 0;

    Message* _headerMessage = nullptr;

private:
    int ParsePacket(PacketParseStatus& status, bool* hasData);
    int ParsePacketSegment(PacketBuffer& buffer, bool* hasData);
    int ParseHdr(Message& header);
    int ParseCmd(Message& body);
    int ExecCB(bool isReq, Message* header);
    bool knownCommand(int cmd) const;
    int setResponse(int cmd, ResponseCallback callback, void* ctx);
    static int resp_sync_io_cb(Message* header, void* body, int ret, bool isErr, void* cbArg);
    static int WritePacket(bufferevent* bev, const char* header, uint32_t headerLen, const char* body,
                           uint32_t bodyLen);

    bufferevent* _bev = nullptr;
    int32_t _parseState = 0;
    int32_t _segmentsDone = 0;
    int64_t _remaining = 0;
    char* _cursor = nullptr;
    PacketBuffer _header;
    PacketBuffer _body;
    int32_t _commandCount;
    CallbackArgument _cbArg;
    EventHelper* _eventHelper = nullptr;
    int32_t _authState = -1;
    PacketCmdCBContext* _table = nullptr;
};

}  // namespace Protocol
