#pragma once
// The answer of an interface operation that an implementation does not give.

#include "base/error_code.h"

namespace OVRE {
namespace Backup {

// Last error ERR_NOT_SUPPORT with empty message and path; false.
inline bool refuseNotSupported()
{
    setError(ERR_NOT_SUPPORT);
    return false;
}

}  // namespace Backup
}  // namespace OVRE
