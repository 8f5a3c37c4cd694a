#pragma once
// What the kit's tests expect of the screen they run on: the scale the program
// was started with (QT_FONT_DPI / 96) and the pixel ratio (QT_SCALE_FACTOR).

#include <QtGlobal>

namespace kit_test {

inline double expectedScale()
{
    const int dpi = qEnvironmentVariableIsSet("QT_FONT_DPI") ? qEnvironmentVariableIntValue("QT_FONT_DPI") : 96;
    return dpi / 96.0;
}

inline double expectedPixelRatio()
{
    return qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
}

}  // namespace kit_test
