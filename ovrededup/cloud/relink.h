#pragma once
// Fetches the image files that a local cache image of a cloud target lacks.

namespace OVRE {
namespace Dedup {
namespace Cloud {
namespace Relink {

class Relink {};

}  // namespace Relink
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
