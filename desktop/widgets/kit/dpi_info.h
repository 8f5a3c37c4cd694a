#pragma once
// The screen's scale, read once: every fixed pixel size, picture and style sheet
// of the desktop program passes through here so that it follows the screen.

#include <map>

#include <QPixmap>
#include <QSize>
#include <QString>

// Extensions compare without regard to letter case ("JPG" is "jpg").
struct CaseLessCompare {
    bool operator()(const QString& a, const QString& b) const
    {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    }
};

class DPIinfo {
public:
    // The one instance; the first call needs the application object.
    static DPIinfo* getInstance();

    // Logical horizontal DPI / the platform's standard DPI (96), with its
    // fraction; lowered by fitMainWindowToScreen.
    double getDPI() const { return scale_; }
    // Device pixel ratio of the desktop (an integer held as a double).
    double getDPR() const { return pixelRatio_; }

    // Lowers the scale to the largest at which the fixed-size main window fits
    // the free area of the primary screen, where it opens. Start-up calls it
    // before the first widget reads the scale.
    void fitMainWindowToScreen();

    // Image id 0 to 66 (but 65) at its logical size x scale, in device pixels with
    // the pixel ratio set; a null pixmap for any other id.
    QPixmap getScaledPixmap(int id) const;
    // The file-type icon of an extension given without its dot, 32 x scale square.
    QPixmap getFileTypePixmap(const QString& extension) const;
    // Built-in style sheet of a style id, unscaled; empty for ids without one.
    QString getOrigStyleSheet(int id, double marginRight) const;
    // Every "<number>px" of the sheet multiplied by the scale, cut toward zero.
    QString getScaledStyleSheet(const QString& styleSheet) const;

    DPIinfo(const DPIinfo&) = delete;
    DPIinfo& operator=(const DPIinfo&) = delete;

private:
    DPIinfo();
    // Adds one icon and its blank-separated extensions to the extension map.
    void mappingFile(const QString& iconFile, const QString& extensions);

    double scale_ = 1.0;
    double pixelRatio_ = 1.0;
    std::map<QString, QString, CaseLessCompare> extensionMap_;
};

// The logical size a scaled pixmap covers: its device size / the pixel ratio,
// each side to the nearest integer.
QSize logicalSizeOf(const QPixmap& pixmap);

// Scale x pixel ratio of the instance.
double GetImageScaleRatio();
