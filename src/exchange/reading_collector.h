#pragma once

// Where every reader puts what it read: the values are checked, the notes put
// into the diary's encoding, duplicates counted (the same minute and values
// already in the diary or earlier in the file) and the diary line made.

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>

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

    // Moves the readings (in time order) and counts into the preview.
    void Finish(ImportPreview& preview);

private:
    struct Key {
        std::int64_t minute;
        int high, low, pulse;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const
        {
            std::uint64_t h = static_cast<std::uint64_t>(k.minute) * 0x9E3779B97F4A7C15ull;
            h ^= (static_cast<std::uint64_t>(k.high) << 32) ^ (static_cast<std::uint64_t>(k.low) << 16) ^
                 static_cast<std::uint64_t>(k.pulse);
            return static_cast<std::size_t>(h * 0xBF58476D1CE4E5B9ull >> 7);
        }
    };
    void accept(std::int64_t line, const DateTime& at, int high, int low, int pulse, const QString& note);

    bool m_decimalComma;
    NoteEncoding m_noteEncoding;
    std::unordered_set<Key, KeyHash> m_seen;
    std::vector<ImportedReading> m_readings;
    std::vector<RejectedRow> m_rejected;
    std::int64_t m_rows = 0;
    std::int64_t m_duplicates = 0;
};

} // namespace sanvelo::exchange
