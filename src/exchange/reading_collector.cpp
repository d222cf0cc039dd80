/*
 * Gathers the readings of every import reader, checks them and finds duplicates. The constructor
 * turns the diary's readable lines into sorted keys of minute and values. Each Add variant feeds
 * accept, which checks ranges, cuts the time to its minute, records a key and builds the note and
 * diary line. Finish, called after the last row, drops readings whose key the diary or an earlier
 * row holds, puts the rest in time order and moves them and the counts into the preview.
 */
#include "exchange/reading_collector.h"

#include <algorithm>
#include <cmath>

#include "common/plausible.h"
#include "exchange/text_source.h"
#include "exchange/time_text.h"
#include "readings/diary_format.h"
#include "readings/reading.h"

namespace sanvelo::exchange {

namespace {

// Floor, not truncation: a time 30 seconds before the epoch is minute -1, not 0.
std::int64_t minuteOf(const DateTime& t)
{
    return std::chrono::floor<std::chrono::minutes>(t.value()).time_since_epoch().count();
}

QString range(int lo, int hi) { return QString::fromUtf8("%1〜%2").arg(lo).arg(hi); }

} // namespace

// Pulse takes bits 0-7, low 8-15, high 16-24 and the shifted minute the bits above, so high 120,
// low 80, pulse 70 give 7,884,870 below the minute bits. The offset of 36,892,800 minutes keeps
// minutes from 1900 on nonnegative.
std::optional<std::uint64_t> ReadingCollector::keyOf(std::int64_t minute, int high, int low, int pulse)
{
    if (high < 0 || high > 511 || low < 0 || low > 255 || pulse < 0 || pulse > 255)
        return std::nullopt;
    // Minutes from 1900 on fit 39 bits for some thousand years.
    const std::uint64_t m = static_cast<std::uint64_t>(minute + (std::int64_t{70} * 366 * 24 * 60));
    return (m << 25) | (static_cast<std::uint64_t>(high) << 16) | (static_cast<std::uint64_t>(low) << 8) |
           static_cast<std::uint64_t>(pulse);
}

ReadingCollector::ReadingCollector(std::string_view diaryBytes, bool decimalComma)
    : m_decimalComma(decimalComma), m_noteEncoding(DiaryNoteEncoding(diaryBytes))
{
    // Lines without a time, or whose time does not read, add no key and so can match nothing.
    for (const DiaryLineFields& fields : CutDiaryLines(WithoutByteOrderMark(diaryBytes))) {
        if (fields[0].empty())
            continue;
        const auto at = ReadTakenAt(fields[0]);
        if (!at)
            continue;
        if (const auto key = keyOf(minuteOf(*at), ReadValue(fields[1]), ReadValue(fields[2]), ReadValue(fields[3])))
            m_diaryKeys.push_back(*key);
    }
    std::sort(m_diaryKeys.begin(), m_diaryKeys.end());
}

// Checks run high, low, their order, pulse, then year; the first that fails is the only reason
// kept, and the row still counts as read.
template <typename MakeNote>
void ReadingCollector::accept(std::int64_t line, const DateTime& atIn, int high, int low, int pulse,
                              MakeNote&& makeNote)
{
    ++m_rows;
    auto reject = [&](const QString& why) { m_rejected.push_back({line, why}); };
    if (!plausible::High(high))
        return reject(QString::fromUtf8("最高血圧 %1 が範囲（%2）の外です").arg(high).arg(range(plausible::kHighMin, plausible::kHighMax)));
    if (!plausible::Low(low))
        return reject(QString::fromUtf8("最低血圧 %1 が範囲（%2）の外です").arg(low).arg(range(plausible::kLowMin, plausible::kLowMax)));
    if (low >= high)
        return reject(QString::fromUtf8("最低血圧 %1 が最高血圧 %2 以上です").arg(low).arg(high));
    if (!plausible::Pulse(pulse))
        return reject(QString::fromUtf8("脈拍 %1 が範囲（%2）の外です").arg(pulse).arg(range(plausible::kPulseMin, plausible::kPulseMax)));
    // Seconds are dropped before the year check and the key, so same-valued rows seconds apart
    // count as duplicates.
    const DateTime at = atIn.truncatedToMinute();
    if (at.year() < kFirstYear || at.year() > kLastYear)
        return reject(QString::fromUtf8("%1年の読み取りは日記に書けません（%2〜%3年）").arg(at.year()).arg(kFirstYear).arg(kLastYear));

    // Duplicates are found once all rows are in (see Finish).
    m_keys.push_back(*keyOf(minuteOf(at), high, low, pulse));
    ImportedReading r;
    r.takenAt = at;
    r.high = high;
    r.low = low;
    r.pulse = pulse;
    // The note is built only here, after every check passed, and may mark itself as holding
    // characters the diary cannot write.
    r.note = makeNote(r.noteHadUnwritable);
    r.sourceLine = line;
    Reading reading;
    reading.TakenAt = at;
    reading.High = static_cast<std::int16_t>(high);
    reading.Low = static_cast<std::int16_t>(low);
    reading.Pulse = static_cast<std::int16_t>(pulse);
    reading.Note = r.note;
    r.line = WriteReadingLine(reading);
    // m_keys and m_readings grow together, so index i of one belongs to index i of the other until
    // Finish.
    m_readings.push_back(std::move(r));
}

void ReadingCollector::Reject(std::int64_t line, const QString& reason)
{
    ++m_rows;
    m_rejected.push_back({line, reason});
}

void ReadingCollector::Add(const RawReading& raw)
{
    if (!raw.at) {
        Reject(raw.line, raw.whenWrong.isEmpty() ? QString::fromUtf8("日時がありません") : raw.whenWrong);
        return;
    }
    auto value = [&](const QString& text, const char* name, std::optional<int>& out) -> bool {
        if (text.trimmed().isEmpty()) {
            Reject(raw.line, QString::fromUtf8("%1がありません").arg(QString::fromUtf8(name)));
            return false;
        }
        out = ParseValue(text, m_decimalComma);
        if (!out) {
            Reject(raw.line, QString::fromUtf8("%1「%2」が数ではありません").arg(QString::fromUtf8(name), text.trimmed()));
            return false;
        }
        return true;
    };
    std::optional<int> high, low, pulse;
    // High is checked before low, and the first failure rejects the row once and stops.
    if (!value(raw.high, "最高血圧", high) || !value(raw.low, "最低血圧", low))
        return;
    // A blank pulse is taken as 0 rather than rejected.
    if (raw.pulse.trimmed().isEmpty())
        pulse = 0;
    else if (!value(raw.pulse, "脈拍", pulse))
        return;
    accept(raw.line, *raw.at, *high, *low, *pulse,
           [&](bool& unwritable) { return NoteForDiary(raw.note, m_noteEncoding, unwritable); });
}

void ReadingCollector::AddValues(std::int64_t line, const DateTime& at, double high, double low,
                                 std::optional<double> pulse, const QString& note)
{
    // Rounds half away from zero, so 119.5 becomes 120; NaN, infinities and magnitudes of 100000
    // or more become -1 before the range checks, keeping the int cast in range.
    auto whole = [](double v) { return std::isfinite(v) && std::fabs(v) < 100000 ? static_cast<int>(std::lround(v)) : -1; };
    accept(line, at, whole(high), whole(low), pulse ? whole(*pulse) : 0, [&](bool& unwritable) {
        return NoteForDiary(note, m_noteEncoding, unwritable);
    });
}

void ReadingCollector::AddWithDiaryNote(std::int64_t line, const DateTime& at, int high, int low, int pulse,
                                        std::string_view note)
{
    // The bytes are copied as they stand, with no re-encoding, and the unwritable flag is left
    // untouched.
    accept(line, at, high, low, pulse, [&](bool&) { return std::string(note); });
}

void ReadingCollector::Finish(ImportPreview& preview)
{
    // A reading is a duplicate when the diary holds its minute and values,
    // or an earlier row of the file did: sorted by key and then by row, the
    // first of each key is the one kept.
    const std::size_t n = m_readings.size();
    // Pairs sort by key and then by index, so within one key the earliest row of the file comes
    // first.
    std::vector<std::pair<std::uint64_t, std::size_t>> byKey(n);
    for (std::size_t i = 0; i < n; ++i)
        byKey[i] = {m_keys[i], i};
    // A file in time order (an export) has its keys in order already.
    if (!std::is_sorted(byKey.begin(), byKey.end()))
        std::sort(byKey.begin(), byKey.end());
    std::vector<char> keep(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        // For keys K, K, L with L already in the diary: the first K is kept, while the second K
        // and L count as duplicates.
        const bool first = i == 0 || byKey[i - 1].first != byKey[i].first;
        if (first && !std::binary_search(m_diaryKeys.begin(), m_diaryKeys.end(), byKey[i].first))
            keep[byKey[i].second] = 1;
        else
            ++m_duplicates;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) {
            if (kept != i)
                m_readings[kept] = std::move(m_readings[i]);
            ++kept;
        }
    m_readings.resize(kept);
    // In time order, one minute's readings in the file's order; a file in
    // time order (an export) needs no sort.
    auto earlier = [](const ImportedReading& a, const ImportedReading& b) { return a.takenAt < b.takenAt; };
    if (!std::is_sorted(m_readings.begin(), m_readings.end(), earlier)) {
        std::vector<std::size_t> order(m_readings.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // A stable sort of indices keeps one minute's readings in file order without moving
        // readings during the comparisons.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return m_readings[a].takenAt < m_readings[b].takenAt; });
        std::vector<ImportedReading> sorted;
        sorted.reserve(order.size());
        for (const std::size_t i : order)
            sorted.push_back(std::move(m_readings[i]));
        m_readings = std::move(sorted);
    }
    preview.rowsRead = m_rows;
    preview.duplicates = m_duplicates;
    preview.readings = std::move(m_readings);
    preview.rejected = std::move(m_rejected);
}

} // namespace sanvelo::exchange
