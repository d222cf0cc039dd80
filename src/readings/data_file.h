#pragma once

// The diary file: one reading per line, five TAB-separated fields, written
// with CR LF line ends and read with CR LF, CR or LF ones; a UTF-8 byte-order
// mark at its start is passed over (readings/diary_format.h says it all). It
// is handled as bytes: fields 1-4 are ASCII and the note travels from the file
// back into the file untouched, whatever its encoding.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readings/diary_format.h"
#include "readings/reading.h"

namespace sanvelo {

inline constexpr char kDataFileName[] = "Datafile.txt";

// appDir ends in exactly one "/".
QString DataFilePath(const QString& appDir);

// The whole file's bytes; nothing when it cannot be read to its end, or is not
// a regular file.
std::optional<QByteArray> ReadWholeFile(const QString& path);

// The bytes a list was last loaded from, kept by the loader that reloads the
// same diary again and again (every resize does). When a reload finds the very same
// bytes, the list still holds what they gave and they are not parsed again.
// The list is only the loader's to change in between, except for the day marks
// (say so with MarksChanged, and a reload clears them as a parse would). A memo
// belongs to one list.
class LoadMemo {
public:
    // The two lists of one diary: both memos then keep one copy of the
    // diary's bytes, the one read last, and a list loaded after the other
    // found the file changed is parsed from that same copy.
    static void Share(LoadMemo& a, LoadMemo& b) { b.m_file = a.m_file; }
    // FirstOfDay/LastOfDay were set on the list since it was loaded.
    void MarksChanged() { m_marksChanged = true; }
    // The list as the last load through the memo left it has its readings in
    // time order, each at or after the one before: the readings from a given
    // day on are then all at its end. False when there was no such load.
    bool InTimeOrder() const { return m_valid && m_inTimeOrder; }
    // False only when `file` is what the last load through the memo found:
    // the very bytes the list was parsed from, or again no file that can be
    // read (nothing in `file`). A memo that has not loaded yet differs from
    // everything.
    bool Differs(const std::optional<QByteArray>& file) const;
    // How many times a load through the memo parsed the file anew: what was
    // worked out from the list stands while this stays.
    std::uint64_t Parses() const { return m_parses; }
    // The bytes the list's longer notes and unread first fields point into;
    // empty when the list holds all its texts itself. Whoever keeps the list
    // beyond the memo's next load keeps these too (a copy shares them, and
    // they are never changed while anyone does).
    const QByteArray& KeptBytes() const { return m_kept; }

private:
    friend bool LoadLongReadings(const QString&, std::vector<Reading>&, int&, std::int16_t&, std::int16_t&,
                                 LoadMemo*);
    friend bool LoadShortReadings(const QString&, std::vector<Reading>&, int&, LoadMemo*);

    // Reads the file. `same` when its bytes are the ones the list was last
    // parsed from; otherwise the memo stands for no list until the caller has
    // parsed the bytes returned and called parsed(). Nothing when the file
    // cannot be read.
    std::optional<std::string_view> Read(const QString& path, bool& same);
    std::optional<std::string_view> readFile(const QString& path, bool& same);
    // The list was parsed from the bytes Read returned; `referred` when some
    // of its texts point into them.
    void parsed(bool referred);

    // The diary's bytes as last read, for every memo of the diary.
    struct FileBytes {
        QByteArray bytes;
        // Which read they are from; 0 while they are no read's whole bytes.
        std::uint64_t generation = 0;
        std::uint64_t reads = 0;
    };

    std::shared_ptr<FileBytes> m_file = std::make_shared<FileBytes>();
    std::uint64_t m_generation = 0; // of the bytes the list was parsed from
    QByteArray m_kept;   // those bytes, while the list points into them
    QByteArray m_buffer; // a piece of the file being compared with them
    bool m_valid = false;
    bool m_readFailed = false; // the last Read found no file it could read
    bool m_marksChanged = false;
    bool m_inTimeOrder = false;
    int m_count = 0;
    std::uint64_t m_parses = 0;
    std::int16_t m_rangeTop = 0;
    std::int16_t m_rangeBottom = 0;
};

// Reloads `list` from the file: entries 0..count-1 are the readings in file
// order. Sets rangeTop/rangeBottom (multiples of 10 enclosing the values, at
// least 180 and at most 40). Returns false, leaving list and count alone and
// setting the range to 180/40, when the file cannot be opened.
bool LoadLongReadings(const QString& path, std::vector<Reading>& list, int& count, std::int16_t& rangeTop,
                      std::int16_t& rangeBottom, LoadMemo* memo = nullptr);
// The same from the whole file's bytes, already read; inTimeOrder, when given,
// tells whether no reading is earlier than the one before it.
void ParseLongReadings(std::string_view bytes, std::vector<Reading>& list, int& count, std::int16_t& rangeTop,
                       std::int16_t& rangeBottom, bool* inTimeOrder = nullptr);
// As above with the short-term list's rule for unreadable dates, then MarkShortDays.
// Returns false, leaving everything alone, when the file cannot be opened.
bool LoadShortReadings(const QString& path, std::vector<Reading>& list, int& count, LoadMemo* memo = nullptr);
// The same from the whole file's bytes, already read; inTimeOrder as for
// ParseLongReadings.
void ParseShortReadings(std::string_view bytes, std::vector<Reading>& list, int& count, bool* inTimeOrder = nullptr);

// Day marks: FirstOfDay/LastOfDay at every change of calendar day.
void MarkLongDays(std::vector<Reading>& list, int count, const DateTime& longStart);
void MarkShortDays(std::vector<Reading>& list, int count);

// WriteReadingLine, the one line writer, is declared with the format in
// readings/diary_format.h.

} // namespace sanvelo
