/*
 * Shows the browsed version's time between step buttons for the older and newer versions. Both
 * button clicks are relayed through the bar's own signals to the bus, and the bar is updated only
 * by the bus's version answers. Each answer sets the label text, resizes the label to fit it, and
 * enables each button by the answer's flags.
 */
#include "desktop/widgets/version_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/kit/ovre_icon_button.h"
#include "desktop/widgets/logical_size.h"

namespace {

constexpr int kStretch = 132;

// The four image ids are the normal, hover, disabled and pressed looks. Buttons start disabled
// until the first version answer enables them.
OvreIconButton* makeStepButton(int image, int hover, int disabled, int pressed)
{
    auto* button = new OvreIconButton(image);
    button->setHoverIcon(hover);
    button->setDisableIcon(disabled);
    button->setPressIcon(pressed);
    button->setFixedHeight(logicalPx(30));
    button->setEnabled(false);
    return button;
}

void dressLine(QFrame& line)
{
    line.setFrameShape(QFrame::VLine);
    line.setFixedHeight(logicalPx(32));
    line.setStyleSheet(scaledSheet("color: #D8E1EC;"));
}

}  // namespace

// The widgets are created in the member initialisers, so the body can style them before they are
// laid out.
VersionBar::VersionBar(QWidget* parent)
    : QWidget(parent),
      prevVersionBtn(makeStepButton(55, 57, 58, 56)),
      nextVersionBtn(makeStepButton(59, 61, 62, 60)),
      versionLabel(new QLabel)
{
    prevVersionBtn->setObjectName("prevVersionBtn");
    nextVersionBtn->setObjectName("nextVersionBtn");
    versionLabel->setObjectName("versionLabel");
    versionLabel->setStyleSheet(
        scaledSheet("color: #505A64; font-size: 12px; font-weight: bold; background-color: #F3F8FD;"));
    dressLine(leftLine);
    dressLine(rightLine);

    // All five widgets get the same stretch factor, so any extra width is shared among them in
    // equal proportion.
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(prevVersionBtn, kStretch);
    layout->addWidget(&leftLine, kStretch);
    layout->addWidget(versionLabel, kStretch);
    layout->addWidget(&rightLine, kStretch);
    layout->addWidget(nextVersionBtn, kStretch);

    GlobalConnector* bus = GlobalConnector::getInstance();
    // Clicks go out through the bar's own signals, which are in turn forwarded to the bus.
    connect(prevVersionBtn, SIGNAL(clicked(bool)), this, SIGNAL(sigGoPreviousVersion()));
    connect(nextVersionBtn, SIGNAL(clicked(bool)), this, SIGNAL(sigGoNextVersion()));
    connect(this, SIGNAL(sigGoNextVersion()), bus, SIGNAL(sigGoNextVersion()));
    connect(this, SIGNAL(sigGoPreviousVersion()), bus, SIGNAL(sigGoPreviousVersion()));
    connect(bus, SIGNAL(sigVersionChanged(DataEntry)), this, SLOT(slotVersionChanged(DataEntry)));
}

void VersionBar::slotVersionChanged(const DataEntry& entry)
{
    // A fixed format: the same 24-hour text in every interface language.
    versionLabel->setText(entry.versionTime.toString("yyyy-MM-dd hh:mm:ss"));
    // The sheet's font size counts only once the label is polished.
    versionLabel->ensurePolished();
    // The label is fixed to the measured text width passed through logicalPx, and its width is set
    // again on every answer.
    const int textWidth = QFontMetrics(versionLabel->font()).horizontalAdvance(versionLabel->text());
    versionLabel->setFixedWidth(logicalPx(textWidth));
    nextVersionBtn->setEnabled(entry.hasNextVersion);
    prevVersionBtn->setEnabled(entry.hasPreviousVersion);
}
