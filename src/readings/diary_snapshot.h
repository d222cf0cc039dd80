#pragma once

// The diary as a redraw sees it: both lists of readings, the pressure axis the
// long-term list gives, and whether each list is in time order. The loader
// reads the data file into it once per redraw; the graphs and the readouts
// only read it, and never touch a file themselves.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

#include "readings/data_file.h"
#include "readings/reading.h"
#include "readings/reading_index.h"

namespace sanvelo {

// The pressure axis from Bottom up to Top. 0 in either stands for no
// long-term load yet.
struct AxisRange {
    std::int16_t Top = 0;
    std::int16_t Bottom = 0;
};

struct DiarySnapshot {
    // The readings in file order; a line whose date does not read takes the
    // time of the last one that did. No day marks: the long-term graph breaks
    // its lines at the days of the start day it draws from.
    std::vector<Reading> LongReadings;
    // Multiples of 10 enclosing LongReadings' values, at least 180 and at most
    // 40; 180/40 when the file could not be opened.
    std::int16_t RangeTop = 0;
    std::int16_t RangeBottom = 0;
    // No reading of LongReadings is earlier than the one before it, so the
    // readings from a given day on are all at its end. False when not known.
    bool LongInTimeOrder = false;
    // LongReadings' runs in time order, series extremes and days, for drawing
    // them at the cost of the pixels. It describes LongReadings only while
    // LongIndex.Describes(LongReadings); a snapshot put together by hand, or
    // copied, has none, and is drawn reading by reading.
    ReadingIndex LongIndex;

    // The readings in file order; a line whose date does not read lies on the
    // zero date. FirstOfDay/LastOfDay are set at every change of calendar day.
    std::vector<Reading> ShortReadings;
    // As LongInTimeOrder, for ShortReadings.
    bool ShortInTimeOrder = false;

    // The diary's bytes each list was loaded from: the longer notes and unread
    // first fields of the readings point into them, so a copy of the
    // snapshot stays whole however the loader goes on. Empty for a list whose
    // texts are its own.
    QByteArray LongBytes;
    QByteArray ShortBytes;

    AxisRange Range() const { return {RangeTop, RangeBottom}; }
};

// Both lists and the range from a diary's bytes, as a loader's LoadLong and
// LoadShort give them from a file of these bytes.
DiarySnapshot ParseDiarySnapshot(std::string_view bytes);

// Loads the data file into the one snapshot it keeps. The long-term list is
// loaded first on every redraw of both graphs, and its range serves the
// short-term graph; a redraw of the short-term graph alone keeps the range of
// the last long-term load.
class DiaryLoader {
public:
    explicit DiaryLoader(QString dataPath);

    const QString& DataPath() const { return m_dataPath; }

    // LongReadings, the range and LongInTimeOrder from the file. When it
    // cannot be opened the readings stay, the range becomes 180/40, and the
    // result is false.
    bool LoadLong();
    // ShortReadings with their day marks and ShortInTimeOrder from the file;
    // the range stays. When it cannot be opened everything stays and the
    // result is false.
    bool LoadShort();

    // The lists as the last loads left them; only the loads change them.
    const DiarySnapshot& Snapshot() const { return m_snapshot; }

    // True when the file no longer holds what either list was last loaded
    // from (other bytes, or a file that has come or gone), so that loading
    // and drawing it again would show something new. The file is read and
    // compared; nothing is parsed.
    bool FileChangedSinceLoad() const;

private:
    QString m_dataPath;
    DiarySnapshot m_snapshot;
    // The bytes each list was last parsed from: every resize reloads both, and
    // an unchanged diary is then read and compared, not parsed again.
    LoadMemo m_longMemo;
    LoadMemo m_shortMemo;
    // The long-term parse LongIndex was made after.
    std::uint64_t m_indexedParse = 0;
};

} // namespace sanvelo
