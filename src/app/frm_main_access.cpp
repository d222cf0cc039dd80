// The window for people who hear it or use it from the keyboard: every control
// has a name a screen reader speaks, the graphs say what they show, the
// control with the focus is ringed, and F10 reaches the menu bar.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>

#include "app/frm_main.h"
#include "graphs/graph_description.h"
#include "graphs/mod_long_graph.h"
#include "graphs/mod_short_graph.h"
#include "platform/canvas_widget.h"
#include "platform/focus_ring.h"
#include "readings/diary_snapshot.h"

namespace sanvelo {

void frmMain::makeAccessible()
{
    // Each caption names the field beside it. The captions hold no "&", so no
    // Alt key is taken from the fields or the menus.
    const struct {
        const char* caption;
        std::size_t field;
    } captions[] = {{"Label2", kDateField}, {"Label1", kTimeField}, {"Label3", kHighField},
                    {"Label4", kLowField},  {"Label5", kPulseField}};
    for (const auto& c : captions)
        if (auto* label = Frame1->findChild<QLabel*>(QLatin1String(c.caption)))
            label->setBuddy(txtAfter[c.field]);

    VScroll1->setAccessibleName(QStringLiteral("分"));
    VScroll1->setAccessibleDescription(QStringLiteral("上で1分後、下で1分前"));

    lblstatus->setAccessibleName(QStringLiteral("状態"));
    lblMean->setAccessibleName(QStringLiteral("7日間の平均"));
    lblTextTip->setAccessibleName(QStringLiteral("マウス位置の記録"));
    lblSys->setAccessibleName(QStringLiteral("前回の記録"));

    picLongGraph->setAccessibleName(QStringLiteral("長期グラフ"));
    picShortGraph->setAccessibleName(QStringLiteral("短期グラフ"));

    // The focus, shown around every control of the panel that takes it; the
    // fields' own border takes the ring's colour too.
    m_focusRing = new FocusRing(Frame1);
    const QString focusBorder =
        QStringLiteral(" QLineEdit:focus { border-color: %1; }").arg(FocusRing::Colour().name());
    for (QLineEdit* field : txtAfter) {
        field->setStyleSheet(field->styleSheet() + focusBorder);
        m_focusRing->Watch(field);
    }
    m_focusRing->Watch(VScroll1);
    m_focusRing->Watch(chkPalse);
    for (QRadioButton* button : Opt)
        m_focusRing->Watch(button);

    // Tab enters the options at the one selected, whoever selected it, as it
    // does where the user last selected one: the others are reached with the
    // arrow keys, which select as they go.
    for (QRadioButton* selected : Opt)
        connect(selected, &QRadioButton::toggled, this, [this, selected](bool on) {
            if (!on)
                return;
            for (QRadioButton* b : Opt)
                b->setFocusPolicy(b == selected ? Qt::FocusPolicy(b->focusPolicy() | Qt::TabFocus)
                                                : Qt::FocusPolicy(b->focusPolicy() & ~Qt::TabFocus));
        });
}

void frmMain::showReadout(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setAccessibleDescription(text);
}

void frmMain::describeLongGraph()
{
    std::string mode;
    for (QRadioButton* b : Opt)
        if (b->isChecked())
            mode = b->text().toStdString();
    picLongGraph->setAccessibleDescription(QString::fromStdString(
        LongGraphDescription(mode, m_long->LongStart(), m_long->LongDays(), Snapshot().LongReadings)));
}

void frmMain::describeShortGraph()
{
    picShortGraph->setAccessibleDescription(QString::fromStdString(ShortGraphDescription(
        m_short->ShortStart(), m_short->ShortSpan(), chkPalse->isChecked(), Snapshot().ShortReadings)));
}

} // namespace sanvelo
