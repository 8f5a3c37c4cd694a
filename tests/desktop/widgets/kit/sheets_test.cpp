// The sheet panel and its shadow, the mask that carries a sheet, the shadow
// effect and the close-button hook.
#include <QCoreApplication>
#include <QGraphicsEffect>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "desktop/widgets/kit/close_button_hook.h"
#include "desktop/widgets/kit/custom_shadow_effect.h"
#include "desktop/widgets/kit/ovre_mask.h"
#include "desktop/widgets/kit/ovre_sheet.h"
#include "desktop/widgets/kit/sheet_test_window.h"

using kit_test::scaled;
using kit_test::SheetWindow;

namespace {

// After createMask the sheet's parent is the mask, so the cast yields null for a sheet that no
// mask carries.
OvreMask* maskOf(QWidget* sheet)
{
    return qobject_cast<OvreMask*>(sheet->parentWidget());
}

// Masks removed through deleteLater only go once their DeferredDelete events are delivered, and a
// test without a running event loop has to deliver them itself.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// createMask returns the sheet it was given when it builds a mask. It returns null, and builds or
// reparents nothing, when either the sheet or the widget to cover is missing.
TEST(KitMask, NothingToCarryOrNothingToCoverBuildsNothing)
{
    SheetWindow window;
    EXPECT_EQ(OvreMask::createMask(nullptr, &window), nullptr);
    EXPECT_TRUE(window.findChildren<OvreMask*>().isEmpty());

    OvreSheet loose(nullptr);
    EXPECT_EQ(OvreMask::createMask(&loose, nullptr), nullptr);
    EXPECT_EQ(loose.parent(), nullptr);

    // Without a parent given, the sheet's own parent is covered.
    auto* sheet = new OvreSheet(&window);
    EXPECT_EQ(OvreMask::createMask(sheet, nullptr), sheet);
    ASSERT_NE(maskOf(sheet), nullptr);
    EXPECT_EQ(maskOf(sheet)->parentWidget(), &window);
}

TEST(KitMask, DimsTheWholeWindowExactlyWhileItsSheetIsShown)
{
    SheetWindow window;
    window.showActive();
    auto* sheet = new OvreSheet(&window);
    sheet->hide();
    ASSERT_EQ(OvreMask::createMask(sheet, &window), sheet);
    OvreMask* mask = maskOf(sheet);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->parentWidget(), &window);
    EXPECT_FALSE(mask->isWindow());
    EXPECT_EQ(mask->size(), window.size());
    // Equal minimum and maximum sizes mean the mask is fixed at the window's size.
    EXPECT_EQ(mask->minimumSize(), mask->maximumSize());
    EXPECT_TRUE(mask->autoFillBackground());
    // The dim is black at an alpha of 20 out of 255.
    EXPECT_EQ(mask->palette().color(QPalette::Inactive, QPalette::Window), QColor(0, 0, 0, 20));
    EXPECT_FALSE(mask->isVisible());

    // Two rounds show that the mask follows its sheet through repeated show and hide, not only the
    // first time.
    for (int round = 0; round < 2; ++round) {
        sheet->show();
        EXPECT_TRUE(mask->isVisible());
        EXPECT_TRUE(sheet->isVisible());
        sheet->hide();
        EXPECT_FALSE(mask->isVisible());
    }
    // Events of other widgets leave it alone.
    OvreSheet other(&window);
    // The mask reacts only to show and hide events of the sheet it carries, even when another
    // widget's events reach its filter.
    other.installEventFilter(mask);
    other.show();
    EXPECT_FALSE(mask->isVisible());
}

// Showing the window does not show a mask whose sheet is still hidden; only the sheet's own show
// does.
TEST(KitMask, BuiltBeforeTheWindowShowsItStaysHiddenWithItsSheet)
{
    SheetWindow window;
    auto* sheet = new OvreSheet(&window);
    OvreMask::createMask(sheet, &window);
    window.showActive();
    EXPECT_FALSE(maskOf(sheet)->isVisible());
    sheet->show();
    EXPECT_TRUE(maskOf(sheet)->isVisible());
}

TEST(KitMask, GoesWhenItsSheetIsDeleted)
{
    SheetWindow window;
    window.showActive();
    auto* sheet = new OvreSheet(&window);
    OvreMask::createMask(sheet, &window);
    QPointer<OvreMask> mask = maskOf(sheet);
    sheet->show();
    ASSERT_TRUE(mask->isVisible());
    // Deleting the sheet hides the mask at once and schedules the mask for deletion instead of
    // deleting it in place.
    delete sheet;
    // Hidden at once, deleted with the deferred deletes.
    ASSERT_FALSE(mask.isNull());
    EXPECT_FALSE(mask->isVisible());
    runDeferredDeletes();
    EXPECT_TRUE(mask.isNull());
    EXPECT_TRUE(window.findChildren<OvreMask*>().isEmpty());
}

TEST(KitMask, ASheetMovedToANewMaskLeavesTheOldOneToGo)
{
    SheetWindow window;
    window.showActive();
    auto* sheet = new OvreSheet(&window);
    OvreMask::createMask(sheet, &window);
    QPointer<OvreMask> first = maskOf(sheet);
    sheet->show();
    // A second createMask on the same sheet moves the sheet under a new mask. Both masks end up
    // hidden and the old one is scheduled for deletion. The sheet must be shown again before the
    // new mask appears.
    OvreMask::createMask(sheet, &window);
    QPointer<OvreMask> second = maskOf(sheet);
    ASSERT_NE(first, second);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    runDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    sheet->show();
    EXPECT_TRUE(second->isVisible());
    // Deleting the mask takes the sheet with it.
    QPointer<QWidget> watched = sheet;
    // Qt deletes a widget's children along with it, and the sheet is the mask's child.
    delete second.data();
    EXPECT_TRUE(watched.isNull());
}

TEST(KitSheet, MarginsKeepTheContentInsideThePanel)
{
    OvreSheet sheet(nullptr);
    const int w = scaled(22);
    // The expected margin applies the DPI factor to 22 and then again to that result; at scale one
    // both steps give 22.
    const int margin = static_cast<int>(w * DPIinfo::getInstance()->getDPI());
    EXPECT_EQ(sheet.contentsMargins(), QMargins(margin, margin, margin, margin));
    // Someone else's margins do not survive a show.
    sheet.setContentsMargins(1, 2, 3, 4);
    // Showing the sheet puts back its own margins over any that were set from outside.
    sheet.show();
    EXPECT_EQ(sheet.contentsMargins(), QMargins(margin, margin, margin, margin));

    auto* content = new QWidget;
    content->setFixedSize(50, 20);
    sheet.setWidget(content);
    EXPECT_EQ(content->parentWidget(), &sheet);
    ASSERT_NE(sheet.layout(), nullptr);
    EXPECT_EQ(sheet.layout()->count(), 1);
    // setWidget reparents the content into a one-item layout that centres it.
    EXPECT_EQ(sheet.layout()->itemAt(0)->alignment(), Qt::AlignCenter);
}

// Rendered onto white: the panel is pure white, each shadow piece darkens the
// rim beside it, and nothing lies beyond the rim.
TEST(KitSheet, PaintsTheWhitePanelInsideItsShadow)
{
    OvreSheet sheet(nullptr);
    // The image has the sheet's own 200 x 100 size, so pixel coordinates are the sheet's
    // coordinates.
    sheet.setFixedSize(200, 100);
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    sheet.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    const int w = scaled(22);
    const QRgb white = qRgb(255, 255, 255);
    const auto at = [&image](int x, int y) { return image.pixel(x, y); };
    // A grey level below 250 counts as shaded, so even faint shadow passes the check.
    const auto shaded = [&](int x, int y) { return qGray(at(x, y)) < 250; };

    // The panel: (w, w) to (200 - w - 1, 100 - w - 1), corners and middle.
    for (const QPoint& p :
         {QPoint(w, w), QPoint(199 - w, w), QPoint(w, 99 - w), QPoint(199 - w, 99 - w), QPoint(100, 50)}) {
        EXPECT_EQ(at(p.x(), p.y()), white) << p.x() << "," << p.y();
    }
    // Left and right edges over the panel's whole height, top and bottom over
    // its whole width: darkest next to the panel.
    for (int y : {w, 50, 99 - w}) {
        EXPECT_TRUE(shaded(w - 1, y)) << "left edge at y " << y;
        EXPECT_TRUE(shaded(200 - w, y)) << "right edge at y " << y;
    }
    for (int x : {w, 100, 199 - w}) {
        EXPECT_TRUE(shaded(x, w - 1)) << "top edge at x " << x;
        EXPECT_TRUE(shaded(x, 100 - w)) << "bottom edge at x " << x;
    }
    // The shadow fades out toward the outer rim and its far corners.
    EXPECT_GT(qGray(at(0, 50)), qGray(at(w - 1, 50)));
    EXPECT_GT(qGray(at(100, 0)), qGray(at(100, w - 1)));
    // The outermost corner pixel stays white: the shadow never reaches the far corner of the rim.
    EXPECT_EQ(at(0, 0), white);
    // The corner pieces are drawn: each one shades its inner corner.
    EXPECT_TRUE(shaded(w - 2, w - 2));
    EXPECT_TRUE(shaded(200 - w, w - 2));
    EXPECT_TRUE(shaded(w - 2, 100 - w + 1));
    EXPECT_TRUE(shaded(200 - w, 100 - w));
}

TEST(KitShadowEffect, StartsAsDocumentedAndGrowsItsBoundsByDistanceAndBlur)
{
    CustomShadowEffect effect;
    EXPECT_EQ(effect.distance(), 4.0);
    EXPECT_EQ(effect.blurRadius(), 10.0);
    EXPECT_EQ(effect.color(), QColor(0, 0, 0, 80));
    // The bounds grow by distance plus blur on every side: 4 + 10 = 14, so 100 x 50 at the origin
    // becomes 128 x 78 at (-14, -14).
    EXPECT_EQ(effect.boundingRectFor(QRectF(0, 0, 100, 50)), QRectF(-14, -14, 128, 78));
    // The welcome page's choice buttons.
    effect.setBlurRadius(20);
    effect.setDistance(6);
    effect.setColor(QColor(0, 0, 0, 30));
    // With blur 20 and distance 6 the margin is 26: x is 10 - 26 = -16, the width 100 + 52 = 152,
    // y is 20 - 26 = -6 and the height 50 + 52 = 102.
    EXPECT_EQ(effect.boundingRectFor(QRectF(10, 20, 100, 50)), QRectF(-16, -6, 152, 102));
    // The meta-object reports this class's own name rather than the name of its base class.
    EXPECT_STREQ(CustomShadowEffect::staticMetaObject.className(), "CustomShadowEffect");
}

namespace {

// A white window with a red box at (50, 50), 100 x 50, carrying `effect`.
QImage boxWithEffect(QGraphicsEffect* effect)
{
    QWidget window;
    window.setFixedSize(200, 200);
    window.setStyleSheet(QStringLiteral("background: white;"));
    QWidget box(&window);
    box.setGeometry(50, 50, 100, 50);
    box.setStyleSheet(QStringLiteral("background: red;"));
    box.setAttribute(Qt::WA_StyledBackground);
    if (effect != nullptr) {
        // setGraphicsEffect gives the box ownership of the effect, so callers pass a new effect
        // and never delete it.
        box.setGraphicsEffect(effect);
    }
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Converting to RGB32 drops alpha, so the images are compared by colour alone.
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(KitShadowEffect, ShadowFallsBelowTheWidgetAndNoneWithoutDistanceOrBlur)
{
    const QImage plain = boxWithEffect(nullptr);
    const QImage shadowed = boxWithEffect(new CustomShadowEffect);
    auto* none = new CustomShadowEffect;
    none->setDistance(0);
    none->setBlurRadius(0);
    const QImage unchanged = boxWithEffect(none);

    EXPECT_EQ(unchanged, plain);
    // On a high-density screen the grab can be wider than 200 pixels, so logical coordinates are
    // scaled by the image's ratio.
    const double ratio = shadowed.width() / 200.0;
    const auto pixel = [ratio](const QImage& image, int x, int y) {
        return image.pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
    };
    EXPECT_EQ(pixel(shadowed, 100, 75), qRgb(255, 0, 0));                        // the box itself
    // The box ends at y = 100, so 3 pixels below it lies within the default 4-pixel offset plus 10
    // pixels of blur.
    EXPECT_LT(qGray(pixel(shadowed, 100, 103)), qGray(pixel(plain, 100, 103)));  // below it
    // At y = 130 the point is past the box's bottom plus 14, so the shadowed window matches the
    // plain one there.
    EXPECT_EQ(pixel(shadowed, 100, 130), pixel(plain, 100, 130));                // beyond the reach
}

TEST(KitCloseButtonHook, IgnoresWidgetsWithoutAWindow)
{
    // Neither a null widget nor a widget that was never shown, and so has no window handle, gives
    // the hook a window to act on, and the calls must not create a handle.
    SHAPISetCloseButtonOfWindowEnable(nullptr, false, nullptr);
    QWidget never;
    SHAPISetCloseButtonOfWindowEnable(&never, false, nullptr);
    SHAPISetCloseButtonOfWindowEnable(&never, true, nullptr);
    EXPECT_EQ(never.windowHandle(), nullptr);
}
