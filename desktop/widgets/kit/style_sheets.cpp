/*
 * Builds the Qt style-sheet text for each built-in style id out of small string helpers. gradient
 * makes a top-to-bottom two-colour background declaration, rule wraps declarations in one selector
 * block, and each widget builder joins its rules. builtInStyleSheet picks a builder by id, and
 * only the builders that take marginRight ever see it. All sizes here are plain pixels; scaling
 * happens elsewhere.
 */
#include "desktop/widgets/kit/style_sheets.h"

#include <QStringList>

namespace {

// Palette: text #505A64, accent #0086E5, light borders #C8D2DC, hover borders #B4BEC8.
QString gradient(const char* top, const char* bottom)
{
    // The x coordinates stay at 0 and y runs from 0 to 1, so the colour changes only from top to
    // bottom. For example, gradient("#32AAFF", "#1994EB") yields "... stop:0 #32AAFF, stop:1
    // #1994EB);". The text ends in a semicolon, so callers can append further declarations, though
    // they supply the separating space themselves.
    return QStringLiteral("background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);")
        .arg(QLatin1String(top), QLatin1String(bottom));
}

QString rule(const char* selector, const QString& declarations)
{
    // Produces text such as "QMenu{ border: none; }" with a line feed at the end, so concatenated
    // builders stay separate rules. The selector goes through QLatin1String, so selectors must be
    // plain ASCII.
    return QStringLiteral("%1{ %2 }\n").arg(QLatin1String(selector), declarations);
}

QString margin(double marginRight)
{
    // QString::arg(double) uses the 'g' format, so 8.0 gives "margin-right: 8px;" and 12.5 gives
    // "margin-right: 12.5px;".
    return QStringLiteral("margin-right: %1px;").arg(marginRight);
}

QString menuItems()
{
    // These menu item rules are shared by the file table, the calendar and the path drop-down. A
    // selected item takes the accent colour for both its background and its border.
    return rule("QMenu::item",
                "height: 26px; background-color: #FFFFFF; font-size: 12px; color: #505A64; padding: 0px; "
                "padding-left: 8px; padding-right: 8px;") +
           rule("QMenu::item:selected", "background-color: #0086E5; color: #FFFFFF; border: 1px solid #0086E5;");
}

QString linkButton()
{
    // Only the text is styled; border and background are switched off.
    return rule("QAbstractButton",
                "color: #0086E5; min-height: 20px; font-size: 16px; font-weight: bold; border: none; "
                "background-color: none;");
}

QString primaryButton(double marginRight)
{
    // The pseudo-state rules come first, but Qt style sheets rank selectors by specificity, not
    // order. So the plain QAbstractButton rule placed last does not override hover, pressed or
    // disabled. Its radius, padding, size and margin still apply in every state, because the state
    // rules do not set them. The disabled state keeps the normal gradient and only pales the text
    // and border.
    return rule("QAbstractButton:hover",
                "color: #FFFFFF; border: 1px solid #0077CC; " + gradient("#25A4FF", "#028AEB")) +
           rule("QAbstractButton:pressed",
                "color: #FFFFFF; border: 1px solid #0077CC; " + gradient("#1897F2", "#0182DF")) +
           rule("QAbstractButton:disabled",
                "color: #99D4FF; border: 1px solid #1687D9; " + gradient("#32AAFF", "#1994EB")) +
           rule("QAbstractButton",
                "color: #FFFFFF; font-size: 12px; outline: 0px; border: 1px solid #1687D9; border-radius: 3px; " +
                    margin(marginRight) +
                    " padding-left: 14px; padding-right: 14px; min-width: 52px; height: 28px; " +
                    gradient("#32AAFF", "#1994EB"));
}

QString secondaryButton(double marginRight)
{
    // This is the same structure as primaryButton, using the light palette and grey text.
    return rule("QAbstractButton:hover",
                "color: #505A64; border: 1px solid #B4BEC8; " + gradient("#F5FAFF", "#E7ECF1")) +
           rule("QAbstractButton:pressed",
                "color: #505A64; border: 1px solid #B4BEC8; " + gradient("#EBF0F5", "#E1E6EB")) +
           rule("QAbstractButton:disabled",
                "color: #96A0AA; border: 1px solid #C8D2DC; " + gradient("#F5FAFF", "#EBF0F5")) +
           rule("QAbstractButton",
                "color: #505A64; font-size: 12px; border: 1px solid #C8D2DC; border-radius: 3px; " +
                    margin(marginRight) +
                    " padding-left: 14px; padding-right: 14px; min-width: 52px; height: 28px; " +
                    gradient("#F5FAFF", "#EBF0F5"));
}

QString lightPushButtons()
{
    // The "font: 12px" shorthand sets only the size. The disabled state changes the text colour
    // alone, so disabled buttons keep the normal gradient.
    return rule("QPushButton",
                "font: 12px; border-radius: 3px; padding-left: 14px; padding-right: 14px; color: #505A64; "
                "border: 1px solid #C8D2DC; " +
                    gradient("#F5FAFF", "#F0F5FA")) +
           rule("QPushButton:hover", "border: 1px solid #B4BEC8; " + gradient("#F5FAFF", "#EBF0F5")) +
           rule("QPushButton:pressed", "border: 1px solid #B4BEC8; " + gradient("#EBF0F5", "#E6EBF0")) +
           rule("QPushButton:disabled", "color: #96A0AA;");
}

QString lightButtons()
{
    // Tool buttons get the same frame and gradients as push buttons. They have no disabled rule.
    return lightPushButtons() +
           rule("QToolButton", "border: 1px solid #C8D2DC; border-radius: 3px; " + gradient("#F5FAFF", "#F0F5FA") +
                                   " outline: none;") +
           rule("QToolButton:hover", "border: 1px solid #B4BEC8; " + gradient("#F5FAFF", "#EBF0F5")) +
           rule("QToolButton:pressed", "border: 1px solid #B4BEC8; " + gradient("#EBF0F5", "#E6EBF0"));
}

QString flatIconButton()
{
    // Pressed and disabled repeat the border-less, padding-free declarations that the base rule
    // already sets.
    return rule("QToolButton", "border: none; padding: 0; outline: none; background-color: transparent;") +
           rule("QToolButton:pressed", "border: none; padding: 0;") +
           rule("QToolButton:disabled", "border: none; padding: 0;");
}

QString blueButton()
{
    // The same declarations serve the normal and the disabled state. Hover and pressed use the
    // same gradient as the normal look, so the button shows no change in any of these states.
    const QString look = "font: 12px; padding-left: 6px; padding-right: 6px; color: #FFFFFF; border: none; " +
                         gradient("#25A4FF", "#028AEB");
    return rule("QPushButton", look) + rule("QPushButton:hover", "border: none; " + gradient("#25A4FF", "#028AEB")) +
           rule("QPushButton:pressed", "border: none; " + gradient("#25A4FF", "#028AEB")) +
           rule("QPushButton:disabled", look);
}

QString whiteButton()
{
    // Pressing turns the white button into the blue gradient with white text. Disabled sets white
    // text on a white background.
    return rule("QPushButton",
                "font: 12px; padding-left: 6px; padding-right: 6px; color: #0086e5; border: none; "
                "background-color: #FFFFFF;") +
           rule("QPushButton:hover", "background-color: #e6f5ff;") +
           rule("QPushButton:pressed", "color: #FFFFFF; " + gradient("#25A4FF", "#028AEB")) +
           rule("QPushButton:disabled", "color: #FFFFFF; background-color: #FFFFFF;");
}

QString tableHeader()
{
    // Each section draws its top, right and bottom borders, so its right border is the divider.
    // The last section drops that border, leaving no line at the far edge.
    return rule("QHeaderView::section",
                "color: #0086E5; background-color: white; border: 1px solid #E1EBF5; border-left: none; "
                "padding-left: 8px; height: 28px; font-size: 12px; font-weight: normal;") +
           rule("QHeaderView::section:last", "border-right: none;") +
           rule("QHeaderView::section:hover", "color: #0095FF;") +
           rule("QHeaderView::section:pressed", "color: #0077CC;") +
           rule("QHeaderView::section:disabled", "color: #9DCFF2;");
}

QString fileTable()
{
    // One declaration string is shared by the two named labels below.
    const char* bigLabel = "color: #505A64; font-size: 16px; background-color: transparent; border: none;";
    // The object-name selectors outrank the plain QLabel rule, so NoDirLabel and BadShareLabel
    // keep 16px text. All other labels in the table get 12px.
    return rule("QTableWidget", "color: #505A64; border: none; outline: none;") +
           rule("QLabel#NoDirLabel", bigLabel) + rule("QLabel#BadShareLabel", bigLabel) +
           rule("QLabel", "color: #505A64; font-size: 12px; background-color: transparent;") +
           rule("QTableWidget::item", "border: none; border-bottom: 1px solid #EBF0F5;") +
           rule("QTableWidget::item:hover", "background-color: #F5FAFF;") +
           rule("QTableWidget::item:selected", "color: #505A64; background-color: #E6F5FF;") +
           rule("QMenu", "background-color: #FFFFFF; border: 1px solid #A0AAB4;") + menuItems();
}

QString calendar(const char* toolButtonBackground)
{
    // A zero size hides the menu indicator and both spin-box arrows. toolButtonBackground is
    // "transparent" for id 0 and "#FFFFFF" for ids 10 and 15.
    const char* hidden = "width: 0px; height: 0px;";
    // The drop-down shows a date-picker image that changes for hover and for open. The last rule
    // targets the navigation bar of a QCalendarWidget by the object name Qt gives it.
    return rule("QComboBox", "color: #505A64; border: 1px solid #C8D2DC; background: white;") +
           rule("QComboBox::drop-down",
                "border-image: url(:/images/trigger_date.png) 0 0 0 0 stretch stretch; color: #0086E5; "
                "width: 26px; height: 28px;") +
           rule("QComboBox::drop-down:hover",
                "border-image: url(:/images/trigger_date_hover.png) 0 0 0 0 stretch stretch;") +
           rule("QComboBox::drop-down:open",
                "border-image: url(:/images/trigger_date_press.png) 0 0 0 0 stretch stretch;") +
           rule("QToolButton", QStringLiteral("color: #0086e5; background-color: %1; border: none;")
                                   .arg(QLatin1String(toolButtonBackground))) +
           rule("QToolButton::menu-indicator", hidden) + rule("QSpinBox::up-button", hidden) +
           rule("QSpinBox::down-button", hidden) + menuItems() +
           rule("QWidget#qt_calendar_navigationbar", "background-color: #FFFFFF; color: #FFFFFF;");
}

QString flatMenuButton()
{
    // This matches flatIconButton, except that the menu indicator is hidden by giving it zero
    // size.
    return rule("QToolButton", "padding: 0px; border: none; outline: none; background-color: transparent;") +
           rule("QToolButton::menu-indicator", "width: 0px; height: 0px;") +
           rule("QToolButton:pressed", "border: none; padding: 0;") +
           rule("QToolButton:disabled", "border: none; padding: 0;");
}

QString filterMenu()
{
    // The border shorthand gives only the width and style; the colour comes from the separate
    // border-color.
    return rule("QMenu", "background-color: White; border: 1px solid; border-color: #A0AAB4;") +
           rule("QLabel", "color: #505A64; font-size: 12px;");
}

QString dropDownState(const char* selector, const char* image)
{
    // Builds one drop-down image rule from a file name under ":/images/". For example,
    // dropDownState("QComboBox::drop-down:hover", "trigger_hover.png") yields
    // "QComboBox::drop-down:hover{ border-image: url(:/images/trigger_hover.png) 0 0 0 0 stretch
    // stretch; }".
    return rule(selector,
                QStringLiteral("border-image: url(:/images/%1) 0 0 0 0 stretch stretch;").arg(QLatin1String(image)));
}

QString comboBox()
{
    // The drop-down image changes for hover, disabled and open. The QListView rules style the
    // popup list of entries with the same look as menuItems.
    return rule("QComboBox", "color: #505A64; border: 1px solid #C8D2DC; background: white;") +
           rule("QComboBox:disabled", "color: #96A0AA; background: #F6F8FA;") +
           rule("QComboBox:hover",
                "border: 1px solid #B4BEC8; font-size: 12px; color: #505A64; background: #FFFFFF;") +
           rule("QComboBox::drop-down",
                "border-image: url(:/images/trigger_normal.png) 0 0 0 0 stretch stretch; color: #0086E5; "
                "width: 26px; height: 28px;") +
           dropDownState("QComboBox::drop-down:hover", "trigger_hover.png") +
           dropDownState("QComboBox::drop-down:disabled", "trigger_disable.png") +
           dropDownState("QComboBox::drop-down:open", "trigger_click.png") + rule("QListView", "outline: none;") +
           rule("QListView::item",
                "height: 26px; background-color: #FFFFFF; font-size: 12px; color: #505A64; padding: 0px; "
                "padding-left: 8px;") +
           rule("QListView::item:selected", "background-color: #0086E5; color: #FFFFFF; border: 1px solid #0086E5;");
}

QString scrollBars()
{
    // Setting add-line and sub-line to zero size removes the arrow buttons. Transparent pages
    // leave only the grey handle, which darkens on hover and darkens further when pressed.
    const char* none = "width: 0px; height: 0px;";
    return rule("QScrollBar:vertical", "border: none; background: transparent; width: 12px; margin-right: 3px;") +
           rule("QScrollBar:horizontal", "border: none; background: transparent; height: 12px; margin-bottom: 3px;") +
           rule("QScrollBar::handle:vertical", "background: #E0E0E0; min-height: 20px;") +
           rule("QScrollBar::handle:horizontal", "background: #E0E0E0; min-width: 20px;") +
           rule("QScrollBar::handle:hover", "background: #C0C0C0;") +
           rule("QScrollBar::handle:pressed", "background: #A0A0A0;") +
           rule("QScrollBar::up-arrow:vertical", "border: none; width: 0px; height: 0px;") +
           rule("QScrollBar::down-arrow:vertical", "border: none; width: 0px; height: 0px;") +
           rule("QScrollBar::add-line", none) + rule("QScrollBar::sub-line", none) +
           rule("QScrollBar::sub-page", "background-color: transparent;") +
           rule("QScrollBar::add-page", "background-color: transparent;");
}

QString folderTree()
{
    // The branch image changes with selection and with open state, and an open branch without
    // children shows none. Transparent selection and hover backgrounds keep rows from being
    // highlighted.
    return rule("QTreeWidget",
                "outline: 0px; border: none; font-size: 12px; color: #505A64; "
                "selection-background-color: transparent; selection-color: white;") +
           rule("QTreeView::branch:selected:has-children", "image: url(:images/tree_arrow2-2.png);") +
           rule("QTreeView::branch:!selected:has-children", "image: url(:images/tree_arrow2-1.png);") +
           rule("QTreeView::branch:selected:open", "image: url(:images/tree_arrow1-2.png);") +
           rule("QTreeView::branch:!selected:open", "image: url(:images/tree_arrow1-1.png);") +
           rule("QTreeView::branch:open:!has-children", "image: none;") +
           rule("QTreeView::indicator", "height: 22px; width: 22px;") +
           rule("QTreeWidget::item:selected", "background: transparent;") +
           rule("QTreeWidget::item:hover", "background: transparent;");
}

QString messageBox()
{
    return rule("QMessageBox", "background-color: white; color: #505A64;");
}

QString pathSegment()
{
    // Path segments look like plain left-aligned text until hovered or pressed, when they turn
    // blue.
    return rule("QPushButton",
                "background: transparent; color: #505A64; font-size: 13px; border: 0; border-radius: 3px; "
                "padding-left: 0px; outline: 0px; Text-align: left;") +
           rule("QPushButton:hover", "color: #0086E5; font-weight: normal;") +
           rule("QPushButton:pressed", "color: #0086F0; font-weight: normal;");
}

QString pathSeparator()
{
    // Hover and pressed keep the normal text colour, so the separator does not react to the mouse.
    return rule("QPushButton",
                "background: transparent; color: #505A64; border: none; padding-right: 6px; border-radius: 3px; "
                "outline: 0px;") +
           rule("QPushButton:hover", "color: #505A64;") + rule("QPushButton:pressed", "color: #505A64;");
}

QString pathDropDown()
{
    // "image: none" plus zero size hides the menu arrow. The appended menuItems style the popup
    // this button opens.
    return rule("QToolButton", "padding: 0px; border: none; outline: none;") +
           rule("QToolButton::menu-indicator", "image: none; width: 0px; height: 0px;") +
           rule("QToolButton:pressed", "border: none; padding: 0;") +
           rule("QToolButton:disabled", "border: none; padding: 0;") + menuItems();
}

QString choiceButton(double marginRight, const char* picture)
{
    // Builds a large choice tile: the picture sits at the top centre and the text at the bottom.
    // The normal border is 5px white; hover and pressed change only its top edge to the accent
    // colour.
    const char* chosen = "color: #0086e6; border-top: 5px solid #0086e6; background-color: #FFFFFF;";
    return rule("QAbstractButton:hover", chosen) + rule("QAbstractButton:pressed", chosen) +
           rule("QAbstractButton:disabled", "color: #0086e6; border: 1px solid #1687D9; background-color: #FFFFFF;") +
           rule("QAbstractButton",
                "color: #5D6D7C; font-size: 16px; font-weight: bold; outline: 0px; border-radius: 4px; "
                "border: 5px solid #FFFFFF; " +
                    margin(marginRight) +
                    " width: 382px; height: 184px; text-align: center bottom; padding: 62px 2px; "
                    "background-color: #FFFFFF; background-repeat: no-repeat; background-position: center top; "
                    "background-origin: content; " +
                    QStringLiteral("background-image: url(%1);").arg(QLatin1String(picture)));
}

QString progressBar()
{
    // The progress is drawn as accent-coloured chunks 2px wide on a grey track.
    return rule("QProgressBar", "background-color: #D2DCE6; border-radius: 3px;") +
           rule("QProgressBar::chunk", "background-color: #0086E5; width: 2px;");
}

}  // namespace

QString builtInStyleSheet(int id, double marginRight)
{
    // Ids 10 and 15 give the same calendar sheet. Ids 23 to 64 and any other unlisted id give an
    // empty QString. For example, builtInStyleSheet(2, 8) returns the primary button with
    // "margin-right: 8px;".
    switch (id) {
    case 0:
        return lightPushButtons() + calendar("transparent");  // no caller
    case 1:
        return linkButton();
    case 2:
        return primaryButton(marginRight);
    case 3:
        return secondaryButton(marginRight);
    case 4:
        return lightButtons();
    case 5:
        return flatIconButton();
    case 6:
        return blueButton();
    case 7:
        return whiteButton();
    case 8:
        return tableHeader();
    case 9:
        return fileTable();
    case 10:
    case 15:
        return calendar("#FFFFFF");
    case 11:
        return flatMenuButton();
    case 12:
        return filterMenu();
    case 13:
        return comboBox();
    case 14:
        return scrollBars();
    case 16:
        return folderTree();
    case 17:
        return messageBox();
    case 18:
        return pathSegment();
    case 19:
        return pathSeparator();
    case 20:
        return pathDropDown();
    case 21:
        // Cases 21 and 22 share the tile style and differ only in the picture resource.
        return choiceButton(marginRight, ":images/Varnel_128.png");
    case 22:
        return choiceButton(marginRight, ":images/Cumulo_128.png");
    case 65:
        return progressBar();
    default:
        return QString();
    }
}
