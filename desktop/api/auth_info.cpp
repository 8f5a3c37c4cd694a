#include "desktop/api/auth_info.h"

void AuthInfo::clear()
{
    *this = AuthInfo();
}
