#pragma once

// Where every reader puts what it read: the values are checked, the notes put
// into the diary's encoding, duplicates counted (the same minute and values
// already in the diary or earlier in the file) and the diary line made.

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/calendar.h"
#include "exchange/exchange.h"

namespace sanvelo::exchange {

// A reading as a file gives it, before any check.
struct RawReading {
    std::int64_t line = 0;
    std::optional<DateTime> at; // local time; nothing when it did not read
    QString whenWrong;          // why the time did not read
    QString high, low, pulse;   // the values as written (pulse may be empty)
    QString note;
};

class ReadingCollector {
public:
    ReadingCollector(std::string_view diaryBytes, bool decimalComma = false);

    void Add(const RawReading& raw);
    void Reject(std::int64_t line, const QString& reason);
    // Readings with whole values (XML and JSON give numbers).
    void AddValues(std::int64_t line, const DateTime& at, double high, double low, std::optional<double> pulse,
                   const QString& note);

    // A reading whose note is already bytes in the diary's encoding, clean
    // of TABs, line breaks and control characters (the fast path of our own
    // CSV into a UTF-8 diary).
    void AddWithDiaryNote(std::int64_t line, const DateTime& at, int high, int low, int pulse, std::string_view note);
    NoteEncoding noteEncoding() const { return m_noteEncoding; }
    // Room for about this many readings.
    void Reserve(std::size_t readings)
    {
        m_readings.reserve(readings);
        m_keys.reserve(readings);
    }

    // Moves the readings (in time order) and counts into the preview.
    void Finish(ImportPreview& preview);

private:
    // Minute and values in one number: the values checked before are small,
    // and the diary's readings that are not plausible can never be matched.
    static std::optional<std::uint64_t> keyOf(std::int64_t minute, int high, int low, int pulse);
    // The checks; the note is made only for a reading that passes them.
    template <typename MakeNote>
    void accept(std::int64_t line, const DateTime& at, int high, int low, int pulse, MakeNote&& makeNote);

    bool m_decimalComma;
    NoteEncoding m_noteEncoding;
    std::vector<std::uint64_t> m_diaryKeys; // sorted
    std::vector<std::uint64_t> m_keys;      // of each reading in m_readings
    std::vector<ImportedReading> m_readings;
    std::vector<RejectedRow> m_rejected;
    std::int64_t m_rows = 0;
    std::int64_t m_duplicates = 0;
};

} // namespace sanvelo::exchange
