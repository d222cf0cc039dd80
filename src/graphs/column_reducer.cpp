#include "graphs/column_reducer.h"

#include <algorithm>

namespace sanvelo {

void ColumnReducer::add(bool move, float x, float y, int column, bool inside)
{
    if (m_open && inside && !move && column == m_column) {
        m_lastX = x;
        m_lastY = y;
        m_topY = std::min(m_topY, y);
        m_bottomY = std::max(m_bottomY, y);
        ++m_points;
        return;
    }
    // A line begun in this column that ends in it too is nothing but the
    // column's pixels between its extremes: the next line begins elsewhere,
    // and the pen goes with it.
    // One that came from another column needs its way in and its extremes.
    if (m_open && move) {
        m_open = false;
        if (m_firstMove) {
            m_canvas.PSet(m_firstX, m_topY);
        } else {
            // A sloped line need not set the pixel it ends on; a line inside
            // the column sets both ends, so one is drawn even when it is a
            // point.
            m_canvas.LineTo(m_firstX, m_firstY);
            if (m_points > 1)
                m_canvas.LineTo(m_firstX, m_topY);
        }
        if (m_bottomY != m_topY)
            m_canvas.LineTo(m_firstX, m_bottomY);
    }
    Flush();
    if (!inside) {
        draw(move, x, y);
        return;
    }
    m_open = true;
    m_column = column;
    m_firstMove = move;
    m_firstX = m_lastX = x;
    m_firstY = m_lastY = m_topY = m_bottomY = y;
    m_points = 1;
}

void ColumnReducer::Flush()
{
    if (!m_open)
        return;
    m_open = false;
    // The first point as it came: a line reaching it from another column, or
    // from the point the pen stood on, is drawn as before.
    draw(m_firstMove, m_firstX, m_firstY);
    if (m_points == 1)
        return;
    // The rows of y only grow with y, so the extremes in twips are the
    // extreme pixels; in the first point's column, which is theirs.
    if (m_points > 2) {
        if (m_topY != m_firstY)
            m_canvas.LineTo(m_firstX, m_topY);
        if (m_bottomY != m_topY)
            m_canvas.LineTo(m_firstX, m_bottomY);
    }
    m_canvas.LineTo(m_lastX, m_lastY);
}

} // namespace sanvelo
