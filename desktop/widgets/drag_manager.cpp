/*
 * A function-local static gives one instance, built on first call, for all callers.
 */
#include "desktop/widgets/drag_manager.h"

DragManager* DragManager::getInstance()
{
    static DragManager instance;
    return &instance;
}
