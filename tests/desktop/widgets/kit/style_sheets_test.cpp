// Built-in style sheets and their scaling, at the scale the program runs with.
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/kit_test_scale.h"

namespace {

// DPIinfo is one shared instance, so every test here sees the scale the program runs with.
DPIinfo* info()
{
    return DPIinfo::getInstance();
}

// Scales such as 128 / 96.0 are compared within a tolerance instead of exactly.
bool sameScale(double a, double b)
{
    return qAbs(a - b) < 1e-9;
}

// Messages Qt prints while applying sheets; a sheet it cannot parse shows here.
QStringList* g_messages = nullptr;
// Qt uses this handler only while the sheets are being applied; when g_messages is null, messages
// are dropped.
void collectMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (g_messages != nullptr) {
        g_messages->append(message);
    }
}

}  // namespace

TEST(KitStyleSheets, PixelLengthsFollowTheScale)
{
    struct Case {
        double scale;
        const char* sheet;
        const char* scaled;
    };
    // Lengths are multiplied by the scale and truncated. At 128 / 96, 13px becomes 17.33, so 17px,
    // and 62px becomes 82.67, so 82px, while a 1px border stays 1px. At 1.5, 2.5px becomes 3.75,
    // so 3px.
    const Case cases[] = {
        {1.0, "font-size: 12px; border: 1px solid #C8D2DC;", "font-size: 12px; border: 1px solid #C8D2DC;"},
        {128 / 96.0, "font-size: 13px;", "font-size: 17px;"},
        {128 / 96.0, "border: 1px solid #C8D2DC;", "border: 1px solid #C8D2DC;"},
        {128 / 96.0, "padding: 62px 2px;", "padding: 82px 2px;"},
        {1.5, "font-size: 12px;", "font-size: 18px;"},
        {1.5, "font-size: 13px;", "font-size: 19px;"},
        {1.5, "height: 2.5px; width: 10.px;", "height: 3px; width: 15px;"},
        {1.5, "QTreeView::indicator{ height: 22px; width: 22px; }",
         "QTreeView::indicator{ height: 33px; width: 33px; }"},
    };
    int checked = 0;
    for (const Case& c : cases) {
        // Only the cases for the scale in use apply, and the others are skipped, so one run checks
        // one group.
        if (!sameScale(c.scale, info()->getDPI())) {
            continue;
        }
        EXPECT_EQ(info()->getScaledStyleSheet(QString::fromLatin1(c.sheet)), QString::fromLatin1(c.scaled))
            << c.sheet;
        ++checked;
    }
    // At a device pixel ratio of one, at least one case must match, so a scale with no examples
    // fails instead of passing unchecked.
    if (info()->getDPR() == 1.0) {
        EXPECT_GT(checked, 0) << "no example for scale " << info()->getDPI();
    }
}

TEST(KitStyleSheets, TextWithoutPixelLengthsStaysAsItIs)
{
    // Only a number written directly before a lowercase px is scaled, so "12 px", "PX", "pt" and
    // numbers without a unit pass unchanged.
    for (const char* sheet :
         {"", "color: #505A64; background: white;", "background-image: url(:images/Varnel_128.png); width: 0;",
          "border-image: url(:/images/trigger_date.png) 0 0 0 0 stretch stretch;", "12 px; PX; 3pt"}) {
        EXPECT_EQ(info()->getScaledStyleSheet(QString::fromLatin1(sheet)), QString::fromLatin1(sheet)) << sheet;
    }
}

TEST(KitStyleSheets, MarginArgumentAndScaledMargin)
{
    // Style 2 writes its second argument into margin-right as given, and scaling then turns the
    // 4px into 4 times the scale, truncated.
    const QString sheet = info()->getOrigStyleSheet(2, 4);
    EXPECT_TRUE(sheet.contains(QLatin1String("margin-right: 4px;")));
    const QString scaled = info()->getScaledStyleSheet(sheet);
    const QString margin = QStringLiteral("margin-right: %1px;").arg(int(4 * info()->getDPI()));
    EXPECT_TRUE(scaled.contains(margin)) << scaled.toStdString();
    for (int id : {2, 3, 21, 22}) {
        EXPECT_TRUE(info()->getOrigStyleSheet(id, 0).contains(QLatin1String("margin-right: 0px;"))) << id;
        // The margin is written exactly as given, so 12.5 keeps its decimal.
        EXPECT_TRUE(info()->getOrigStyleSheet(id, 12.5).contains(QLatin1String("margin-right: 12.5px;"))) << id;
    }
    // The others ignore it.
    EXPECT_EQ(info()->getOrigStyleSheet(4, 7), info()->getOrigStyleSheet(4, 0));
}

TEST(KitStyleSheets, IdsWithoutASheetAndSheetsThatAreOneText)
{
    // Numbers 23 to 64 have no sheet, and neither do numbers outside 0 to 65.
    for (int id = 23; id <= 64; ++id) {
        EXPECT_TRUE(info()->getOrigStyleSheet(id, 0).isEmpty()) << id;
    }
    for (int id : {-1, 66, 100}) {
        EXPECT_TRUE(info()->getOrigStyleSheet(id, 0).isEmpty()) << id;
    }
    for (int id = 0; id <= 22; ++id) {
        EXPECT_FALSE(info()->getOrigStyleSheet(id, 0).isEmpty()) << id;
    }
    EXPECT_FALSE(info()->getOrigStyleSheet(65, 0).isEmpty());
    // Styles 10 and 15 return the same text.
    EXPECT_EQ(info()->getOrigStyleSheet(10, 0), info()->getOrigStyleSheet(15, 0));
    // The welcome page's two choice buttons differ only in their picture.
    QString varnel = info()->getOrigStyleSheet(21, 0);
    EXPECT_EQ(varnel.replace(QLatin1String("Varnel_128"), QLatin1String("Cumulo_128")),
              info()->getOrigStyleSheet(22, 0));
    EXPECT_NE(info()->getOrigStyleSheet(21, 0), info()->getOrigStyleSheet(22, 0));
}

TEST(KitStyleSheets, EverySheetParsesAndItsPicturesLoad)
{
    QStringList messages;
    g_messages = &messages;
    // The handler catches every message while the sheets are applied. The previous handler is put
    // back before the check, so a failure message prints normally.
    const QtMessageHandler previous = qInstallMessageHandler(collectMessage);
    const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    for (int id = 0; id <= 65; ++id) {
        // Each sheet is scaled first, as the program would apply it, with 4 as the margin for the
        // styles that take one.
        const QString sheet = info()->getScaledStyleSheet(info()->getOrigStyleSheet(id, 4));
        if (sheet.isEmpty()) {
            continue;
        }
        QPushButton widget;
        widget.setStyleSheet(sheet);
        // ensurePolished makes the widget apply its style sheet now, so any parse warning lands in
        // messages during this loop.
        widget.ensurePolished();
        for (auto it = url.globalMatch(sheet); it.hasNext();) {
            const QString path = it.next().captured(1);
            // Each url in the sheet must name a file or resource that loads as a picture.
            EXPECT_FALSE(QPixmap(path).isNull()) << "style " << id << ": " << path.toStdString();
        }
    }
    qInstallMessageHandler(previous);
    g_messages = nullptr;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}
