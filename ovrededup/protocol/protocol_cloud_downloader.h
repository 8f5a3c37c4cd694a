#pragma once
// The command table of the worker channel: the header message, the four
// commands with their request and response bodies, and how command,
// direction, result and error detail live in the header.
//
//   slot  command                   request                   response
//   1     CMD_BEGIN                 DownloaderBeginRequest    DownloaderBeginResponse
//   2     CMD_END                   DownloaderEndRequest      DownloaderEndResponse
//   3     CMD_DOWNLOAD_FILE         DownloadFileRequest       DownloadFileResponse
//   4     CMD_DOWNLOAD_FILE_INDEX   DownloadFileIndexRequest  DownloadFileIndexResponse

#include "header.pb.h"
#include "ovrededup/protocol/protocol_helper.h"

namespace Protocol {

class ProtocolCloudDownloader : public ProtocolHelper {
public:
    static constexpr int kCommandCount = 5;

    ProtocolCloudDownloader();
    ~ProtocolCloudDownloader() override;

    int GetCommand(Message& header) override;
    void InitMessage(PacketCmdCBContext* table, int count) override;
    void InitHeader(int cmd, bool isReq, int ret, Message& header, const ImgErrInfo* errInfo) override;
    bool IsRequest(Message& header) override;
    bool IsErr(Message& header) override;
    int GetRet(Message& header) override;
    int CheckAndChangeRetVal(int ret) const override;
    static bool IsErr(Header_Result ret);
};

}  // namespace Protocol
