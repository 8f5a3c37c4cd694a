#pragma once
// One "putLargeOrObjects" request on a pooled cloud helper: the files go
// largest first, the helper stores each (above the segment size as a large
// object in segments) and answers with a reply per stored segment, one per
// finished object and a last one for the request:
//
//   "object_complete"  "complete"  meaning
//   false              false       a segment is stored: "segment_size" bytes
//   true or absent     false       an object is finished: "object", "large_object", "Properties"
//   any                true/absent the request is finished
//
// Progress goes to the callback as increments; a resent request reports
// nothing until it passes what was reported before.

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include <json/json.h>

#include "backup/agent_client_job.h"
#include "backup/transfer_agent.h"

namespace OVRE {
namespace Backup {

class VevaDuvorJobSend : public AgentClientJob {
public:
    VevaDuvorJobSend(std::string container, Json::Value fileList, TransferAgent::ProgressCallback progress,
                     std::map<std::string, int64_t> fileSizes, std::map<std::string, std::string> localPaths,
                     int32_t uploadThreadNum, int64_t segmentSize);
    ~VevaDuvorJobSend() override;

    bool startJob() override;
    bool checkProgress(bool& done) override;

    // One reply per finished object, in arrival order.
    std::list<Json::Value> getResponseList() const;
    // The size recorded for the reply's "object"; -1 and false when none is.
    bool getFileSize(const Json::Value& reply, int64_t& size) const;
    bool getFileLocalAbsPath(const Json::Value& reply, std::string& path) const;
    bool getReAuth() const;
    void setReAuth(bool done);

private:
    void addSent(int64_t bytes);
    void addFinishedObject(const Json::Value& reply);

    Json::Value fileList;
    std::list<Json::Value> responseList;
    std::map<std::string, int64_t> fileSizes;
    std::map<std::string, std::string> localPaths;
    std::string container;
    bool reAuth = false;
    int64_t doneBytes = 0;
    int64_t sentBytes = 0;
    int64_t reportedBytes = 0;
    int32_t uploadThreadNum = 1;
    int64_t segmentSize = 0;
    TransferAgent::ProgressCallback progress;
};

// The compact one-line text of a value.
std::string json_to_string(const Json::Value& value);
// A reply member, or the fallback when it is absent or of another kind.
bool replyBool(const Json::Value& reply, const char* key, bool fallback);
int64_t replyInt64(const Json::Value& reply, const char* key, int64_t fallback);
std::string replyString(const Json::Value& reply, const char* key);

}  // namespace Backup
}  // namespace OVRE
