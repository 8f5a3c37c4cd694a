#pragma once
// The desktop program sets its font in pixels that follow the screen's scale
// (start-up); widget tests that do not start the program take the same size
// of their default family, so that what they draw and measure is what the
// program shows.
#include <QApplication>
#include <QFont>

#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/screen_fit.h"

namespace ovre_test {

inline void useInterfaceFontSize()
{
    QApplication::setFont(interfaceFontOf(QApplication::font().family(), DPIinfo::getInstance()->getDPI()));
}

}  // namespace ovre_test
