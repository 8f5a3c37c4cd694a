/*
 * Opens an exclusive SQLite transaction by re-running BEGIN EXCLUSIVE until it succeeds or fails
 * for good. SQLITE_BUSY is retried with no limit at a 2 ms pause, so the call blocks for as long
 * as another connection holds the lock.
 */
#include "ovrededup/cloud/exclusive_transaction.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "ovrededup/core/img_error_code.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

namespace {

constexpr int kMaxProtocolRetries = 10;
// Short enough not to slow a restore, long enough not to spin a core.
constexpr std::chrono::milliseconds kBusyPause(2);

}  // namespace

bool BeginExclusiveTransaction(sqlite3* db)
{
    int protocolTries = 0;
    for (;;) {
        const int rc = sqlite3_exec(db, "BEGIN EXCLUSIVE TRANSACTION;", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            return true;
        }
        if (rc == SQLITE_BUSY) {
            std::this_thread::sleep_for(kBusyPause);
            continue;
        }
        if (rc != SQLITE_PROTOCOL) {
            IMGERR(0, "Error: Begin transaction failed (%s)\n", sqlite3_errmsg(db));
            return false;
        }
        // Busy answers never touch protocolTries. The pre-increment lets protocol failures one
        // through ten retry and makes the eleventh give false, so eleven attempts at most end in a
        // protocol error.
        if (++protocolTries > kMaxProtocolRetries) {
            IMGERR(0, "Error: sqlite retry too many times");
            return false;
        }
        IMGERR(0, "Warning: do sqlite retry (%d times)", protocolTries);
        sleep(1);
    }
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
