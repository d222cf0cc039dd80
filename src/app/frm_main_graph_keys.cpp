// The graphs from the keyboard: each graph takes the focus in the Tab order,
// and the arrow keys move a cursor over the readings it draws, oldest to
// newest. The readout of the status strip follows the cursor as it follows
// the mouse, and a screen reader hears the reading in words, announced: a
// changed description of the focused graph would be the natural way, but the
// bridge of Qt 6.4 sends the object, not the text, with that change, and the
// reader drops it.

#include <QLabel>
#include <QRadioButton>
#include <algorithm>
#include <vector>

#include "app/frm_main.h"
#include "common/calendar.h"
#include "common/numbers.h"
#include "graphs/graph_description.h"
#include "graphs/mod_long_graph.h"
#include "graphs/mod_short_graph.h"
#include "platform/canvas_widget.h"
#include "readings/diary_snapshot.h"

namespace sanvelo {

namespace {

// How far Page Up and Page Down move the cursor.
constexpr int kPageStep = 10;

// The readings a graph draws from `start` for `days` days, in time order.
// The early-morning mode draws only readings of the early morning.
std::vector<const Reading*> drawnReadings(const std::vector<Reading>& list, const DateTime& start, int days,
                                          bool morningOnly)
{
    std::vector<const Reading*> drawn;
    for (const Reading& r : list) {
        const long long d = DayDiff(start, r.TakenAt);
        if (d >= 0 && d < days && (!morningOnly || r.TakenAt.hour() < modLongGraph::MorningEndHour))
            drawn.push_back(&r);
    }
    std::stable_sort(drawn.begin(), drawn.end(),
                     [](const Reading* a, const Reading* b) { return MinuteDiff(a->TakenAt, b->TakenAt) > 0; });
    return drawn;
}

} // namespace

void frmMain::graphCursorKey(CanvasWidget* graph, int key)
{
    const bool isLong = graph == picLongGraph;
    int& cursor = isLong ? m_longCursor : m_shortCursor;
    const DateTime& start = isLong ? m_long->LongStart() : m_short->ShortStart();
    const int days = isLong ? m_long->LongDays() : m_short->ShortSpan();
    const std::vector<const Reading*> drawn =
        drawnReadings(isLong ? Snapshot().LongReadings : Snapshot().ShortReadings, start, days,
                      isLong && Opt[modLongGraph::Morning]->isChecked());

    if (key == Qt::Key_Escape || drawn.empty()) {
        clearGraphCursor(graph);
        if (drawn.empty() && key != Qt::Key_Escape)
            announce(QStringLiteral("表示する記録なし"));
        return;
    }
    const int last = static_cast<int>(drawn.size()) - 1;
    // The first step lands on the newest reading, the one most often wanted.
    int at = cursor < 0 || cursor > last ? last : cursor;
    if (cursor >= 0 && cursor <= last) {
        switch (key) {
        case Qt::Key_Left: at = cursor - 1; break;
        case Qt::Key_Right: at = cursor + 1; break;
        case Qt::Key_PageUp: at = cursor - kPageStep; break;
        case Qt::Key_PageDown: at = cursor + kPageStep; break;
        default: break;
        }
    }
    if (key == Qt::Key_Home)
        at = 0;
    if (key == Qt::Key_End)
        at = last;
    at = std::clamp(at, 0, last);
    cursor = at;

    const Reading& r = *drawn[static_cast<std::size_t>(at)];
    const AxisGeometry& geometry = isLong ? m_long->Geometry() : m_short->Geometry();
    graph->SetKeyboardCursor(geometry.XAt(start, r.TakenAt));
    // The readout as the mouse shows it, and the reading in words, with where
    // it stands among those drawn.
    showReadout(lblTextTip, QString::fromStdString(FormatDateTime(r.TakenAt, DatePattern::MmDdHhMmBlank) +
                                                   NumberText(r.High) + "-" + NumberText(r.Low)));
    announce(QStringLiteral("%1、%2件中%3件目")
                 .arg(QString::fromStdString(ReadingInWords(r)))
                 .arg(drawn.size())
                 .arg(at + 1));
}

void frmMain::clearGraphCursor(CanvasWidget* graph)
{
    const bool isLong = graph == picLongGraph;
    (isLong ? m_longCursor : m_shortCursor) = -1;
    const bool shown = graph->KeyboardCursor().has_value();
    graph->SetKeyboardCursor(std::nullopt);
    if (shown)
        showReadout(lblTextTip, QString());
    if (isLong)
        describeLongGraph();
    else
        describeShortGraph();
}

} // namespace sanvelo
