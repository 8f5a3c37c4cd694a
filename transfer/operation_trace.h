#pragma once
// The trace line of one public agent operation, written to the agent's debug
// log when the repository turns "debug_ta" on: elapsed seconds, the operation
// with up to two argument texts, and the last error at its end. With the flag
// on the last error is cleared at entry, so the line shows this operation's.

#include <string>

#include "backup/transfer_agent.h"

namespace OVRE {
namespace Backup {

class OperationTrace {
public:
    OperationTrace(TransferAgent& agent, const char* name, std::string first = std::string(),
                   std::string second = std::string());
    ~OperationTrace();
    OperationTrace(const OperationTrace&) = delete;
    OperationTrace& operator=(const OperationTrace&) = delete;

private:
    TransferAgent& agent_;
    const char* name_;
    std::string first_;
    std::string second_;
    long long startMicros_ = 0;
};

}  // namespace Backup
}  // namespace OVRE
