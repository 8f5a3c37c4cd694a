/*
 * Times one agent operation when the agent's debug flag is on. Construction clears the last error
 * and takes the start time, and destruction logs the elapsed seconds, the name, the argument texts
 * and the final error code. With the flag off both steps do nothing.
 */
#include "transfer/operation_trace.h"

#include <sys/time.h>

#include <utility>

#include "base/error_code.h"

namespace OVRE {
namespace Backup {

namespace {

long long nowMicros()
{
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    // Whole microseconds: 2 s and 5 µs give 2000005.
    return static_cast<long long>(tv.tv_sec) * 1000000LL + tv.tv_usec;
}

}  // namespace

OperationTrace::OperationTrace(TransferAgent& agent, const char* name, std::string first, std::string second)
    : agent_(agent), name_(name), first_(std::move(first)), second_(std::move(second))
{
    if (!agent_.isDebug()) {
        return;
    }
    setError(ERR_NONE);
    startMicros_ = nowMicros();
}

OperationTrace::~OperationTrace()
{
    if (!agent_.isDebug()) {
        return;
    }
    const double seconds = static_cast<double>(nowMicros() - startMicros_) / 1000000.0;
    agent_.debug("%lf %s(%s%s%s) [%d]", seconds, name_, first_.c_str(), second_.empty() ? "" : ", ",
                 second_.c_str(), static_cast<int>(getError()));
}

}  // namespace Backup
}  // namespace OVRE
