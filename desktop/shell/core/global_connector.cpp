/*
 * Hands out the one bus, a function-local static built on the first call.
 */
#include "desktop/shell/core/global_connector.h"

GlobalConnector* GlobalConnector::getInstance()
{
    static GlobalConnector bus;
    return &bus;
}
