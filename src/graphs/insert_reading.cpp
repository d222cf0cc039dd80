#include "graphs/insert_reading.h"

#include <QByteArray>
#include <QFileInfo>
#include <QSaveFile>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "common/calendar.h"
#include "platform/dialogs.h"
#include "readings/data_file.h"
#include "readings/reading.h"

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

bool syncToDisk(QSaveFile& file)
{
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

bool fail(Dialogs& dialogs)
{
    dialogs.Tell(QLatin1String(kDataFileName) + QString::fromUtf8(" が書けません。"));
    return false;
}

} // namespace

bool InsertReading(const QString& dataPath, std::string_view LineText, Dialogs& dialogs)
{
    // What is on disk now, not what the graphs loaded last: another program may
    // have changed the file since. A file that is there but cannot be read must
    // not be replaced by the new line alone.
    std::vector<Reading> readings;
    int count = 0;
    std::int16_t rangeTop = 0;
    std::int16_t rangeBottom = 0;
    if (!LoadLongReadings(dataPath, readings, count, rangeTop, rangeBottom)) {
        if (QFileInfo::exists(dataPath))
            return fail(dialogs);
        readings.clear();
        count = 0;
    }

    // The rename would go through on a read-only file in a writable folder;
    // the file's own protection is what the user set, so it is honoured.
    const QFileInfo info(dataPath);
    if (info.exists() && !info.isWritable())
        return fail(dialogs);

    const std::size_t firstTab = LineText.find('\t');
    const DateTime newTime = ParseDateTime(LineText.substr(0, firstTab)).value_or(DateTime::zero());

    std::size_t bound = LineText.size() + LineWriter::kLineEnd.size();
    for (int i = 0; i < count; ++i)
        bound += LineWriter::sizeBound(readings[static_cast<std::size_t>(i)]);
    QByteArray out(static_cast<qsizetype>(bound), Qt::Uninitialized);
    LineWriter writer(out.data());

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
    out.truncate(static_cast<qsizetype>(writer.position() - out.constData()));

    // Written beside the old file and renamed over it once every byte is on
    // disk; QSaveFile keeps the old file's permissions and removes its
    // temporary file when the save is given up. Its commit does not look at
    // what the final flush and sync report, though: a disk that fills up while
    // the buffer goes out would still have the cut-off file renamed over the
    // diary. So both are done and checked here first.
    QSaveFile file(dataPath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(dialogs);
    if (file.write(out) != out.size() || !file.flush() || !syncToDisk(file)) {
        file.cancelWriting();
        return fail(dialogs);
    }
    if (!file.commit())
        return fail(dialogs);
    return true;
}

} // namespace sanvelo
