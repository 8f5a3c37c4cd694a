#pragma once
// The restore schedule of a cloud restore: what to download and restore, in
// order, and which buckets may go once a file is restored.

namespace OVRE {
namespace Dedup {
namespace Cloud {
namespace RestoreScheduler {

class RestoreSchedulerWriter {};

}  // namespace RestoreScheduler
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
