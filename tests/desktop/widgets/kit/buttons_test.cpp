// Push buttons, the icon button's states on real mouse events, the combo box
// and the two mouse filters.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/event_filters.h"
#include "desktop/widgets/kit/kit_test_scale.h"
#include "desktop/widgets/kit/ovre_button.h"
#include "desktop/widgets/kit/ovre_combo_box.h"
#include "desktop/widgets/kit/ovre_icon_button.h"
#include "support_qt/screenshot.h"

namespace {

// Shorthand for the DPIinfo singleton. Every expected sheet, size and picture below is read from
// it, so the checks follow whatever scale and pixel ratio the run has.
DPIinfo* info()
{
    return DPIinfo::getInstance();
}

// Builds the sheet a widget should carry: the stored sheet for id, with second argument 0, passed
// through the same scaling step. The comparison therefore holds at any scale.
QString scaledStyle(int id)
{
    return info()->getScaledStyleSheet(info()->getOrigStyleSheet(id, 0));
}

// The picture of an image id as the button draws it.
QImage drawn(const QIcon& icon, const QSize& size)
{
    // Converts both sides to ARGB32 so two pictures compare pixel by pixel, even when their
    // pixmaps were stored in different formats.
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// True when the button's current icon matches the scaled picture of imageId. Both are drawn at the
// button's own icon size, so a size difference alone can neither hide nor fake a match.
bool shows(const OvreIconButton& button, int imageId)
{
    const QSize size = button.iconSize();
    return drawn(button.icon(), size) == drawn(QIcon(info()->getScaledPixmap(imageId)), size);
}

// The information button's four pictures: all different.
constexpr int kNormal = 32;
constexpr int kDisabled = 33;
constexpr int kPressed = 34;
constexpr int kHover = 35;

// A shown window holding one information button, the pointer away from it.
struct IconButtonWindow {
    // Top-level window. The layout reparents the button into it, so the window deletes the button.
    QWidget window;
    // Fixed-size label beside the button, where the pointer is parked while it is off the button.
    QLabel away{QStringLiteral("away")};
    // Raw pointer. Ownership passes to the window once the constructor adds it to the layout.
    OvreIconButton* button = new OvreIconButton(kNormal);

    // Passing false leaves the disabled picture unset, to test which picture a disabled button
    // falls back to.
    explicit IconButtonWindow(bool withDisabledImage = true)
    {
        button->setPressIcon(kPressed);
        button->setHoverIcon(kHover);
        if (withDisabledImage) {
            button->setDisableIcon(kDisabled);
        }
        auto* layout = new QHBoxLayout(&window);
        away.setFixedSize(80, 40);
        layout->addWidget(&away);
        layout->addWidget(button);
        window.move(0, 0);
    }
    void show()
    {
        window.show();
        // The button's pictures can only be checked once the window is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The icon size set on show changes the layout once more.
        QCoreApplication::processEvents();
        // A move to where the pointer already is gets dropped, and the window
        // would never see the pointer come in: two different points.
        moveTo(&away, QPoint(5, 5));
        moveTo(&away, QPoint(6, 6));
    }
    // Moves go to the window, as the platform delivers them.
    void moveTo(QWidget* widget, QPoint at) { QTest::mouseMove(window.windowHandle(), widget->mapTo(&window, at)); }
    // Moves the pointer to the button's centre, mapped into window coordinates, so the window
    // dispatches the enter to the button as it would for a real pointer.
    void enter() { moveTo(button, button->rect().center()); }
    void leave() { moveTo(&away, QPoint(10, 10)); }
    // Press and release go straight to the button at its centre, unlike moves, which go through
    // the window.
    void press() { QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center()); }
    void release() { QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, button->rect().center()); }
};

}  // namespace

// Each case pairs an OvreButton type with the stored sheet id it should carry. Types 7 and -1
// expect an empty sheet. Every type also gets the same flat, unfocusable, fixed-size setup with no
// parent.
TEST(KitButtons, EachTypeGetsItsLook)
{
    const struct {
        int type;
        int style;  // -1: none
    } cases[] = {{0, 2}, {1, 3}, {2, 1}, {3, 5}, {4, 6}, {5, 7}, {6, 4}, {7, -1}, {-1, -1}};
    for (const auto& c : cases) {
        OvreButton button(QStringLiteral("Restore"), c.type);
        // The streamed type names the failing case in the message.
        EXPECT_EQ(button.styleSheet(), c.style < 0 ? QString() : scaledStyle(c.style)) << "type " << c.type;
        EXPECT_EQ(button.text(), QStringLiteral("Restore"));
        EXPECT_TRUE(button.isFlat());
        EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        EXPECT_EQ(button.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        EXPECT_EQ(button.parent(), nullptr);
    }
    // The class reports its own name through the meta-object system, not only its base class's
    // name.
    EXPECT_STREQ(OvreButton::staticMetaObject.className(), "OvreButton");
}

TEST(KitButtons, ScaledIconTakesTheImagesLogicalSize)
{
    OvreButton button(QString(), 6);
    button.setScaledIcon(8);
    // Image 8 is 34 x 24 logical pixels, and each side is scaled and rounded on its own. At scale
    // 1.25: qRound(42.5) = 43 and qRound(30) = 30.
    EXPECT_EQ(button.iconSize(), QSize(qRound(34 * info()->getDPI()), qRound(24 * info()->getDPI())));
    EXPECT_FALSE(button.icon().isNull());
}

TEST(KitIconButton, BuiltOnOneImageForEveryState)
{
    // Only one image id is given, so every state shows image 8.
    OvreIconButton button(8);
    // The image's logical size becomes the icon size when the button is shown.
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    // Checked after the window is exposed, since the size comes from the image when the button is
    // shown.
    EXPECT_EQ(button.iconSize(), QSize(qRound(34 * info()->getDPI()), qRound(24 * info()->getDPI())));
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(button.popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(button.styleSheet(), scaledStyle(5));
    EXPECT_TRUE(shows(button, 8));
    EXPECT_STREQ(OvreIconButton::staticMetaObject.className(), "OvreIconButton");
}

// Walks hover, press and release. After a release the button shows normal even with the pointer
// still on it. A further move onto the centre does not bring hover back; only leaving and coming
// back in does.
TEST(KitIconButton, FollowsThePointerAndTheButton)
{
    IconButtonWindow w;
    w.show();
    EXPECT_TRUE(shows(*w.button, kNormal));
    w.enter();
    EXPECT_TRUE(shows(*w.button, kHover));
    w.press();
    EXPECT_TRUE(shows(*w.button, kPressed));
    w.release();
    // Normal again although the pointer is still over it ...
    EXPECT_TRUE(shows(*w.button, kNormal));
    // Moves to the same centre the pointer already sits on.
    w.enter();
    EXPECT_TRUE(shows(*w.button, kNormal));
    // ... until it leaves and comes back.
    w.leave();
    EXPECT_TRUE(shows(*w.button, kNormal));
    w.enter();
    EXPECT_TRUE(shows(*w.button, kHover));
    w.leave();
    EXPECT_TRUE(shows(*w.button, kNormal));
}

// Disabled before it is shown, so the disabled picture is there from the start. Pointer moves and
// clicks leave it unchanged. Toggling enabled switches the picture at once, with no pointer event
// needed.
TEST(KitIconButton, DisabledShowsItsOwnPictureAndIgnoresThePointer)
{
    IconButtonWindow w;
    w.button->setEnabled(false);
    w.show();
    EXPECT_TRUE(shows(*w.button, kDisabled));
    w.enter();
    EXPECT_TRUE(shows(*w.button, kDisabled));
    w.press();
    w.release();
    EXPECT_TRUE(shows(*w.button, kDisabled));
    w.leave();
    EXPECT_TRUE(shows(*w.button, kDisabled));
    w.button->setEnabled(true);
    EXPECT_TRUE(shows(*w.button, kNormal));
    w.button->setEnabled(false);
    EXPECT_TRUE(shows(*w.button, kDisabled));
}

// Built without setDisableIcon, a disabled button shows its normal picture.
TEST(KitIconButton, WithoutADisabledPictureShowsTheNormalOne)
{
    IconButtonWindow w(false);
    w.button->setEnabled(false);
    w.show();
    EXPECT_TRUE(shows(*w.button, kNormal));
}

// setAllIcon(8) fixes the icon size from image 8. A hover picture set afterwards is shown at that
// size, not at its own 20 x 20. At scale 1 the icon stays 34 x 24 while hovered.
TEST(KitIconButton, StatePicturesKeepTheSizeOfTheLastSetAllIcon)
{
    IconButtonWindow w;
    w.button->setAllIcon(8);         // 34 x 24
    w.button->setHoverIcon(kHover);  // 20 x 20
    const QSize size(qRound(34 * info()->getDPI()), qRound(24 * info()->getDPI()));
    w.show();
    w.enter();
    EXPECT_EQ(w.button->iconSize(), size);
    EXPECT_TRUE(shows(*w.button, kHover));
}

TEST(KitComboBox, StyledWithPlainItemDelegate)
{
    QWidget parent;
    OvreComboBox box(&parent);
    EXPECT_EQ(box.parentWidget(), &parent);
    // The combo's sheet is sheets 13 and 14 joined first and then scaled as one string.
    EXPECT_EQ(box.styleSheet(),
              info()->getScaledStyleSheet(info()->getOrigStyleSheet(13, 0) + info()->getOrigStyleSheet(14, 0)));
    ASSERT_NE(box.itemDelegate(), nullptr);
    // className checks the exact class, so a subclass of QStyledItemDelegate would fail.
    EXPECT_STREQ(box.itemDelegate()->metaObject()->className(), "QStyledItemDelegate");
    // The popup's view uses the very same delegate object as the box.
    EXPECT_EQ(box.view()->itemDelegate(), box.itemDelegate());
}

namespace {

// Counts the events of each type that get past the filters.
class EventRecorder : public QWidget {
public:
    // Every event type that reaches event(), in arrival order, including ones Qt sends on its own.
    QList<QEvent::Type> seen;

protected:
    // Records the type, then hands the event on so normal widget handling still runs.
    bool event(QEvent* e) override
    {
        seen.append(e->type());
        return QWidget::event(e);
    }
};

// Sends a press, release, double-click, move, key press and enter straight to a fresh recorder
// that has the filter installed. It returns which of those types arrived, in the order sent. A
// type the filter swallows never reaches event() and is missing from the list.
QList<QEvent::Type> passedThrough(QObject* filter)
{
    EventRecorder target;
    target.resize(50, 50);
    target.setMouseTracking(true);  // moves without a button reach only tracking widgets
    target.installEventFilter(filter);
    // Drops whatever arrived while the widget was built, resized and given its filter.
    target.seen.clear();
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The button state is NoButton because after a release no button is held.
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QEvent enter(QEvent::Enter);
    const std::initializer_list<QEvent*> sent = {&press, &release, &doubleClick, &move, &key, &enter};
    QList<QEvent::Type> sentTypes;
    for (QEvent* e : sent) {
        sentTypes.append(e->type());
        // sendEvent delivers synchronously and runs installed filters first. A filter returning
        // true keeps the event from the target.
        QApplication::sendEvent(&target, e);
    }
    // Only the events sent here: a key press also brings its shortcut check along.
    QList<QEvent::Type> passed;
    // Keeps only the six sent types, and keeps them in the order they arrived.
    for (QEvent::Type type : target.seen) {
        if (sentTypes.contains(type)) {
            passed.append(type);
        }
    }
    return passed;
}

}  // namespace

// All five other types pass, in the order sent.
TEST(KitFilters, ReleaseFilterSwallowsOnlyReleases)
{
    MouseReleaseFilter filter;
    EXPECT_EQ(passedThrough(&filter), (QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonDblClick,
                                                           QEvent::MouseMove, QEvent::KeyPress, QEvent::Enter}));
}

// Move, key press and enter still pass; the three button events are swallowed.
TEST(KitFilters, ButtonFilterSwallowsPressReleaseAndDoubleClick)
{
    MouseButtonFilter filter;
    EXPECT_EQ(passedThrough(&filter), (QList<QEvent::Type>{QEvent::MouseMove, QEvent::KeyPress, QEvent::Enter}));
}

// Real clicks on a shown button. With the filter installed, clicked never fires. Once the filter
// is removed, one click gives exactly one signal.
TEST(KitFilters, ClicksOnAFilteredButtonDoNothing)
{
    QWidget window;
    auto* button = new OvreButton(QStringLiteral("Filtered"), 0);
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(button);
    MouseButtonFilter filter;
    button->installEventFilter(&filter);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Both the press and the release are swallowed, so the button never sees a click start.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    button->removeEventFilter(&filter);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// Lays out every push button type, a disabled one, sixteen icon-button sets, a disabled info
// button, the combo box and a grid of file-type icons. It then saves one screenshot named by scale
// and ratio, so runs at different scales leave separate files. Only a successful save is checked.
TEST(KitScreenshot, ButtonsAndFileTypeIcons)
{
    QWidget window;
    // The object-name selector limits the white background to the window itself, not its children.
    window.setStyleSheet(QStringLiteral("QWidget#kitWindow { background: white; }"));
    window.setObjectName(QStringLiteral("kitWindow"));
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);

    auto* pushRow = new QHBoxLayout;
    const char* names[] = {"Primary", "Secondary", "Link", "Flat", "Blue", "White", "Light", "Plain"};
    // type indexes names, so each button is labelled with its type's name.
    for (int type = 0; type <= 7; ++type) {
        pushRow->addWidget(new OvreButton(QString::fromLatin1(names[type]), type));
    }
    auto* disabled = new OvreButton(QStringLiteral("Disabled"), 0);
    disabled->setEnabled(false);
    pushRow->addWidget(disabled);
    column->addLayout(pushRow);

    auto* iconRow = new QHBoxLayout;
    // Each set lists the normal, disabled, pressed and hover ids, in the order of the four calls
    // below. A repeated id shows one picture for several states.
    const int iconSets[][4] = {{0, 1, 3, 2},     {4, 5, 7, 6},     {14, 15, 16, 17}, {18, 19, 20, 21},
                               {8, 8, 10, 9},    {11, 11, 13, 12}, {29, 28, 31, 30}, {32, 33, 34, 35},
                               {39, 41, 40, 42}, {36, 36, 37, 38}, {55, 58, 56, 57}, {59, 62, 60, 61},
                               {51, 52, 51, 51}, {53, 54, 53, 53}, {26, 26, 26, 26}, {27, 27, 27, 27}};
    for (const auto& set : iconSets) {
        auto* button = new OvreIconButton(set[0]);
        button->setDisableIcon(set[1]);
        button->setPressIcon(set[2]);
        button->setHoverIcon(set[3]);
        iconRow->addWidget(button);
    }
    auto* off = new OvreIconButton(32);
    off->setDisableIcon(33);
    off->setEnabled(false);
    iconRow->addWidget(off);
    column->addLayout(iconRow);

    auto* combo = new OvreComboBox(&window);
    combo->addItems({QStringLiteral("All files"), QStringLiteral("Documents")});
    column->addWidget(combo);

    auto* grid = new QGridLayout;
    const char* extensions[] = {"jpg", "mdb", "ai",  "mp3", "bkpi", "doc", "exe", "fla", "html", "idn", "iso", "cpp",
                                "lnk", "pdf", "ppt", "psd", "swf",  "ttf", "txt", "mp4", "xlsx", "zip", "???"};
    int cell = 0;
    for (const char* extension : extensions) {
        auto* icon = new QLabel;
        icon->setPixmap(info()->getFileTypePixmap(QString::fromLatin1(extension)));
        auto* name = new QLabel(QString::fromLatin1(extension));
        // Eight cells per grid row, each cell taking two rows: icon above, name below. Cell 9 puts
        // its icon at row 2, column 1 and its name at row 3, column 1.
        grid->addWidget(icon, (cell / 8) * 2, cell % 8, Qt::AlignCenter);
        grid->addWidget(name, (cell / 8) * 2 + 1, cell % 8, Qt::AlignCenter);
        ++cell;
    }
    // Numbering continues after the 23 extensions. Cell 23 lands at rows 4 and 5, column 7; cell
    // 24 wraps to rows 6 and 7, column 0.
    for (int id : {23, 24, 25}) {
        auto* icon = new QLabel;
        icon->setPixmap(info()->getScaledPixmap(id));
        grid->addWidget(icon, (cell / 8) * 2, cell % 8, Qt::AlignCenter);
        grid->addWidget(new QLabel(QStringLiteral("image %1").arg(id)), (cell / 8) * 2 + 1, cell % 8,
                        Qt::AlignCenter);
        ++cell;
    }
    column->addLayout(grid);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Sheets take effect on polish, after the first layout: lay out again.
    QCoreApplication::processEvents();
    // Sizes the window to the hint computed after the sheets were applied.
    window.resize(window.sizeHint());
    QCoreApplication::processEvents();
    // Scale has two decimals and ratio uses the default format. Scale 1.25 with ratio 2 gives
    // "..._scale_1.25_ratio_2".
    const QString name = QStringLiteral("kit_buttons_and_file_icons_scale_%1_ratio_%2")
                             .arg(info()->getDPI(), 0, 'f', 2)
                             .arg(info()->getDPR());
    EXPECT_TRUE(ovre_test::saveScreenshot(&window, name));
}
