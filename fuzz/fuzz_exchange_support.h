#pragma once

// What every import must give, whatever the file: the properties the import
// fuzz targets check on each preview.
//
// - the counts add up: every row read is a new reading, a duplicate or a
//   rejected row;
// - the new readings are in time order, plausible, in the diary's years, and
//   their diary line reads back (with the diary's own reader) as the very
//   reading, note bytes included; a note holds no TAB, CR or LF;
// - no two new readings are the same minute and values;
// - a preview with an error or cancelled holds nothing to save;
// - the readings, written into an empty diary, exported as our CSV and
//   imported again, give the same lines.

#include <QBuffer>

#include <set>
#include <string>
#include <tuple>

#include "common/plausible.h"
#include "exchange/exchange.h"
#include "fuzz_support.h"
#include "readings/diary_format.h"

namespace sanvelo::fuzz {

inline exchange::ImportPreview PreviewBytes(std::string_view bytes, const exchange::ImportOptions& options)
{
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return exchange::PreviewImport(buffer, {}, options);
}

inline void CheckPreview(const exchange::ImportPreview& p, std::string_view input, bool roundTrip = true)
{
    if (!p.ok()) {
        FUZZ_CHECK(p.readings.empty(), Shown(input));
        return;
    }
    FUZZ_CHECK(p.rowsRead == static_cast<std::int64_t>(p.readings.size()) + p.duplicates +
                                 static_cast<std::int64_t>(p.rejected.size()),
               Shown(input));
    std::set<std::tuple<std::int64_t, int, int, int>> seen;
    std::string diary;
    for (std::size_t i = 0; i < p.readings.size(); ++i) {
        const exchange::ImportedReading& r = p.readings[i];
        if (i > 0)
            FUZZ_CHECK(p.readings[i - 1].takenAt <= r.takenAt, Shown(input));
        FUZZ_CHECK(plausible::Pressure(r.high, r.low) && plausible::Pulse(r.pulse), Shown(input));
        FUZZ_CHECK(r.takenAt.year() >= 1969 && r.takenAt.year() <= 2068 && r.takenAt.second() == 0, Shown(input));
        FUZZ_CHECK(r.note.find_first_of("\t\r\n") == std::string::npos, Shown(input));
        const auto lines = CutDiaryLines(r.line);
        FUZZ_CHECK(lines.size() == 1, Shown(input));
        const Reading back = ReadDiaryLine(lines[0], LastReadableAtStart());
        FUZZ_CHECK(!back.UnreadField1 && back.TakenAt == r.takenAt && back.High == r.high && back.Low == r.low &&
                       back.Pulse == r.pulse && back.Note == r.note,
                   Shown(input) + "\n" + Shown(r.line));
        FUZZ_CHECK(seen.insert({r.takenAt.value().time_since_epoch().count(), r.high, r.low, r.pulse}).second,
                   Shown(input));
        diary += r.line + "\r\n";
    }
    if (!roundTrip || p.readings.empty())
        return;
    // Written notes are UTF-8 (an empty diary's encoding): our export and
    // import carry them over unchanged.
    const QByteArray csv = exchange::CsvExportBytes(diary, {});
    exchange::ImportOptions o;
    o.zone = QTimeZone(0);
    const exchange::ImportPreview again = PreviewBytes(std::string_view(csv.constData(), static_cast<std::size_t>(csv.size())), o);
    FUZZ_CHECK(again.ok() && again.format == exchange::ImportFormat::OwnCsv && again.rejected.empty() &&
                   again.duplicates == 0,
               Shown(input) + "\n" + Shown(std::string_view(csv.constData(), static_cast<std::size_t>(csv.size()))));
    std::string diaryAgain;
    for (const exchange::ImportedReading& r : again.readings)
        diaryAgain += r.line + "\r\n";
    FUZZ_CHECK(diaryAgain == diary, Shown(input) + "\n" + Shown(diary) + "\n" + Shown(diaryAgain));
}

// Two previews hold the same rows, readings, duplicates and reasons.
inline bool SamePreview(const exchange::ImportPreview& a, const exchange::ImportPreview& b)
{
    if (a.ok() != b.ok() || a.rowsRead != b.rowsRead || a.duplicates != b.duplicates ||
        a.readings.size() != b.readings.size() || a.rejected.size() != b.rejected.size() ||
        a.sampleRows != b.sampleRows || a.columns != b.columns)
        return false;
    for (std::size_t i = 0; i < a.readings.size(); ++i)
        if (a.readings[i].line != b.readings[i].line || a.readings[i].sourceLine != b.readings[i].sourceLine ||
            a.readings[i].noteHadUnwritable != b.readings[i].noteHadUnwritable)
            return false;
    for (std::size_t i = 0; i < a.rejected.size(); ++i)
        if (a.rejected[i].sourceLine != b.rejected[i].sourceLine || a.rejected[i].reason != b.rejected[i].reason)
            return false;
    return true;
}

} // namespace sanvelo::fuzz
