// Sizes that always fit: the date and time fields wide enough for their
// longest texts, the least window size at which every control shows and the
// graphs' labels stand apart, and a stored placement fitted to the screens the
// window opens on.

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

#include "app/frm_main.h"
#include "common/numbers.h"
#include "graphs/frame_common.h"
#include "graphs/mod_long_graph.h"
#include "graphs/mod_short_graph.h"
#include "platform/canvas_widget.h"
#include "platform/placement_widget.h"
#include "platform/screen.h"
#include "settings/placement_fit.h"

namespace sanvelo {

namespace {

// A line edit keeps this many pixels of its own on either side of its text,
// inside its contents rectangle and text margins; and it shows a text whole
// only with a pixel and the cursor's width to spare, else it scrolls it.
constexpr int kLineEditInnerMargin = 2;
constexpr int kLineEditSpare = 1;

int pixels(double twips, double twipsPerPixel) { return static_cast<int>(std::lround(twips / twipsPerPixel)); }

// Whole pixels that hold `twips`.
int pixelsHolding(double twips, double twipsPerPixel)
{
    return static_cast<int>(std::ceil(twips / twipsPerPixel - 1e-6));
}

// The widest text the field shows whole, in the narrower of its looks with and
// without the focus: a focus frame may be drawn thicker.
int textRoom(const QLineEdit& field)
{
    const int cursor = field.style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, &field);
    int room = field.width();
    for (bool focused : {false, true}) {
        QStyleOptionFrame option;
        option.initFrom(&field);
        option.rect = field.rect();
        option.lineWidth = field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field) : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        if (focused)
            option.state |= QStyle::State_HasFocus;
        else
            option.state &= ~QStyle::State_HasFocus;
        const QRect contents = field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field);
        const QMargins margins = field.textMargins();
        room = std::min(room, contents.width() - margins.left() - margins.right() - 2 * kLineEditInnerMargin -
                                  kLineEditSpare - cursor);
    }
    return room;
}

} // namespace

void frmMain::fitFieldsToTheirLongestText()
{
    // The longest texts the fields hold in use: a date typed with its century
    // and the last minute of a day. The design widths were made for a font of
    // another desktop; a field too narrow would scroll its text half out of
    // sight. It grows about its own middle, so its text stays centred under
    // the others, and never past the panel's right edge.
    const struct {
        std::size_t field;
        QString text;
    } longest[] = {{kDateField, QStringLiteral("2026/12/13")}, {kTimeField, QStringLiteral("23:59")}};
    for (const auto& l : longest) {
        QLineEdit* field = txtAfter[l.field];
        const int missing = field->fontMetrics().horizontalAdvance(l.text) - textRoom(*field);
        if (missing <= 0)
            continue;
        QRect place = field->geometry();
        place.setWidth(place.width() + missing);
        place.moveLeft(place.left() - missing / 2);
        if (place.right() >= Frame1->width())
            place.moveRight(Frame1->width() - 1);
        field->setGeometry(place);
    }
}

QSize frmMain::leastClientSize() const
{
    const double tx = m_screen->TwipsPerPixelX();
    const double ty = m_screen->TwipsPerPixelY();
    const int pixelSize = ToInt16(ty).value_or(15);

    // Room for the labels of both graphs, the long-term one with as many day
    // labels as it ever shows and the short-term one with its longest span.
    const LabelRoom longRoom = FrameLabelRoom(*picLongGraph, modLongGraph::WidthFactor, modLongGraph::MaxDayTicks);
    const LabelRoom shortRoom = FrameLabelRoom(*picShortGraph, modShortGraph::WidthFactor, modShortGraph::MaxSpan);
    const int graphHeight = pixelsHolding(std::max(longRoom.height, shortRoom.height), ty);
    const int longWidth = pixelsHolding(longRoom.width, tx);
    const int shortWidth = pixelsHolding(shortRoom.width, tx);
    int labelsRight = 0;
    for (const QLabel* label : {lblstatus, lblMean, lblTextTip, lblSys})
        labelsRight = std::max(labelsRight, label->geometry().right() + 1);

    // The smallest whole pixels at which the layout, as layOut works it out,
    // gives everything its room: both graphs high enough for their labels and
    // the panel whole above the status strip; the graphs wide enough, the panel
    // inside the left edge and every status label inside the right one.
    const int stripHeight = pixels(kStatusStripHeight, ty);
    const int panelHeight = pixels(kPanelHeight, ty);
    int height = stripHeight;
    for (;; ++height) {
        const double H = ToInt16((height * ty - kStatusStripHeight) / 2).value_or(32767);
        const int panelTop = pixels(H + 6 * pixelSize, ty);
        if ((pixels(H, ty) >= graphHeight && panelTop + panelHeight <= height - stripHeight) || height >= 32767)
            break;
    }
    int width = labelsRight;
    for (;; ++width) {
        const double W = width * tx;
        if ((pixels(W, tx) >= longWidth && pixels(W - kPanelWidth - 12 * pixelSize, tx) >= shortWidth &&
             pixels(W - kPanelWidth - 8 * pixelSize, tx) >= 0) ||
            width >= 32767)
            break;
    }
    return {width, height};
}

void frmMain::placeWindow()
{
    const double tx = m_screen->TwipsPerPixelX();
    const double ty = m_screen->TwipsPerPixelY();
    auto twips = [&](const QRect& r) { return TwipsRect{r.x() * tx, r.y() * ty, r.width() * tx, r.height() * ty}; };
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QMargins border(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                          frame.bottom() - client.bottom());

    // The stored placement is applied to the window as it was made, at its
    // design place and size, every time: placed again once the window manager
    // has framed it, a window stored off the screen is centred for the same
    // size as the first time, the one it had before the stored size, with the
    // frame counted.
    PlannedPlacement plan(twips(m_designGeometry.marginsAdded(border)));
    m_init->RestorePlacement(plan, "Main");

    centralWidget()->setMinimumSize(m_leastClient);
    if (layout())
        layout()->activate();
    const QSize least = minimumSize().grownBy(border);
    const FittedPlacement fit =
        FitPlacement(plan.Rect(), least.width() * tx, least.height() * ty, m_screen->Areas());
    // On a screen smaller than that, the window may be as small as the screen.
    const QSize giveWay(std::max(0, least.width() - static_cast<int>(std::floor(fit.leastWidth / tx + 1e-6))),
                        std::max(0, least.height() - static_cast<int>(std::floor(fit.leastHeight / ty + 1e-6))));
    if (!giveWay.isNull()) {
        centralWidget()->setMinimumSize((m_leastClient - giveWay).expandedTo(QSize(0, 0)));
        if (layout())
            layout()->activate();
    }
    m_placement->Move(fit.frame.left, fit.frame.top, fit.frame.width, fit.frame.height);
}

} // namespace sanvelo
