/*
 * Supplies the ProtocolHelper hooks for the cloud-download channel. InitMessage fills the base
 * class's command table with request and response prototypes taken from one process-wide
 * SharedMessages object, and points _headerMessage at its header. The other overrides read or
 * write command, direction, result and error detail by downcasting the generic header. Because the
 * prototypes are a function-local static, every instance parses into and serializes from the same
 * objects.
 */
#include "ovrededup/protocol/protocol_cloud_downloader.h"

#include "cloud_downloader.pb.h"

namespace Protocol {

namespace {

// The prototypes and the header are shared by every channel of the process;
// one channel runs at a time (the desktop restores one copy, the worker
// serves one controller).
struct SharedMessages {
    DownloaderBeginRequest beginRequest;
    DownloaderBeginResponse beginResponse;
    DownloaderEndRequest endRequest;
    DownloaderEndResponse endResponse;
    DownloadFileRequest fileRequest;
    DownloadFileResponse fileResponse;
    DownloadFileIndexRequest indexRequest;
    DownloadFileIndexResponse indexResponse;
    CloudDownloadHeader header;
};

SharedMessages& shared()
{
    // A function-local static is constructed on the first call, once even under concurrent first
    // calls, and destroyed at exit.
    static SharedMessages messages;
    return messages;
}

// An unchecked downcast: the argument must really be a CloudDownloadHeader, which holds when it is
// the _headerMessage set by InitMessage.
CloudDownloadHeader& asHeader(Message& header)
{
    return static_cast<CloudDownloadHeader&>(header);
}

}  // namespace

ProtocolCloudDownloader::ProtocolCloudDownloader() : ProtocolHelper(kCommandCount) {}

ProtocolCloudDownloader::~ProtocolCloudDownloader() = default;

void ProtocolCloudDownloader::InitMessage(PacketCmdCBContext* table, int count)
{
    SharedMessages& messages = shared();
    const struct {
        int cmd;
        Message* request;
        Message* response;
    } slots[] = {
        {CloudDownloadHeader::CMD_BEGIN, &messages.beginRequest, &messages.beginResponse},
        {CloudDownloadHeader::CMD_END, &messages.endRequest, &messages.endResponse},
        {CloudDownloadHeader::CMD_DOWNLOAD_FILE, &messages.fileRequest, &messages.fileResponse},
        {CloudDownloadHeader::CMD_DOWNLOAD_FILE_INDEX, &messages.indexRequest, &messages.indexResponse},
    };
    for (const auto& slot : slots) {
        // Slots at or beyond count are skipped, so that command keeps null prototypes, and ExecCB
        // refuses it unless its slot is raw.
        if (slot.cmd < count) {
            table[slot.cmd].requestMessage = slot.request;
            table[slot.cmd].responseMessage = slot.response;
        }
    }
    _headerMessage = &messages.header;
}

void ProtocolCloudDownloader::InitHeader(int cmd, bool isReq, int ret, Message& header, const ImgErrInfo* errInfo)
{
    CloudDownloadHeader& out = asHeader(header);
    out.set_cmd(static_cast<CloudDownloadHeader_Command>(cmd));
    out.set_ret(static_cast<Header_Result>(ret));
    out.set_is_req(isReq);
    // The header object is reused for every send, so a previous err_info is cleared here; without
    // that, a stale error would travel on later packets.
    if (errInfo) {
        *out.mutable_err_info() = *errInfo;
    } else if (out.has_err_info()) {
        out.clear_err_info();
    }
}

int ProtocolCloudDownloader::GetCommand(Message& header)
{
    return asHeader(header).cmd();
}

bool ProtocolCloudDownloader::IsRequest(Message& header)
{
    return asHeader(header).is_req();
}

bool ProtocolCloudDownloader::IsErr(Message& header)
{
    return IsErr(asHeader(header).ret());
}

bool ProtocolCloudDownloader::IsErr(Header_Result ret)
{
    return ret != Header_Result_ST_SUCCESS;
}

int ProtocolCloudDownloader::GetRet(Message& header)
{
    return asHeader(header).ret();
}

int ProtocolCloudDownloader::CheckAndChangeRetVal(int ret) const
{
    return ret;
}

}  // namespace Protocol
