#pragma once
// One call of the browsing handles and the code it failed with. The last
// error is cleared first, so a failure never carries a code that an earlier
// operation left behind; a handle that fails without naming a reason gives
// ERR_GENERAL.

#include "base/error_code.h"

template <typename Call>
OVRE::Backup::ErrorCode handleCallFailure(Call&& call)
{
    OVRE::Backup::setError(OVRE::Backup::ERR_NONE);
    if (call()) {
        return OVRE::Backup::ERR_NONE;
    }
    const OVRE::Backup::ErrorCode code = OVRE::Backup::getError();
    return code == OVRE::Backup::ERR_NONE ? OVRE::Backup::ERR_GENERAL : code;
}
