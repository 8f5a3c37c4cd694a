// The picture bundle and DPIinfo's two picture look-ups, at the scale and pixel
// ratio the program runs with.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QSet>

#include <gtest/gtest.h>

#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/kit_test_scale.h"

namespace {

// One row per image id: the file under :/images/ and the logical width and height that layouts use
// before scaling.
struct ImageCase {
    int id;
    const char* file;
    int width;
    int height;
};

// The picture behind every image id with the logical size widgets lay out for.
const ImageCase kImageCases[] = {
    {0, "bt_pagebar_next.png", 24, 24},
    {1, "bt_pagebar_next_disable.png", 28, 28},
    {2, "bt_pagebar_next_hover.png", 28, 28},
    {3, "bt_pagebar_next_press.png", 28, 28},
    {4, "bt_pagebar_prev.png", 24, 24},
    {5, "bt_pagebar_prev_disable.png", 28, 28},
    {6, "bt_pagebar_prev_hover.png", 28, 28},
    {7, "bt_pagebar_prev_press.png", 28, 28},
    {8, "icon_advanced_search.png", 34, 24},
    {9, "icon_advanced_search_hover.png", 34, 24},
    {10, "icon_advanced_search_press.png", 34, 24},
    {11, "trigger_date.png", 48, 48},
    {12, "trigger_date_hover.png", 48, 48},
    {13, "trigger_date_press.png", 48, 48},
    {14, "bt_pagebar_first.png", 28, 28},
    {15, "bt_pagebar_first_disable.png", 28, 28},
    {16, "bt_pagebar_first_press.png", 28, 28},
    {17, "bt_pagebar_first_hover.png", 28, 28},
    {18, "bt_pagebar_last.png", 28, 28},
    {19, "bt_pagebar_last_disable.png", 28, 28},
    {20, "bt_pagebar_last_press.png", 28, 28},
    {21, "bt_pagebar_last_hover.png", 28, 28},
    {22, "Varnel_512.png", 128, 128},
    {23, "file_icon/folder.png", 25, 25},
    {24, "file_icon/folder_status_no.png", 25, 25},
    {25, "file_icon/link.png", 25, 25},
    {26, "Varnel_24.png", 24, 24},
    {27, "Cumulo_24.png", 24, 24},
    {28, "icon_btn_folder_disable.png", 24, 24},
    {29, "icon_btn_folder_normal.png", 24, 24},
    {30, "icon_btn_folder_hover.png", 24, 24},
    {31, "icon_btn_folder_select.png", 24, 24},
    {32, "icon_btn_info_s_normal.png", 20, 20},
    {33, "icon_btn_info_s_disable.png", 20, 20},
    {34, "icon_btn_info_s_select.png", 20, 20},
    {35, "icon_btn_info_s_hover.png", 20, 20},
    {36, "icon_account_normal.png", 20, 20},
    {37, "icon_account_select.png", 20, 20},
    {38, "icon_account_hover.png", 20, 20},
    {39, "icon_btn_help_s_normal.png", 20, 20},
    {40, "icon_btn_help_s_select.png", 20, 20},
    {41, "icon_btn_help_s_disable.png", 20, 20},
    {42, "icon_btn_help_s_hover.png", 20, 20},
    {43, "bg_tutorial_1.png", 22, 22},
    {44, "bg_tutorial_2.png", 22, 22},
    {45, "bg_tutorial_3.png", 22, 22},
    {46, "bg_tutorial_5.png", 22, 22},
    {47, "bg_tutorial_8.png", 22, 22},
    {48, "bg_tutorial_7.png", 22, 22},
    {49, "bg_tutorial_6.png", 22, 22},
    {50, "bg_tutorial_4.png", 22, 22},
    {51, "bt_back_normal.png", 22, 22},
    {52, "bt_back_disable.png", 22, 22},
    {53, "bt_next_normal.png", 22, 22},
    {54, "bt_next_disable.png", 22, 22},
    {55, "icon_btn_back_normal.png", 24, 24},
    {56, "icon_btn_back_select.png", 24, 24},
    {57, "icon_btn_back_hover.png", 24, 24},
    {58, "icon_btn_back_disable.png", 24, 24},
    {59, "icon_btn_next_normal.png", 24, 24},
    {60, "icon_btn_next_select.png", 24, 24},
    {61, "icon_btn_next_hover.png", 24, 24},
    {62, "icon_btn_next_disable.png", 24, 24},
    {63, "Varnel_512.png", 48, 48},
    {64, "Varnel_512.png", 64, 64},
    {66, "btn_path_arrow.png", 12, 12},
};

// Every picture sits under the :/images/ resource prefix.
QString imagePath(const QString& file)
{
    return QStringLiteral(":/images/") + file;
}

DPIinfo* info()
{
    return DPIinfo::getInstance();
}

}  // namespace

// GetImageScaleRatio is expected to equal scale times pixel ratio, e.g. 1.5 × 2 = 3.
TEST(KitImages, ScaleAndPixelRatioComeFromTheScreen)
{
    EXPECT_DOUBLE_EQ(info()->getDPI(), kit_test::expectedScale());
    EXPECT_DOUBLE_EQ(info()->getDPR(), kit_test::expectedPixelRatio());
    EXPECT_DOUBLE_EQ(GetImageScaleRatio(), kit_test::expectedScale() * kit_test::expectedPixelRatio());
}

// For each id: the file's proportions match the logical size, and the pixmap has the scaled size
// and the screen's ratio. Its pixels must equal the file smooth-scaled to that size.
TEST(KitImages, EveryImageIdShowsItsPictureAtItsLogicalSize)
{
    const double scale = info()->getDPI();
    const double ratio = info()->getDPR();
    for (const ImageCase& c : kImageCases) {
        SCOPED_TRACE(testing::Message() << "image " << c.id << " " << c.file);
        const QImage file(imagePath(QString::fromLatin1(c.file)));
        ASSERT_FALSE(file.isNull());
        // The picture is drawn at the logical size, or larger in the same proportions
        // (the 512-pixel program picture behind three ids).
        EXPECT_EQ(file.width() * c.height, file.height() * c.width);
        EXPECT_GE(file.width(), c.width);

        const QPixmap pixmap = info()->getScaledPixmap(c.id);
        // Rounded per side, then again after the ratio. Id 8 at scale 1.25 and ratio 2: w =
        // qRound(42.5) = 43, h = 30, pixmap 86 x 60.
        const int w = qRound(c.width * scale);
        const int h = qRound(c.height * scale);
        EXPECT_EQ(pixmap.size(), QSize(qRound(w * ratio), qRound(h * ratio)));
        EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), ratio);
        EXPECT_EQ(logicalSizeOf(pixmap), QSize(w, h));
        const QImage expected = QPixmap(imagePath(QString::fromLatin1(c.file)))
                                    .scaled(pixmap.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                    .toImage();
        // Both sides are converted to one format, since the two images may be stored differently.
        EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32));
    }
}

// At scale 1 each file, apart from the shared 512-pixel picture, is exactly its logical size. At
// ratio 2 the scaled pixmap holds twice the pixels.
TEST(KitImages, AtScaleOneThePicturesAreTheirLogicalSize)
{
    if (info()->getDPI() != 1.0) {
        GTEST_SKIP() << "checked at scale 1";
    }
    for (const ImageCase& c : kImageCases) {
        SCOPED_TRACE(testing::Message() << "image " << c.id << " " << c.file);
        const QImage file(imagePath(QString::fromLatin1(c.file)));
        if (QString::fromLatin1(c.file) == QLatin1String("Varnel_512.png")) {
            EXPECT_EQ(file.size(), QSize(512, 512));
        } else {
            EXPECT_EQ(file.size(), QSize(c.width, c.height));
        }
    }
    if (info()->getDPR() == 2.0) {
        // Drawn for twice the pixels and shown on the logical size.
        const QPixmap search = info()->getScaledPixmap(8);
        // 34 x 24 doubled on each side.
        EXPECT_EQ(search.size(), QSize(68, 48));
        // Dividing a QSize by the ratio divides each side, giving the logical size back.
        EXPECT_EQ(search.size() / search.devicePixelRatio(), QSize(34, 24));
    }
}

TEST(KitImages, IdsOutsideTheTableGiveANullPixmap)
{
    // 65 is the gap in the table, -1 lies below it, and 67 and 1000 lie past the last id, 66.
    for (int id : {65, -1, 67, 1000}) {
        EXPECT_TRUE(info()->getScaledPixmap(id).isNull()) << id;
    }
}

// Walks every file in the bundle, subfolders included, and checks that each PNG loads. The two
// counts pin down the bundle: adding or removing a file breaks them.
TEST(KitImages, TheBundleHoldsEveryPictureOnce)
{
    QSet<QString> top;
    QSet<QString> fileIcons;
    QDirIterator it(QStringLiteral(":/images"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        (QFileInfo(path).path().endsWith(QLatin1String("/file_icon")) ? fileIcons : top).insert(path);
        if (path.endsWith(QLatin1String(".png"))) {
            EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
        }
    }
    EXPECT_EQ(top.size(), 114);
    EXPECT_EQ(fileIcons.size(), 25);
    // The window icon of other desktops, in their own containers.
    const QImage ico(QStringLiteral(":/images/Varnel_icon.ico"));
    EXPECT_FALSE(ico.isNull());
    QFile icns(QStringLiteral(":/images/Varnel_icon.icns"));
    ASSERT_TRUE(icns.open(QIODevice::ReadOnly));
    // An icns container starts with the four bytes "icns".
    EXPECT_EQ(icns.read(4), QByteArray("icns"));
    // Style sheets and menus reach pictures by paths of both spellings.
    EXPECT_FALSE(QPixmap(QStringLiteral(":images/tree_arrow2-2.png")).isNull());
    EXPECT_FALSE(QPixmap(QStringLiteral(":images/bt_select_normal.png")).isNull());
}
