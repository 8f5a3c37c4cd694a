#pragma once
// Begins an exclusive transaction on one of the restore's own databases.

#include <sqlite3.h>

namespace OVRE {
namespace Dedup {
namespace Cloud {

// A busy answer is waited out: the files are private to one restore, so
// another connection lets go soon. A protocol error is retried up to ten
// times, a second apart. Any other failure is logged and gives false.
bool BeginExclusiveTransaction(sqlite3* db);

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
