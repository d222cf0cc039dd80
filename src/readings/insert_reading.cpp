#include "readings/insert_reading.h"

#include <QByteArray>
#include <QFileInfo>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/calendar.h"
#include "platform/file_safety.h"
#include "readings/data_file.h"
#include "readings/reading.h"
#include "readings/text_encoding.h"

namespace sanvelo {

namespace {

// Writes into a buffer sized beforehand from an upper bound of what goes in,
// so the whole file is built without a single reallocation or size check:
// this runs for every reading of the diary on every save.
class LineWriter {
public:
    explicit LineWriter(char* at) : m_at(at) {}
    char* position() const { return m_at; }

    void put(char c) { *m_at++ = c; }
    void put(std::string_view text)
    {
        if (!text.empty())
            std::memcpy(m_at, text.data(), text.size());
        m_at += text.size();
    }
    void two(int v)
    {
        put(static_cast<char>('0' + (v / 10) % 10));
        put(static_cast<char>('0' + v % 10));
    }

    // A value's text right-aligned in four characters ("@@@@"); longer text
    // is written whole.
    void value(std::int16_t v)
    {
        char buf[8];
        const char* end = std::to_chars(buf, buf + sizeof buf, static_cast<int>(v)).ptr; // an int16 always fits
        const auto len = static_cast<std::size_t>(end - buf);
        for (std::size_t i = len; i < 4; ++i)
            put(' ');
        put(std::string_view(buf, len));
    }

    // "yy/mm/dd hh:mm" from one calendar conversion.
    void takenAt(const DateTime& t)
    {
        using namespace std::chrono;
        const auto day = floor<days>(t.value());
        const year_month_day ymd{day};
        const auto minutesOfDay = duration_cast<minutes>(t.value() - day).count();
        const int year = static_cast<int>(ymd.year());
        two(((year % 100) + 100) % 100);
        put('/');
        two(static_cast<int>(static_cast<unsigned>(ymd.month())));
        put('/');
        two(static_cast<int>(static_cast<unsigned>(ymd.day())));
        put(' ');
        two(static_cast<int>(minutesOfDay / 60));
        put(':');
        two(static_cast<int>(minutesOfDay % 60));
    }

    // The same bytes as WriteReadingLine, followed by CR LF.
    void reading(const Reading& r)
    {
        if (r.UnreadField1)
            put(*r.UnreadField1);
        else
            takenAt(r.TakenAt);
        for (std::int16_t v : {r.High, r.Low, r.Pulse}) {
            put('\t');
            value(v);
        }
        put('\t');
        put(r.Note);
        put(kLineEnd);
    }

    static constexpr std::string_view kLineEnd = "\r\n";

    // An upper bound of the bytes reading(r) writes.
    static std::size_t sizeBound(const Reading& r)
    {
        const std::size_t field1 = r.UnreadField1 ? r.UnreadField1->size() : 14;
        return field1 + 3 * (1 + 6) + 1 + r.Note.size() + kLineEnd.size();
    }

private:
    char* m_at;
};

} // namespace

QString SaveResult::message() const
{
    const QString name = QLatin1String(kDataFileName);
    switch (m_outcome) {
    case Saved:
        return {};
    case CannotWrite:
        return name + QString::fromUtf8(" が書けません。");
    case Busy:
        return name + QString::fromUtf8(" は、ほかの Sanvelo が保存中のため書けません。"
                                        "しばらく待ってから、もう一度保存してください。");
    case Utf16:
        return name + QString::fromUtf8(" は UTF-16 のテキストとして保存されているため、書き換えられません。"
                                        "Shift_JIS（ANSI）のテキストとして保存し直してから、"
                                        "もう一度保存してください。");
    }
    return {};
}

SaveResult InsertReading(const QString& dataPath, std::string_view LineText)
{
    // Another copy of the program saving into the same diary at the same
    // moment would otherwise read the file before this save renames its new
    // one into place, and one of the two readings would be gone. A copy that
    // holds the lock for long (hung, or stopped) must not freeze this window:
    // after a while the user is told, and the typed values stay.
    const FolderLock lock(dataPath);
    if (!lock.Held())
        return SaveResult::Busy;

    // What is on disk now, under the lock, not what the graphs loaded last:
    // another program may have changed the file since. A file that is there
    // but cannot be read (or is no regular file) must not be replaced by the
    // new line alone.
    std::optional<QByteArray> old = ReadWholeFile(dataPath);
    if (!old) {
        if (QFileInfo::exists(dataPath))
            return SaveResult::CannotWrite;
        old.emplace();
    }
    const std::string_view oldBytes(old->constData(), static_cast<std::size_t>(old->size()));
    // A diary saved as UTF-16 reads as readings without values; written back,
    // every value would become 0. It is left for the user to convert.
    if (IsUtf16Text(oldBytes))
        return SaveResult::Utf16;

    std::vector<Reading> readings;
    int count = 0;
    std::int16_t rangeTop = 0;
    std::int16_t rangeBottom = 0;
    ParseLongReadings(oldBytes, readings, count, rangeTop, rangeBottom);

    // The rename would go through on a read-only file in a writable folder;
    // the file's own protection is what the user set, so it is honoured.
    const QFileInfo info(dataPath);
    if (info.exists() && !info.isWritable())
        return SaveResult::CannotWrite;

    const std::size_t firstTab = LineText.find('\t');
    const DateTime newTime = ParseDateTime(LineText.substr(0, firstTab)).value_or(DateTime::zero());

    // An editor that marked the file as UTF-8 finds its mark where it left it.
    const std::string_view mark = oldBytes.starts_with(kUtf8ByteOrderMark) ? kUtf8ByteOrderMark : std::string_view();
    std::size_t bound = mark.size() + LineText.size() + LineWriter::kLineEnd.size();
    for (int i = 0; i < count; ++i)
        bound += LineWriter::sizeBound(readings[static_cast<std::size_t>(i)]);
    QByteArray out(static_cast<qsizetype>(bound), Qt::Uninitialized);
    LineWriter writer(out.data());
    writer.put(mark);

    bool written = false;
    for (int i = 0; i < count; ++i) {
        const Reading& r = readings[static_cast<std::size_t>(i)];
        if (!written && MinuteDiff(newTime, r.TakenAt) > 0) {
            writer.put(LineText);
            writer.put(LineWriter::kLineEnd);
            written = true;
        }
        writer.reading(r);
    }
    if (!written) {
        writer.put(LineText);
        writer.put(LineWriter::kLineEnd);
    }
    const auto size = static_cast<std::size_t>(writer.position() - out.constData());
    if (!ReplaceFileDurably(dataPath, std::string_view(out.constData(), size)))
        return SaveResult::CannotWrite;
    return SaveResult::Saved;
}

} // namespace sanvelo
