#pragma once
// The removal of a list of objects as one "deleteLargeOrObjects" request on
// one helper. The helper answers one progress reply per object ("complete"
// false, "object" naming it) and a last reply; objects it reports as not found
// (404) may have left segments behind, so their names are kept for the
// agent's segment clean-up.

#include <list>
#include <string>

#include <json/json.h>

#include "backup/agent_client_job.h"

namespace OVRE {
namespace Backup {

class OpenStackJobRemove : public AgentClientJob {
public:
    OpenStackJobRemove(const std::string& container, const Json::Value& fileList);
    ~OpenStackJobRemove() override;

    bool startJob() override;
    // A 404 counts as done: removing what is gone succeeds.
    bool checkProgress(bool& done) override;
    virtual std::list<std::string> getCheckSegmentList() const;

private:
    std::string container;
    Json::Value fileList;
    std::list<std::string> checkSegmentList;
};

}  // namespace Backup
}  // namespace OVRE
