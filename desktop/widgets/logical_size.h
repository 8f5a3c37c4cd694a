#pragma once
// Fixed pixel sizes of the bars and the calendar: a logical size times the
// desktop's scale factor, cut toward zero.

#include "desktop/widgets/kit/dpi_info.h"

inline int logicalPx(double size)
{
    return static_cast<int>(size * DPIinfo::getInstance()->getDPI());
}

// A built-in style sheet, scaled.
inline QString scaledStyle(int styleId)
{
    DPIinfo* info = DPIinfo::getInstance();
    return info->getScaledStyleSheet(info->getOrigStyleSheet(styleId, 0));
}

// A literal style sheet, scaled.
inline QString scaledSheet(const QString& sheet)
{
    return DPIinfo::getInstance()->getScaledStyleSheet(sheet);
}
