#pragma once

// Widget tests save what a person should look at under <build>/screenshots/.
#include <QDir>
#include <QString>
#include <QWidget>

namespace ovre_test {

inline QString screenshotDir()
{
    QString dir = qEnvironmentVariable("OVRE_SCREENSHOT_DIR");
    if (dir.isEmpty()) {
#ifdef OVRE_SCREENSHOT_DEFAULT_DIR
        dir = QStringLiteral(OVRE_SCREENSHOT_DEFAULT_DIR);
#else
        dir = QDir::currentPath() + "/screenshots";
#endif
    }
    QDir().mkpath(dir);
    return dir;
}

// Grabs the widget and writes <dir>/<name>.png; true when written.
inline bool saveScreenshot(QWidget *widget, const QString &name)
{
    return widget->grab().save(screenshotDir() + "/" + name + ".png");
}

}  // namespace ovre_test
