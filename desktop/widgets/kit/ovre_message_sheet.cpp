/*
 * Builds and runs the program's message sheet. A private part owns the text label, picture label,
 * button box and SheetLoop, and lays them out on the sheet. The message type picks the buttons and
 * the picture, and setText and setInformativeText rebuild the layout after each change. A button
 * click records a result and calls done, which finishes the loop that exec waits in and emits
 * finished. The event filter swallows close events and maps Space, Return, Enter and Escape on the
 * window to the OK and Discard buttons.
 */
#include "desktop/widgets/kit/ovre_message_sheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/message_label.h"
#include "desktop/widgets/kit/ovre_message_sheet_p.h"
#include "desktop/widgets/kit/strtable.h"

namespace {

constexpr int kApplicationPicture = 63;
// Passed to each button's style sheet as its marginRight argument, in logical pixels.
constexpr double kButtonMargin = 4;

double scale()
{
    return DPIinfo::getInstance()->getDPI();
}

int scaled(double length)
{
    // The result is truncated: 10 becomes 12 at scale 1.25 and 15 at scale 1.5.
    return static_cast<int>(length * scale());
}

QString scaledStyle(int id, double marginRight)
{
    const DPIinfo* info = DPIinfo::getInstance();
    return info->getScaledStyleSheet(info->getOrigStyleSheet(id, marginRight));
}

QDialogButtonBox::StandardButtons buttonsOfType(int type)
{
    // TypeWait and every unknown type fall to the default, which gives no buttons.
    switch (type) {
    case OvreMessageSheet::TypeInformation:
    case OvreMessageSheet::TypeError:
        return QDialogButtonBox::Ok;
    case OvreMessageSheet::TypeConfirm:
        return QDialogButtonBox::Ok | QDialogButtonBox::Discard;
    case OvreMessageSheet::TypeOverwrite:
        return QDialogButtonBox::Ok | QDialogButtonBox::Save | QDialogButtonBox::Discard;
    default:
        return QDialogButtonBox::NoButton;
    }
}

bool hasPicture(int type)
{
    // Types 0 to 4 get the application picture. Any other value leaves the picture label empty,
    // and buildLayout then hides it.
    return type >= OvreMessageSheet::TypeWait && type <= OvreMessageSheet::TypeOverwrite;
}

void clickIfPresent(QPushButton* button)
{
    if (button != nullptr) {
        button->click();
    }
}

}  // namespace

OvreMessageSheetPrivate::OvreMessageSheetPrivate(OvreMessageSheet* owner, OvreMessageSheet::MessageType messageType)
    : QObject(owner),
      sheet(owner),
      label(new MessageLabel(owner)),
      iconLabel(new QLabel(owner)),
      type(messageType),
      buttonBox(new QDialogButtonBox(owner)),
      loop(owner)
{
    if (hasPicture(type)) {
        setIconPixmap(DPIinfo::getInstance()->getScaledPixmap(kApplicationPicture));
    }
    // The buttons must exist before styleButtons runs, because it styles only the buttons the box
    // has.
    setStandardButtons(buttonsOfType(type));
    styleButtons();
    // The two style sheets differ only in the vertical alignment that the wait sheet adds.
    if (type == OvreMessageSheet::TypeWait) {
        sheet->setStyleSheet(DPIinfo::getInstance()->getScaledStyleSheet(QStringLiteral(
            "QWidget { background-color: transparent; vertical-align: middle;  font-size: 12px; color: #505a64;}")));
    } else {
        sheet->setStyleSheet(DPIinfo::getInstance()->getScaledStyleSheet(
            QStringLiteral("QWidget { background-color: transparent;  font-size: 12px; color: #505a64; }")));
    }
    // This runs after styleButtons has set OK's text. In the overwrite sheet the same OK button
    // reads Skip and still reports kOkOrSkip.
    if (type == OvreMessageSheet::TypeOverwrite) {
        button(QDialogButtonBox::Ok)->setText(StrTable::LoadStr(kStrSkip));
    }
    // Every button in the box, whatever its role, reaches buttonClick.
    QObject::connect(buttonBox, &QDialogButtonBox::clicked, sheet, &OvreMessageSheet::buttonClick);
    buildLayout();
}

void OvreMessageSheetPrivate::styleButtons()
{
    // A desktop theme gives standard buttons stock icons (a hand on OK, a trash
    // can on Cancel); the program's buttons show their texts alone.
    for (QAbstractButton* standard : buttonBox->buttons()) {
        standard->setIcon(QIcon());
    }
    // Each branch runs only when the message type created that button.
    if (QPushButton* ok = button(QDialogButtonBox::Ok)) {
        ok->setText(StrTable::LoadStr(kStrOk));
        ok->setFocusPolicy(Qt::NoFocus);
        ok->setDefault(true);
        ok->setStyleSheet(scaledStyle(2, kButtonMargin));
    }
    if (QPushButton* discard = button(QDialogButtonBox::Discard)) {
        discard->setText(StrTable::LoadStr(kStrCancel));
        discard->setFocusPolicy(Qt::NoFocus);
        discard->setStyleSheet(scaledStyle(3, kButtonMargin));
    }
    if (QPushButton* save = button(QDialogButtonBox::Save)) {
        save->setText(StrTable::LoadStr(kStrOverwrite));
        save->setFocusPolicy(Qt::NoFocus);
        save->setStyleSheet(scaledStyle(2, kButtonMargin));
    }
}

void OvreMessageSheetPrivate::setIconPixmap(const QPixmap& pixmap)
{
    iconLabel->setPixmap(pixmap);
}

void OvreMessageSheetPrivate::setStandardButtons(QDialogButtonBox::StandardButtons buttons)
{
    buttonBox->setStandardButtons(buttons);
}

QPushButton* OvreMessageSheetPrivate::button(QDialogButtonBox::StandardButton which) const
{
    return buttonBox->button(which);
}

void OvreMessageSheetPrivate::setIcon(QMessageBox::Icon icon)
{
    QStyle* style = sheet->style();
    QStyle::StandardPixmap standard = QStyle::SP_MessageBoxInformation;
    switch (icon) {
    case QMessageBox::Warning:
        standard = QStyle::SP_MessageBoxWarning;
        break;
    case QMessageBox::Critical:
        standard = QStyle::SP_MessageBoxCritical;
        break;
    case QMessageBox::Question:
        standard = QStyle::SP_MessageBoxQuestion;
        break;
    case QMessageBox::Information:
        break;
    case QMessageBox::NoIcon:
        // NoIcon clears the pixmap, so buildLayout hides the picture label and the gap after it.
        setIconPixmap(QPixmap());
        return;
    }
    // The style's icon is taken at its own metric, then scaled. A 32 px metric at scale 1.5 gives
    // a 48 px square.
    const int side = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, sheet);
    const int scaledSide = qRound(side * scale());
    setIconPixmap(style->standardIcon(standard, nullptr, sheet)
                      .pixmap(side, side)
                      .scaled(scaledSide, scaledSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

int OvreMessageSheetPrivate::getPreferredWidth() const
{
    const QWidget* parent = sheet->parentWidget();
    const double parentWidth = parent != nullptr ? parent->width() / scale() : 0;
    // The parent's width is divided by the scale to get logical pixels. A parent 800 wide at scale
    // 2 counts as 400, giving 360, which buildLayout scales back to 720. Any parent 520 or wider
    // in logical pixels gives 480.
    return parentWidth < 520 ? static_cast<int>(parentWidth - 40) : 480;
}

void OvreMessageSheetPrivate::buildLayout()
{
    // A widget holds one layout at a time, so the old one is deleted first. Its widgets stay
    // children of the sheet and are added again below.
    delete sheet->layout();
    auto* outer = new QVBoxLayout(sheet);
    // A margin of 10 logical pixels goes all round; at scale 2 that is 20.
    const int margin = scaled(10);
    outer->setContentsMargins(margin, margin, margin, margin);
    outer->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    iconLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    column->addWidget(label);
    if (informativeLabel != nullptr) {
        column->addSpacing(scaled(8));
        column->addWidget(informativeLabel);
    }
    // The picture and its 20 px gap are added only when the label holds a pixmap; otherwise the
    // row starts with the text.
    const bool showPicture = !iconLabel->pixmap(Qt::ReturnByValue).isNull();
    iconLabel->setVisible(showPicture);
    if (showPicture) {
        row->addWidget(iconLabel, 0, Qt::AlignTop);
        row->addSpacing(scaled(20));
    }
    row->addLayout(column);
    outer->addLayout(row);
    // A sheet with no buttons, such as the wait type, gets neither the 24 px gap nor the button
    // box.
    if (!buttonBox->buttons().isEmpty()) {
        outer->addSpacing(scaled(24));
        outer->addWidget(buttonBox);
    }

    sheet->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    // getPreferredWidth works in logical pixels, so its result is scaled here into the fixed
    // width.
    sheet->setFixedWidth(scaled(getPreferredWidth()));
    sheet->updateGeometry();
    // The width is already fixed, so adjustSize settles only the height the new layout needs.
    sheet->adjustSize();
}

OvreMessageSheet::OvreMessageSheet(MessageType type, QWidget* parent)
    : OvreSheet(parent), d(new OvreMessageSheetPrivate(this, type))
{
}

OvreMessageSheet::OvreMessageSheet(MessageType type, const QString& text, QWidget* parent)
    : OvreMessageSheet(type, parent)
{
    setText(text);
}

// The private part goes first, while the sheet is still a whole widget for its
// loop to let go of.
OvreMessageSheet::~OvreMessageSheet()
{
    delete d;
}

void OvreMessageSheet::setText(const QString& text)
{
    // Each call wraps the text in the scaled sheet paragraph. followLinks may run on every call
    // because it connects its handler only once.
    d->label->setTextFormat(Qt::RichText);
    d->label->setText(sheetParagraph(text));
    d->label->setWordWrap(true);
    d->label->setAlignment(Qt::AlignTop);
    d->label->followLinks();
    d->label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    d->buildLayout();
}

void OvreMessageSheet::setInformativeText(const QString& text)
{
    // An empty text deletes the informative label, and the rebuilt layout drops the 8 px gap above
    // it.
    if (text.isEmpty()) {
        delete d->informativeLabel;
        d->informativeLabel = nullptr;
    } else {
        if (d->informativeLabel == nullptr) {
            // The label is created once and then reused. Its text interaction follows the style's
            // message-box hint, and its links open directly without MessageLabel's fallback.
            d->informativeLabel = new MessageLabel(this);
            d->informativeLabel->setTextInteractionFlags(Qt::TextInteractionFlags(
                style()->styleHint(QStyle::SH_MessageBox_TextInteractionFlags, nullptr, this)));
            d->informativeLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            d->informativeLabel->setOpenExternalLinks(true);
            d->informativeLabel->setWordWrap(true);
        }
        // Unlike setText, this text is set as given, with no paragraph wrapper or scaling.
        d->informativeLabel->setText(text);
    }
    d->buildLayout();
}

QPushButton* OvreMessageSheet::button(QMessageBox::StandardButton which) const
{
    // The cast relies on QMessageBox and QDialogButtonBox giving their standard buttons the same
    // values.
    return d->button(static_cast<QDialogButtonBox::StandardButton>(which));
}

void OvreMessageSheet::setDefaultButton(QPushButton* which)
{
    // A null button is ignored, and the other buttons keep their default flag as it was.
    if (which != nullptr) {
        which->setDefault(true);
    }
}

int OvreMessageSheet::exec()
{
    return d->loop.exec();
}

int OvreMessageSheet::getClickedButton() const
{
    return d->clickedButton;
}

void OvreMessageSheet::done(int ret)
{
    d->loop.finish(ret);
    emit finished(ret);
}

void OvreMessageSheet::quit()
{
    // quit ends the sheet with 0, a value no standard button has, so callers can tell it from a
    // click.
    done(0);
}

void OvreMessageSheet::buttonClick(QAbstractButton* which)
{
    // The three known buttons record the same standard-button value that done receives. Any other
    // button records 0, while done still gets that button's standardButton value.
    if (which == d->button(QDialogButtonBox::Ok)) {
        d->clickedButton = kOkOrSkip;
    } else if (which == d->button(QDialogButtonBox::Save)) {
        d->clickedButton = kOverwrite;
    } else if (which == d->button(QDialogButtonBox::Discard)) {
        d->clickedButton = kCancel;
    } else {
        d->clickedButton = 0;
    }
    done(d->buttonBox->standardButton(which));
}

bool OvreMessageSheet::eventFilter(QObject* watched, QEvent* event)
{
    // A close event that reaches this filter is marked ignored and stopped here.
    if (event->type() == QEvent::Close) {
        event->ignore();
        return true;
    }
    // Every key press on the window stops here, including keys with no action, so none reaches
    // other widgets through this path.
    if (event->type() == QEvent::KeyPress && watched == window()) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A sheet without an OK button, such as the wait type, does nothing on these keys.
            clickIfPresent(d->button(QDialogButtonBox::Ok));
            break;
        case Qt::Key_Escape:
            clickIfPresent(d->button(QDialogButtonBox::Discard));
            break;
        default:
            break;
        }
        return true;
    }
    return OvreSheet::eventFilter(watched, event);
}

void OvreMessageSheet::hideEvent(QHideEvent* event)
{
    d->loop.hidden(event);
    OvreSheet::hideEvent(event);
}
