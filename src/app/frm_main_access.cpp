// The window for people who hear it or use it from the keyboard: every control
// has a name a screen reader speaks and a description of what it takes, the
// graphs say what they show, the status strip is a status bar, the control
// with the focus is ringed, and commands that end without a dialog say how
// they ended. The menu bar answers the keyboard by itself (KeyboardMenuBar).

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

#include "app/frm_main.h"
#include "common/calendar.h"
#include "common/numbers.h"
#include "graphs/graph_description.h"
#include "graphs/mod_long_graph.h"
#include "graphs/mod_short_graph.h"
#include "platform/accessible_controls.h"
#include "platform/announcer.h"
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
        const char* takes;
    } captions[] = {
        {"Label2", kDateField, "測った日。年/月/日の数字で、例 26/12/13"},
        {"Label1", kTimeField, "測った時刻。時:分の数字で、例 7:05"},
        {"Label3", kHighField, "最高血圧。mmHg の数字で"},
        {"Label4", kLowField, "最低血圧。mmHg の数字で"},
        {"Label5", kPulseField, "脈拍。1分間の回数の数字で、測っていなければ 0。Enter キーで記録"},
    };
    for (const auto& c : captions) {
        QLineEdit* field = txtAfter[c.field];
        if (auto* label = Frame1->findChild<QLabel*>(QLatin1String(c.caption)))
            label->setBuddy(field);
        MakeEntryField(field);
        field->setAccessibleDescription(QString::fromUtf8(c.takes));
    }

    // The spinner is heard as the time it steps, and heard again at each step.
    VScroll1->setAccessibleName(QStringLiteral("分"));
    VScroll1->setAccessibleDescription(QStringLiteral("時刻を1分ずつ変えます。上矢印で1分後、下矢印で1分前"));
    MakeMinuteSpinner(VScroll1, [this] { return txtAfter[kTimeField]->text(); });
    connect(txtAfter[kTimeField], &QLineEdit::textChanged, this, [this] { SpinnerTimeChanged(VScroll1); });

    const char* const modes[] = {"長期グラフに、すべての記録を一本の線でつないで表示",
                                 "長期グラフに、日ごとの線と早朝の最高値の線を重ねて表示",
                                 "長期グラフに、毎日の早朝 0時から8時59分の最も高い値だけを表示"};
    for (std::size_t i = 0; i < Opt.size(); ++i)
        Opt[i]->setAccessibleDescription(QString::fromUtf8(modes[i]));
    chkPalse->setAccessibleDescription(QStringLiteral("短期グラフに脈拍の線を描く"));

    // The status strip, read by a screen reader's status-bar command: each
    // label is heard as what it shows.
    MakeStatusBar(Picture1);
    MakeStatusLabel(lblstatus, QStringLiteral("状態"));
    MakeStatusLabel(lblMean, QStringLiteral("7日間の平均"));
    MakeStatusLabel(lblTextTip, QStringLiteral("マウス位置の記録"));
    MakeStatusLabel(lblSys, QStringLiteral("前回の記録"));
    // The panel reaches down to the strip at some scales; the strip stays on
    // top, whole.
    Picture1->raise();

    // The graphs, after the option buttons in the Tab order; the arrow keys
    // move a cursor over the readings.
    picLongGraph->setAccessibleName(QStringLiteral("長期グラフ"));
    picShortGraph->setAccessibleName(QStringLiteral("短期グラフ"));
    // A click on a graph leaves the focus where it was, in the field being
    // typed into.
    for (CanvasWidget* graph : {picLongGraph, picShortGraph}) {
        graph->setFocusPolicy(Qt::TabFocus);
        connect(graph, &CanvasWidget::cursorKeyPressed, this, [this, graph](int key) { graphCursorKey(graph, key); });
        connect(graph, &CanvasWidget::focusChanged, this, [this, graph](bool in) {
            if (!in)
                clearGraphCursor(graph);
        });
    }
    setTabOrder(Opt[0], picLongGraph);
    setTabOrder(picLongGraph, picShortGraph);

    // The choice menus say their items with units, the current one checked.
    for (QMenu* menu : {mnuStart, mnuShort})
        connect(menu, &QMenu::aboutToShow, this, [this] { describeChoiceMenus(); });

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

    // What a command says when it ends without a dialog, from the status strip.
    m_announcer = new Announcer(Picture1);
}

void frmMain::showReadout(QLabel* label, const QString& text)
{
    label->setText(text);
    StatusLabelChanged(label);
}

void frmMain::describeChoiceMenus()
{
    auto markCurrent = [](const std::vector<QAction*>& items, const QString& current) {
        if (std::none_of(items.begin(), items.end(), [](QAction* a) { return a->isChecked(); }))
            for (QAction* a : items)
                a->setChecked(a->isVisible() && a->text() == current);
    };
    markCurrent(mnuStartSub, QString::fromStdString(FormatDateTime(m_long->LongStart(), DatePattern::YyMmDd)));
    markCurrent(mnuShortSub, QString::fromStdString(FormatWhole(m_short->ShortSpan())));

    for (QAction* item : mnuStartSub) {
        const auto day = ParseDateTime(item->text().toStdString());
        DescribeMenuItem(item, day ? QStringLiteral("%1年%2月%3日から").arg(day->year()).arg(day->month()).arg(day->day())
                                   : QString());
    }
    for (QAction* item : mnuShortSub)
        DescribeMenuItem(item, item->text().isEmpty() ? QString() : QStringLiteral("%1日間").arg(item->text()));
}

void frmMain::announce(const QString& text) { m_announcer->Say(text); }

void frmMain::describeLongGraph()
{
    std::string mode;
    for (QRadioButton* b : Opt)
        if (b->isChecked())
            mode = b->text().toStdString();
    m_longCursor = -1;
    picLongGraph->SetKeyboardCursor(std::nullopt);
    picLongGraph->SetDescription([this, mode] {
        return QString::fromStdString(
            LongGraphDescription(mode, m_long->LongStart(), m_long->LongDays(), Snapshot().LongReadings));
    });
}

void frmMain::describeShortGraph()
{
    m_shortCursor = -1;
    picShortGraph->SetKeyboardCursor(std::nullopt);
    picShortGraph->SetDescription([this, pulse = chkPalse->isChecked()] {
        return QString::fromStdString(ShortGraphDescription(m_short->ShortStart(), m_short->ShortSpan(), pulse,
                                                            Snapshot().ShortReadings));
    });
}

} // namespace sanvelo
