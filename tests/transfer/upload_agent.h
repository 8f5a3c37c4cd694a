#pragma once
// The cloud agent as the upload tests drive it: the pool can be swapped for
// clients whose resends come without a pause, and the cancel predicate set on
// the agent alone.

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "transfer/transfer_agent_vevaduvor.h"

namespace TransferTest {

using namespace OVRE::Backup;

// Resends at once: the retry rules stay, only the waits go.
class QuickClient : public VevaDuvorClient {
public:
    using VevaDuvorClient::VevaDuvorClient;
    unsigned getRetrySleepSec(unsigned) override { return 0; }
};

class UploadAgent : public TransferAgentVevaDuvor {
public:
    using TransferAgentVevaDuvor::refreshAuthInfo;
    using TransferAgentVevaDuvor::TransferAgentVevaDuvor;

    // A pool of `count` unstarted quick clients.
    void useQuickClients(size_t count)
    {
        clients.clear();
        for (size_t i = 0; i < count; ++i) {
            clients.push_back(std::make_shared<QuickClient>(retryCount));
        }
    }
    // The agent's own predicate only, so the helpers still answer.
    void setAgentCancel(std::function<bool()> hook) { cancelHook = std::move(hook); }
    std::shared_ptr<VevaDuvorClient> cloudClient(size_t i) const { return clients.at(i); }
};

// A file of `size` bytes: sparse, with `head` written at its start.
inline void makeFile(const std::string& path, long long size, const std::string& head = std::string())
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        return;
    }
    if (!head.empty() && ::write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size())) {
        ::close(fd);
        return;
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        return;
    }
    ::close(fd);
}

}  // namespace TransferTest
