/*
 * Holds the program's scale and pixel ratio in one instance built on first use from the desktop's
 * logical DPI, and serves scaled pictures, file-type icons and style sheets from them. Pictures
 * come from a table indexed by image id, file-type icons from a case-insensitive extension map
 * filled at construction. Style sheets get each pixel length multiplied by the scale.
 * fitMainWindowToScreen may lower the scale later, so sizes computed before that call use the
 * unlowered value.
 */
#include "desktop/widgets/kit/dpi_info.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QGuiApplication>
#include <QRegExp>
#include <QScreen>

#include "desktop/widgets/kit/screen_fit.h"
#include "desktop/widgets/kit/style_sheets.h"

// Referencing the bundle's init function keeps its object, and with it the
// static registration of the pictures, in every program linking this library.
static void registerPictures()
{
    Q_INIT_RESOURCE(images);
}

namespace {

// One picture: its resource file and the logical size it is drawn at before scaling.
struct ImageEntry {
    const char* file;  // under ":/images/"; null for an id without a picture
    int width;
    int height;
};

// Indexed by image id.
const ImageEntry kImages[] = {
    {"bt_pagebar_next.png", 24, 24},  // 0
    {"bt_pagebar_next_disable.png", 28, 28},
    {"bt_pagebar_next_hover.png", 28, 28},
    {"bt_pagebar_next_press.png", 28, 28},
    {"bt_pagebar_prev.png", 24, 24},
    {"bt_pagebar_prev_disable.png", 28, 28},  // 5
    {"bt_pagebar_prev_hover.png", 28, 28},
    {"bt_pagebar_prev_press.png", 28, 28},
    {"icon_advanced_search.png", 34, 24},
    {"icon_advanced_search_hover.png", 34, 24},
    {"icon_advanced_search_press.png", 34, 24},  // 10
    {"trigger_date.png", 48, 48},
    {"trigger_date_hover.png", 48, 48},
    {"trigger_date_press.png", 48, 48},
    {"bt_pagebar_first.png", 28, 28},
    {"bt_pagebar_first_disable.png", 28, 28},  // 15
    {"bt_pagebar_first_press.png", 28, 28},
    {"bt_pagebar_first_hover.png", 28, 28},
    {"bt_pagebar_last.png", 28, 28},
    {"bt_pagebar_last_disable.png", 28, 28},
    {"bt_pagebar_last_press.png", 28, 28},  // 20
    {"bt_pagebar_last_hover.png", 28, 28},
    {"Varnel_512.png", 128, 128},
    {"file_icon/folder.png", 25, 25},
    {"file_icon/folder_status_no.png", 25, 25},
    {"file_icon/link.png", 25, 25},  // 25
    {"Varnel_24.png", 24, 24},
    {"Cumulo_24.png", 24, 24},
    {"icon_btn_folder_disable.png", 24, 24},
    {"icon_btn_folder_normal.png", 24, 24},
    {"icon_btn_folder_hover.png", 24, 24},  // 30
    {"icon_btn_folder_select.png", 24, 24},
    {"icon_btn_info_s_normal.png", 20, 20},
    {"icon_btn_info_s_disable.png", 20, 20},
    {"icon_btn_info_s_select.png", 20, 20},
    {"icon_btn_info_s_hover.png", 20, 20},  // 35
    {"icon_account_normal.png", 20, 20},
    {"icon_account_select.png", 20, 20},
    {"icon_account_hover.png", 20, 20},
    {"icon_btn_help_s_normal.png", 20, 20},
    {"icon_btn_help_s_select.png", 20, 20},  // 40
    {"icon_btn_help_s_disable.png", 20, 20},
    {"icon_btn_help_s_hover.png", 20, 20},
    {"bg_tutorial_1.png", 22, 22},
    {"bg_tutorial_2.png", 22, 22},
    {"bg_tutorial_3.png", 22, 22},  // 45
    {"bg_tutorial_5.png", 22, 22},
    {"bg_tutorial_8.png", 22, 22},
    {"bg_tutorial_7.png", 22, 22},
    {"bg_tutorial_6.png", 22, 22},
    {"bg_tutorial_4.png", 22, 22},  // 50
    {"bt_back_normal.png", 22, 22},
    {"bt_back_disable.png", 22, 22},
    {"bt_next_normal.png", 22, 22},
    {"bt_next_disable.png", 22, 22},
    {"icon_btn_back_normal.png", 24, 24},  // 55
    {"icon_btn_back_select.png", 24, 24},
    {"icon_btn_back_hover.png", 24, 24},
    {"icon_btn_back_disable.png", 24, 24},
    {"icon_btn_next_normal.png", 24, 24},
    {"icon_btn_next_select.png", 24, 24},  // 60
    {"icon_btn_next_hover.png", 24, 24},
    {"icon_btn_next_disable.png", 24, 24},
    {"Varnel_512.png", 48, 48},
    {"Varnel_512.png", 64, 64},
    {nullptr, 0, 0},  // 65
    {"btn_path_arrow.png", 12, 12},
};
// Bound for the id check in getScaledPixmap, so check and table grow together.
constexpr int kImageCount = int(sizeof(kImages) / sizeof(kImages[0]));

// Icon file and the extensions it stands for; a later list wins ("ac3").
const char* const kFileTypeLists[][2] = {
    {"acc.png", "acc ade adp adn accdr accdb accdt mdb mda mdn mdt mdw mdf mde accde mam maq mar mat maf"},
    {"ai.png", "ai"},
    {"audio.png", "mp3 aac flac m4a m4b aif ogg pcm wav cda mid mp2 mka mpc ape ra ac3 dts wma"},
    {"bkpi.png", "bkpi"},
    {"doc.png", "doc docx wri rtf"},
    {"exe.png", "exe"},
    {"fla.png", "fla"},
    {"htm.png", "htm html"},
    {"idn.png", "idn"},
    {"Image.png",
     "bmp ico tif tiff ufo raw arw srf sr2 dcr k25 kdc cr2 crw nef mrw ptx pef raf 3fr erf mef mos orf "
     "rw2 dng x3f gif jpg jpe jpeg png"},
    {"iso.png", "iso bin img mds nrg daa"},
    {"js.png",
     "js css actproj ad akp applescript as asax asc ascx asm asmx asp aspx asr c cc php jsx xml xhtml "
     "mhtml cpp cs cxx"},
    {"link.png", "lnk"},
    {"pdf.png", "pdf"},
    {"ppt.png", "ppt pptx pps ppsx"},
    {"psd.png", "psd"},
    {"swf.png", "swf flv f4v"},
    {"ttf.png", "ttf ttc otf"},
    {"txt.png", "txt"},
    {"video.png",
     "avi 3gp 3g2 asf dat divx dvr-ms m2t m2ts m4v mkv mp4 mts mov qt tp trp ts vob wmv xvid ac3 amr rm "
     "rmvb ifo mpeg mpg mpe m1v m2v mpeg1 mpeg2 mpeg4 ogv webm"},
    {"xls.png", "xls xla xlb xlc xld xlk xll xlm xlt xlv xlw xlsx xlsm xlsb xltm xlam"},
    {"zip.png", "zip rar tar 7z bz2 gz zip tgz tbz"},
};

// Icon for any extension missing from the lists.
const char kDefaultFileIcon[] = "xxx.png";
// Logical side of a file-type icon before scale and pixel ratio apply.
constexpr int kFileIconSize = 32;

}  // namespace

DPIinfo* DPIinfo::getInstance()
{
    // A function-local static is initialised once, on the first call.
    static DPIinfo instance;
    return &instance;
}

DPIinfo::DPIinfo()
{
    // Called first so that the pictures are registered before any lookup.
    registerPictures();
    const QDesktopWidget* desktop = QApplication::desktop();
    // Read only here; after that only fitMainWindowToScreen changes it, so a DPI change while
    // running is not followed.
    scale_ = desktop->logicalDpiX() / kStandardLogicalDpi;
    pixelRatio_ = desktop->devicePixelRatio();
    for (const auto& list : kFileTypeLists) {
        mappingFile(QString::fromLatin1(list[0]), QString::fromLatin1(list[1]));
    }
}

void DPIinfo::fitMainWindowToScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        // Without a primary screen the scale stays as read from the desktop.
        scale_ = fittedScale(scale_, screen->availableGeometry().size());
    }
}

void DPIinfo::mappingFile(const QString& iconFile, const QString& extensions)
{
    for (const QString& extension : extensions.split(QLatin1Char(' '), Qt::KeepEmptyParts)) {
        // operator[] overwrites an existing key, which is how a later list wins. Keys compare
        // without case, so "JPG" and "jpg" share one entry.
        extensionMap_[extension] = iconFile;
    }
}

QPixmap DPIinfo::getScaledPixmap(int id) const
{
    // Rejects negative ids, ids past the table and the entry without a file; a QPixmap built from
    // an empty path is null.
    if (id < 0 || id >= kImageCount || kImages[id].file == nullptr) {
        return QPixmap(QString());
    }
    const ImageEntry& entry = kImages[id];
    QPixmap pixmap(QStringLiteral(":/images/") + QLatin1String(entry.file));
    // Logical size times scale, rounded: a 24 x 24 picture at scale 1.25 becomes 30 x 30.
    const int w = qRound(entry.width * scale_);
    const int h = qRound(entry.height * scale_);
    // Multiplied again by the pixel ratio into device pixels: 30 at ratio 2 becomes 60.
    // KeepAspectRatio fits the file inside that box.
    QPixmap scaled = pixmap.scaled(qRound(w * pixelRatio_), qRound(h * pixelRatio_), Qt::KeepAspectRatio,
                                   Qt::SmoothTransformation);
    // With the ratio set, Qt draws the 60-pixel image over 30 logical pixels.
    scaled.setDevicePixelRatio(pixelRatio_);
    return scaled;
}

QPixmap DPIinfo::getFileTypePixmap(const QString& extension) const
{
    const auto found = extensionMap_.find(extension);
    const QString icon = found != extensionMap_.end() ? found->second : QString::fromLatin1(kDefaultFileIcon);
    QPixmap pixmap(QStringLiteral(":/images/file_icon/") + icon);
    // The logical side is rounded first, then the device side: scale 1.25 gives 40, and ratio 2
    // gives 80.
    const int side = qRound(qRound(kFileIconSize * scale_) * pixelRatio_);
    return pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString DPIinfo::getOrigStyleSheet(int id, double marginRight) const
{
    return builtInStyleSheet(id, marginRight);
}

QString DPIinfo::getScaledStyleSheet(const QString& styleSheet) const
{
    // Matches a number with an optional fraction directly followed by "px", such as "14px" or
    // "1.5px".
    const QRegExp pixelLength(QStringLiteral("(\\d+\\.?\\d*)(px)"));
    QString result;
    int copied = 0;
    int at = 0;
    // Copies the text between matches unchanged and replaces each match with its scaled length;
    // copied marks where the next search starts.
    while ((at = pixelLength.indexIn(styleSheet, copied)) != -1) {
        result += styleSheet.midRef(copied, at - copied);
        const double length = pixelLength.cap(1).toDouble() * scale_;
        // The cast drops the fraction: 15px at scale 1.25 is 18.75 and becomes 18px, and 1px at
        // scale 0.8 becomes 0px.
        result += QStringLiteral("%1px").arg(static_cast<int>(length));
        copied = at + pixelLength.matchedLength();
    }
    // Appends the tail after the last match, or the whole sheet if nothing matched.
    result += styleSheet.midRef(copied);
    return result;
}

QSize logicalSizeOf(const QPixmap& pixmap)
{
    const double ratio = DPIinfo::getInstance()->getDPR();
    // Undoes the device scaling of getScaledPixmap: a 60-pixel-wide pixmap at ratio 2 covers 30
    // logical pixels.
    return QSize(qRound(pixmap.width() / ratio), qRound(pixmap.height() / ratio));
}

double GetImageScaleRatio()
{
    const DPIinfo* info = DPIinfo::getInstance();
    // Scale 1.25 with ratio 2 gives 2.5, the factor from a picture's logical size to its device
    // pixels.
    return info->getDPI() * info->getDPR();
}
