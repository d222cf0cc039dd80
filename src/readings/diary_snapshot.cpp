/*
 * Holds the parsed diary for drawing. ParseDiarySnapshot fills both lists and the long-term index
 * directly from bytes. DiaryLoader instead loads them from the file through two LoadMemo objects
 * that keep the bytes each list was last parsed from, and rebuilds the index only after a new
 * long-term parse.
 */
#include "readings/diary_snapshot.h"

#include <utility>

namespace sanvelo {

DiarySnapshot ParseDiarySnapshot(std::string_view bytes)
{
    DiarySnapshot s;
    int count = 0;
    // The long-term parse runs first and sets the axis range; the short-term parse then gets the
    // same count variable.
    ParseLongReadings(bytes, s.LongReadings, count, s.RangeTop, s.RangeBottom, &s.LongInTimeOrder);
    ParseShortReadings(bytes, s.ShortReadings, count, &s.ShortInTimeOrder);
    s.LongIndex = BuildReadingIndex(s.LongReadings);
    return s;
}

// The two memos are passed to LoadMemo::Share before any load uses them.
DiaryLoader::DiaryLoader(QString dataPath) : m_dataPath(std::move(dataPath)) { LoadMemo::Share(m_longMemo, m_shortMemo); }

bool DiaryLoader::LoadLong()
{
    // The count is the list's size after every load, a failed one included.
    int count = static_cast<int>(m_snapshot.LongReadings.size());
    const bool loaded = LoadLongReadings(m_dataPath, m_snapshot.LongReadings, count, m_snapshot.RangeTop,
                                         m_snapshot.RangeBottom, &m_longMemo);
    m_snapshot.LongInTimeOrder = m_longMemo.InTimeOrder();
    m_snapshot.LongBytes = m_longMemo.KeptBytes();
    // An unchanged diary keeps its list, and so its index.
    if (m_longMemo.Parses() != m_indexedParse || !m_snapshot.LongIndex.Describes(m_snapshot.LongReadings)) {
        m_snapshot.LongIndex = {}; // not held twice while the new one is made
        m_snapshot.LongIndex = BuildReadingIndex(m_snapshot.LongReadings);
        m_indexedParse = m_longMemo.Parses();
    }
    return loaded;
}

bool DiaryLoader::LoadShort()
{
    int count = static_cast<int>(m_snapshot.ShortReadings.size());
    const bool loaded = LoadShortReadings(m_dataPath, m_snapshot.ShortReadings, count, &m_shortMemo);
    m_snapshot.ShortInTimeOrder = m_shortMemo.InTimeOrder();
    m_snapshot.ShortBytes = m_shortMemo.KeptBytes();
    return loaded;
}

bool DiaryLoader::FileChangedSinceLoad() const
{
    // One read of the file serves the comparisons with both memos.
    const std::optional<QByteArray> now = ReadWholeFile(m_dataPath);
    return m_longMemo.Differs(now) || m_shortMemo.Differs(now);
}

} // namespace sanvelo
