#pragma once

// A line through many points, drawn with no more segments than its pixels
// need. On a canvas of pixel columns (Canvas::PixelColumn), the points that
// follow one another inside one column, each on a pixel inside the picture,
// set that column's pixels from the highest to the lowest of them, whatever
// their order; the reducer keeps of such a stretch its first and last point
// and its highest and lowest, and draws the line from the first through the
// two extremes to the last: the same pixels, and the line leaves the column
// from the same point as before; a line begun and ended in one column is
// drawn as that column's pixels between its extremes. Every other point (off the picture, a
// canvas without columns, a new line begun) is drawn as it comes. The pen
// ends where the full drawing leaves it.
//
// Nothing else may be drawn on the canvas between the first point and
// Flush().

#include "graphs/canvas.h"

namespace sanvelo {

class ColumnReducer {
public:
    explicit ColumnReducer(Canvas& canvas) : m_canvas(canvas) {}
    ColumnReducer(const ColumnReducer&) = delete;
    ColumnReducer& operator=(const ColumnReducer&) = delete;

    // PSet: a line begins at (x, y).
    void Move(float x, float y) { add(true, x, y); }
    // LineTo: the line goes on to (x, y).
    void LineTo(float x, float y) { add(false, x, y); }
    // A point the caller knows to lie on a pixel inside the picture, in
    // `column` (PixelColumn and PixelInside said so for it or for points
    // above and below it in that column).
    void AddInside(bool move, float x, float y, int column) { add(move, x, y, column, true); }
    // Draws what is held back.
    void Flush();

private:
    void add(bool move, float x, float y)
    {
        const int column = m_canvas.PixelColumn(x);
        add(move, x, y, column, column != Canvas::kNoColumn && m_canvas.PixelInside(x, y));
    }
    void add(bool move, float x, float y, int column, bool inside);
    void draw(bool move, float x, float y)
    {
        if (move)
            m_canvas.PSet(x, y);
        else
            m_canvas.LineTo(x, y);
    }

    Canvas& m_canvas;
    // The stretch held back: its first point (and whether a line begins
    // there), its last, and its extremes in y.
    bool m_open = false;
    int m_column = 0;
    bool m_firstMove = false;
    float m_firstX = 0, m_firstY = 0;
    float m_lastX = 0, m_lastY = 0;
    float m_topY = 0, m_bottomY = 0;
    int m_points = 0;
};

} // namespace sanvelo
