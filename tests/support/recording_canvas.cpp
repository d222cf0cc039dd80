/*
 * Keeps each drawing call as a CanvasOp stamped with the colour, style and pen width set at that
 * moment. It moves the current position the way a drawing canvas does. It answers pixel questions
 * only after ReportColumns has given it a spacing.
 */
#include "support/recording_canvas.h"

#include <cmath>

namespace sanvelo::test {

void RecordingCanvas::record(CanvasOp op)
{
    op.colour = m_colour;
    op.style = m_style;
    op.width = m_drawWidth;
    ops.push_back(std::move(op));
}

void RecordingCanvas::Cls()
{
    // The record is emptied first, so ops holds only what came after the latest clear, starting
    // with the Cls itself.
    ops.clear();
    record({CanvasOp::Cls});
    m_x = m_y = 0;
}

void RecordingCanvas::PSet(float x, float y)
{
    record({CanvasOp::PSet, x, y, x, y});
    m_x = x;
    m_y = y;
}

void RecordingCanvas::LineTo(float x2, float y2) { Line(m_x, m_y, x2, y2); }

void RecordingCanvas::Line(float x1, float y1, float x2, float y2)
{
    record({CanvasOp::Line, x1, y1, x2, y2});
    m_x = x2;
    m_y = y2;
}

void RecordingCanvas::Print(const std::string& text)
{
    CanvasOp op{CanvasOp::Print, m_x, m_y, m_x, m_y};
    op.text = text;
    record(op);
    // The position moves by the fixed-metric width, so printing "abc" moves it 270 twips to the
    // right.
    m_x += TextWidth(text);
}

int RecordingCanvas::PixelColumn(float x) const
{
    // A width of zero or less still counts as a thin pen; any width above one means no column.
    if (m_columnTwips <= 0 || m_style != DrawStyle::Solid || m_drawWidth > 1)
        return kNoColumn;
    // Rounds to the nearest column: at 15 twips per pixel, x = 22 gives floor(1.47 + 0.5) = 1. NaN
    // and very large values fail the comparison and give no column, so the int cast never
    // overflows.
    const double column = std::floor(static_cast<double>(x) / m_columnTwips + 0.5);
    return std::fabs(column) < 1e6 ? static_cast<int>(column) : kNoColumn;
}

bool RecordingCanvas::PixelInside(float x, float y) const
{
    const int column = PixelColumn(x);
    if (column == kNoColumn)
        return false;
    const double row = std::floor(static_cast<double>(y) / m_columnTwips + 0.5);
    // Only whole pixels count: a width of 10695 twips at 15 twips per pixel gives columns 0 to
    // 712.
    return column >= 0 && column < std::floor(m_width / m_columnTwips) && row >= 0 &&
           row < std::floor(m_height / m_columnTwips);
}

std::vector<CanvasOp> RecordingCanvas::OfKind(CanvasOp::Kind kind) const
{
    std::vector<CanvasOp> out;
    for (const auto& op : ops)
        if (op.kind == kind)
            out.push_back(op);
    return out;
}

std::vector<CanvasOp> RecordingCanvas::OfColour(Colour c) const
{
    std::vector<CanvasOp> out;
    for (const auto& op : ops)
        if (op.kind != CanvasOp::Cls && op.colour == c)
            out.push_back(op);
    return out;
}

} // namespace sanvelo::test
