// File-type icons by extension: letter case, overlaps, the default icon.
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QSet>

#include <gtest/gtest.h>

#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/kit_test_scale.h"

namespace {

// The icon files an extension look-up may yield. xxx.png is the one the cases below expect for
// anything unmatched.
const char* const kFileIcons[] = {
    "Image.png", "acc.png", "ai.png",  "audio.png", "bkpi.png", "doc.png", "exe.png", "fla.png",
    "htm.png",   "idn.png", "iso.png", "js.png",    "link.png", "pdf.png", "ppt.png", "psd.png",
    "swf.png",   "ttf.png", "txt.png", "video.png", "xls.png",  "xxx.png", "zip.png",
};

// The expected picture: a square of 32 logical pixels times scale, rounded, then times ratio,
// rounded again, smooth-scaled with aspect kept. Scale 1.5, ratio 2: 48, then 96. The checks below
// expect the look-up to match it exactly.
QImage iconImage(const QString& file)
{
    const DPIinfo* info = DPIinfo::getInstance();
    const int side = qRound(qRound(32 * info->getDPI()) * info->getDPR());
    return QPixmap(QStringLiteral(":/images/file_icon/") + file)
        .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .toImage();
}

// The picture the look-up actually returns for an extension, as an image for comparison.
QImage iconFor(const QString& extension)
{
    return DPIinfo::getInstance()->getFileTypePixmap(extension).toImage();
}

}  // namespace

// Each icon's pixel bytes serve as a set key; a repeat means two files hold the same picture.
TEST(KitFileTypes, EveryIconIsADifferentPicture)
{
    // Otherwise the look-up checks below could not tell two icons apart.
    QSet<QByteArray> seen;
    for (const char* file : kFileIcons) {
        const QImage image = iconImage(QString::fromLatin1(file));
        ASSERT_FALSE(image.isNull()) << file;
        // Copies the raw bytes, row padding included, so equal keys mean equal pixels at equal
        // size and format.
        const QByteArray bits(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
        EXPECT_FALSE(seen.contains(bits)) << file;
        seen.insert(bits);
    }
}

TEST(KitFileTypes, ExtensionsFindTheirIconInAnyLetterCase)
{
    struct Case {
        const char* extension;
        const char* icon;
    };
    // The first and last extension of each list, a few in upper or mixed case.
    const Case cases[] = {
        {"acc", "acc.png"},
        {"MAF", "acc.png"},
        {"ai", "ai.png"},
        {"mp3", "audio.png"},
        {"Wma", "audio.png"},
        {"bkpi", "bkpi.png"},
        {"BKPI", "bkpi.png"},
        {"doc", "doc.png"},
        {"rtf", "doc.png"},
        {"exe", "exe.png"},
        {"fla", "fla.png"},
        {"htm", "htm.png"},
        {"HTML", "htm.png"},
        {"idn", "idn.png"},
        {"bmp", "Image.png"},
        {"png", "Image.png"},
        {"jpg", "Image.png"},
        {"JPG", "Image.png"},
        {"iso", "iso.png"},
        {"daa", "iso.png"},
        {"js", "js.png"},
        {"cxx", "js.png"},
        {"lnk", "link.png"},
        {"pdf", "pdf.png"},
        {"PDF", "pdf.png"},
        {"ppt", "ppt.png"},
        {"ppsx", "ppt.png"},
        {"psd", "psd.png"},
        {"swf", "swf.png"},
        {"f4v", "swf.png"},
        {"ttf", "ttf.png"},
        {"otf", "ttf.png"},
        {"txt", "txt.png"},
        {"avi", "video.png"},
        {"webm", "video.png"},
        {"xls", "xls.png"},
        {"xlam", "xls.png"},
        {"zip", "zip.png"},
        {"tbz", "zip.png"},
        {"7Z", "zip.png"},
        // In both the audio and the video list: the later list wins.
        {"ac3", "video.png"},
        {"AC3", "video.png"},
        // Nothing of a list, nor the empty extension, nor a whole double suffix.
        {"", "xxx.png"},
        {"unknown", "xxx.png"},
        {"tar.gz", "xxx.png"},
        {".pdf", "xxx.png"},
        {"pdf ", "xxx.png"},
    };
    for (const Case& c : cases) {
        // QImage equality compares size, format and pixels, so a wrong icon or a wrong size both
        // fail.
        EXPECT_EQ(iconFor(QString::fromLatin1(c.extension)), iconImage(QString::fromLatin1(c.icon)))
            << "'" << c.extension << "' should show " << c.icon;
    }
    // The file table hands over the last suffix: "a.tar.gz" shows the archive icon.
    EXPECT_EQ(iconFor(QFileInfo(QStringLiteral("backup.tar.gz")).suffix()), iconImage(QStringLiteral("zip.png")));
}

// The pixmap is side x side physical pixels with ratio 1, unlike getScaledPixmap, which carries
// the screen's ratio.
TEST(KitFileTypes, IconsAreThirtyTwoLogicalPixelsWithoutAPixelRatio)
{
    const double scale = DPIinfo::getInstance()->getDPI();
    const double ratio = DPIinfo::getInstance()->getDPR();
    const int side = qRound(qRound(32 * scale) * ratio);
    // "nothing" matches no list and gets the default icon.
    for (const char* extension : {"pdf", "lnk", "nothing"}) {
        const QPixmap icon = DPIinfo::getInstance()->getFileTypePixmap(QString::fromLatin1(extension));
        EXPECT_EQ(icon.size(), QSize(side, side)) << extension;
        EXPECT_DOUBLE_EQ(icon.devicePixelRatio(), 1.0) << extension;
    }
}
