#include "desktop/widgets/kit/ovre_mask.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QPalette>

namespace {

const QColor kDim(0, 0, 0, 20);

}  // namespace

OvreMaskPrivate::OvreMaskPrivate(OvreMask* owner, QObject* parent) : QObject(parent), mask(owner) {}

void OvreMaskPrivate::init(QWidget* content)
{
    new QHBoxLayout(mask);
    QPalette palette = mask->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(kDim, Qt::SolidPattern));
    mask->setPalette(palette);
    mask->setAutoFillBackground(true);
    mask->layout()->addWidget(content);
    sheet = content;
    // A child of a window shows with the window unless hidden on purpose: the
    // mask stays down until its sheet is shown, also when built before the
    // window shows. Only a sheet shown before its window ever was keeps that.
    const bool sheetShown = content->testAttribute(Qt::WA_WState_ExplicitShowHide) && !content->isHidden();
    mask->setVisible(sheetShown);
    mask->setFixedSize(mask->parentWidget()->window()->size());
}

QWidget* OvreMask::createMask(QWidget* sheet, QWidget* parent)
{
    if (sheet == nullptr) {
        return nullptr;
    }
    if (parent == nullptr) {
        parent = sheet->parentWidget();
    }
    if (parent == nullptr) {
        return nullptr;
    }
    new OvreMask(sheet, parent);
    return sheet;
}

OvreMask::OvreMask(QWidget* sheet, QWidget* parent) : QFrame(parent), d(new OvreMaskPrivate(this, this))
{
    d->init(sheet);
    sheet->installEventFilter(this);
}

bool OvreMask::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == d->sheet) {
        if (event->type() == QEvent::ShowToParent) {
            show();
        } else if (event->type() == QEvent::HideToParent) {
            hide();
        }
    }
    return false;
}

void OvreMask::childEvent(QChildEvent* event)
{
    if (event->type() == QEvent::ChildRemoved && event->child() == d->sheet) {
        d->sheet = nullptr;
        // A sheet deleted while shown sends no hide; the dimming must not stay
        // up until some outer event loop gets round to the deletion.
        hide();
        deleteLater();
    }
    QObject::childEvent(event);
}
