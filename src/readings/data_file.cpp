#include "readings/data_file.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "platform/file_safety.h"
#include "readings/fast_paths.h"
#include "readings/text_encoding.h"

namespace sanvelo {

namespace {

// Reads from file's position to its end onto the end of `into`; false when a
// read fails. Sized by what the file says it holds, to the end whatever that
// was: the file may be growing.
bool readRest(QFile& file, QByteArray& into)
{
    const qint64 expected = std::max<qint64>(file.size() - file.pos(), 0) + into.size();
    for (;;) {
        const qsizetype have = into.size();
        const qsizetype chunk = static_cast<qsizetype>(std::max<qint64>(expected - have, 0)) + 4096;
        into.resize(have + chunk);
        const qint64 got = file.read(into.data() + have, chunk);
        if (got < 0)
            return false;
        into.resize(have + static_cast<qsizetype>(got));
        if (got == 0)
            return true;
    }
}

// The whole file into `buffer`, whose storage is reused from the last read (a
// diary of megabytes read many times a second is not allocated anew each
// time); false when it cannot be opened or read. A read that breaks off
// half-way counts as a failed open: a half-loaded list would be written back by
// the next save and cut the diary short. Unbuffered: the bytes go from the file
// straight into the array.
bool readWholeFileInto(const QString& path, QByteArray& buffer)
{
    QFile file;
    if (!OpenRegularFile(file, path, QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    buffer.resize(0); // keeps the capacity
    return readRest(file, buffer);
}

std::optional<std::string_view> viewOf(const std::optional<QByteArray>& bytes)
{
    if (!bytes)
        return std::nullopt;
    return std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size()));
}

// The walk of the day marks: every change of calendar day from one counted
// reading to the next sets FirstOfDay on the later one and LastOfDay on the
// entry just before it in the list. The marks are only ever set: a load hands
// out fresh records.
class DayMarker {
public:
    explicit DayMarker(const DateTime& prev) : m_prevDay(dayOf(prev)) {}

    void visit(std::vector<Reading>& list, std::size_t i) { visit(list, i, dayOf(list[i].TakenAt)); }
    // `day` is the calendar day of list[i].TakenAt.
    void visit(std::vector<Reading>& list, std::size_t i, std::chrono::sys_days day)
    {
        Reading& r = list[i];
        if (day != m_prevDay) {
            r.FirstOfDay = true;
            if (i != 0)
                list[i - 1].LastOfDay = true;
            m_prevDay = day;
        }
    }

    static std::chrono::sys_days dayOf(const DateTime& t) { return std::chrono::floor<std::chrono::days>(t.value()); }

private:
    std::chrono::sys_days m_prevDay;
};

std::size_t markedCount(const std::vector<Reading>& list, int count)
{
    return std::min(list.size(), static_cast<std::size_t>(std::max(count, 0)));
}

// Fills `list` from the file's bytes with what ReadDiary gives, through the
// fast paths, reusing the records (and their notes' storage) already there. Returns the number of readings; the list is cut to it.
// inTimeOrder: no reading is earlier than the one before it.
// onReading(i, day) sees every reading as soon as list[i] is filled, with the
// calendar day of its TakenAt.
// Gives the list room for every line of the bytes and a little more, so that
// reloads of a diary that grew by a few readings fit as they are: a vector
// that grows by itself holds its old and its new storage at once, up to three
// times the list. Every record is written anew by the parse that follows, so
// the old ones go first.
void makeRoom(std::string_view bytes, std::vector<Reading>& list)
{
    const detail::LineEndCounts ends = detail::lineEndCounts(bytes);
    const std::size_t lines = std::max(ends.lf, ends.cr) + 1;
    list = std::vector<Reading>();
    list.reserve(lines + lines / 64 + 16);
}

// How the texts of the readings are held: `refer` when the bytes stay as they
// are for as long as the list holds what they gave (a memo's bytes), so the
// longer notes point into them instead of being copied.
// `referred` tells whether any text of the list points into the bytes.
// Returns -1, the list's records spoilt, when the list has no room for every
// reading: the caller makes room and parses again (a list being reloaded is
// not looked at twice for its size; one being loaded the first time is).
template <typename OnReading>
int parseReadings(std::string_view bytes, std::vector<Reading>& list, UnreadDate unread, bool& inTimeOrder,
                  bool refer, bool& referred, OnReading&& onReading)
{
    bytes = WithoutByteOrderMark(bytes);
    if (list.capacity() == 0)
        makeRoom(bytes, list);
    bool full = false;
    std::size_t n = 0;
    inTimeOrder = true;
    referred = false;
    DateTime lastReadable = LastReadableAtStart();
    auto lastReadableDay = DayMarker::dayOf(lastReadable);
    const auto zeroDay = DayMarker::dayOf(DateTime::zero());
    TakenAtReader dates;
    const char* const bufferEnd = bytes.data() + bytes.size();
    forEachDataLine(bytes, [&](const DataLineFields& f) {
        if (f.field[0].empty() || full)
            return; // an empty line, or one that starts with a TAB: no reading

        if (n == list.size()) {
            if (n == list.capacity()) {
                full = true;
                return;
            }
            list.emplace_back();
        }
        Reading& r = list[n++];
        r.FirstOfDay = false;
        r.LastOfDay = false;

        std::chrono::sys_days day;
        if ((f.written && dates.readWrittenStamp(f.written, r.TakenAt, day)) ||
            dates.read(f.field[0], r.TakenAt, day)) {
            lastReadable = r.TakenAt;
            lastReadableDay = day;
            r.UnreadField1.reset();
        } else {
            const bool last = unread == UnreadDate::LastReadable;
            r.TakenAt = last ? lastReadable : DateTime::zero();
            day = last ? lastReadableDay : zeroDay;
            if (refer)
                referred |= r.UnreadField1.refer(f.field[0]);
            else
                r.UnreadField1.emplace(f.field[0]);
        }
        std::int16_t values[3];
        if (f.written ? detail::readWrittenValuesAt(f.written + 15, values)
                      : detail::readWrittenValues(f, bufferEnd, values)) {
            r.High = values[0];
            r.Low = values[1];
            r.Pulse = values[2];
        } else {
            r.High = readValueFast(f.field[1]);
            r.Low = readValueFast(f.field[2]);
            r.Pulse = readValueFast(f.field[3]);
        }
        if (f.field[4].empty())
            r.Note.clear(); // the common case, and cheaper than an assign
        else if (refer)
            referred |= r.Note.refer(f.field[4]);
        else
            r.Note.assign(f.field[4]);
        if (n > 1 && r.TakenAt < list[n - 2].TakenAt)
            inTimeOrder = false;
        onReading(n - 1, day);
    });
    if (full)
        return -1;
    list.resize(n);
    return static_cast<int>(n);
}

void parseLong(std::string_view bytes, std::vector<Reading>& list, int& count, std::int16_t& rangeTop,
               std::int16_t& rangeBottom, bool* inTimeOrderOut, bool refer, bool& referred)
{
    // The highest High and the lowest non-zero Low, in int so that nothing
    // below can overflow.
    int top = 0;
    int bottom = 999;
    bool inTimeOrder = false;
    auto parse = [&] {
        top = 0;
        bottom = 999;
        return parseReadings(bytes, list, UnreadDate::LastReadable, inTimeOrder, refer, referred,
                             [&](std::size_t i, std::chrono::sys_days) {
                                 const Reading& r = list[i];
                                 if (r.High > top)
                                     top = r.High;
                                 if (r.Low != 0 && r.Low < bottom)
                                     bottom = r.Low;
                             });
    };
    if ((count = parse()) < 0) {
        makeRoom(WithoutByteOrderMark(bytes), list);
        count = parse();
    }

    // Whole tens enclosing the values (floor towards minus infinity); a value
    // so near the 16-bit limit that its ten does not fit stays as it is.
    auto floorTen = [](int v) { return (v >= 0 ? v / 10 : -((-v + 9) / 10)) * 10; };
    int roundedTop = floorTen(top) + 10;
    int roundedBottom = floorTen(bottom);
    if (roundedTop <= 32767)
        top = roundedTop;
    if (roundedBottom >= -32768)
        bottom = roundedBottom;
    if (top < 180)
        top = 180;
    if (bottom > 40 || bottom == 0)
        bottom = 40;
    rangeTop = static_cast<std::int16_t>(top);
    rangeBottom = static_cast<std::int16_t>(bottom);
    if (inTimeOrderOut)
        *inTimeOrderOut = inTimeOrder;
}

void parseShort(std::string_view bytes, std::vector<Reading>& list, int& count, bool* inTimeOrderOut, bool refer,
                bool& referred)
{
    // Marked as each reading is read, the very walk of MarkShortDays, so the
    // list is not gone through a second time.
    bool inTimeOrder = false;
    auto parse = [&] {
        DayMarker marker(DateTime::zero());
        return parseReadings(bytes, list, UnreadDate::ZeroDate, inTimeOrder, refer, referred,
                             [&](std::size_t i, std::chrono::sys_days day) { marker.visit(list, i, day); });
    };
    if ((count = parse()) < 0) {
        makeRoom(WithoutByteOrderMark(bytes), list);
        count = parse();
    }
    if (inTimeOrderOut)
        *inTimeOrderOut = inTimeOrder;
}

} // namespace

std::optional<std::string_view> LoadMemo::Read(const QString& path, bool& same)
{
    auto bytes = readFile(path, same);
    m_readFailed = !bytes;
    return bytes;
}

bool LoadMemo::Differs(const std::optional<QByteArray>& file) const
{
    if (!file)
        return !m_readFailed;
    return m_readFailed || !m_valid || m_generation != m_file->generation || *file != m_file->bytes;
}

void LoadMemo::parsed(bool referred)
{
    m_valid = true;
    m_kept = referred ? m_file->bytes : QByteArray();
}

std::optional<std::string_view> LoadMemo::readFile(const QString& path, bool& same)
{
    same = false;
    FileBytes& f = *m_file;
    auto parseFrom = [&]() -> std::optional<std::string_view> {
        // Until the caller has parsed them the memo stands for no list.
        m_valid = false;
        m_generation = f.generation;
        return std::string_view(f.bytes.constData(), static_cast<std::size_t>(f.bytes.size()));
    };
    if (f.generation == 0) {
        // Nothing known to compare with. Bytes a list still points into are
        // left to it (the read goes to a new array); others are read over.
        if (!f.bytes.isDetached())
            f.bytes = QByteArray();
        if (!readWholeFileInto(path, f.bytes))
            return std::nullopt;
        f.generation = ++f.reads;
        return parseFrom();
    }
    QFile file;
    if (!OpenRegularFile(file, path, QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    // The file is compared with the known bytes as it is read, a piece at a
    // time into a buffer that stays in the processor's cache: megabytes are
    // then read from memory once, not written out and read back for the
    // comparison. The buffer is no bigger than the known bytes need.
    const QByteArray& known = f.bytes;
    const qsizetype piece = std::min<qsizetype>(128 * 1024, std::max<qsizetype>(known.size(), 4096));
    m_buffer.resize(piece);
    qsizetype at = 0;
    qint64 got = 0;
    for (;;) {
        got = file.read(m_buffer.data(), piece);
        if (got < 0)
            return std::nullopt;
        if (got == 0 && at == known.size()) {
            if (m_valid && m_generation == f.generation) {
                same = true;
                return std::string_view(known.constData(), static_cast<std::size_t>(known.size()));
            }
            return parseFrom(); // the bytes the other list was loaded from
        }
        if (got == 0 || got > known.size() - at ||
            std::memcmp(known.constData() + at, m_buffer.constData(), static_cast<std::size_t>(got)) != 0)
            break;
        at += static_cast<qsizetype>(got);
    }
    // Not the same: the part that matched, the piece in hand and the rest.
    // Bytes a list still points into stay whole, and the new ones go to a new
    // array; bytes no list points into are written over, so the diary is not
    // held twice.
    if (f.bytes.isDetached()) {
        f.bytes.truncate(at);
    } else {
        QByteArray fresh;
        fresh.reserve(std::max<qsizetype>(file.size(), at + got) + 8192);
        fresh.append(f.bytes.constData(), at);
        f.bytes = std::move(fresh);
    }
    // Whatever becomes of this read, these bytes are no longer any list's.
    f.generation = 0;
    f.bytes.reserve(std::max<qsizetype>(file.size(), at + got) + 8192);
    f.bytes.append(m_buffer.constData(), static_cast<qsizetype>(got));
    if (!readRest(file, f.bytes))
        return std::nullopt;
    f.generation = ++f.reads;
    return parseFrom();
}

QString DataFilePath(const QString& appDir) { return appDir + QLatin1String(kDataFileName); }

std::optional<QByteArray> ReadWholeFile(const QString& path)
{
    QByteArray bytes;
    if (!readWholeFileInto(path, bytes))
        return std::nullopt;
    return bytes;
}

bool LoadLongReadings(const QString& path, std::vector<Reading>& list, int& count, std::int16_t& rangeTop,
                      std::int16_t& rangeBottom, LoadMemo* memo)
{
    std::optional<QByteArray> plain;
    bool same = false;
    const auto bytes = memo ? memo->Read(path, same) : viewOf(plain = ReadWholeFile(path));
    if (!bytes) {
        rangeTop = 180;
        rangeBottom = 40;
        return false;
    }
    if (same && memo->m_count == static_cast<int>(list.size())) {
        // The day marks are the one thing drawing changes; a load clears them.
        if (memo->m_marksChanged) {
            for (Reading& r : list) {
                r.FirstOfDay = false;
                r.LastOfDay = false;
            }
            memo->m_marksChanged = false;
        }
        count = memo->m_count;
        rangeTop = memo->m_rangeTop;
        rangeBottom = memo->m_rangeBottom;
        return true;
    }

    bool inTimeOrder = false;
    bool referred = false;
    parseLong(*bytes, list, count, rangeTop, rangeBottom, &inTimeOrder, memo != nullptr, referred);
    if (memo) {
        ++memo->m_parses;
        memo->parsed(referred);
        memo->m_marksChanged = false;
        memo->m_inTimeOrder = inTimeOrder;
        memo->m_count = count;
        memo->m_rangeTop = rangeTop;
        memo->m_rangeBottom = rangeBottom;
    }
    return true;
}

void ParseLongReadings(std::string_view bytes, std::vector<Reading>& list, int& count, std::int16_t& rangeTop,
                       std::int16_t& rangeBottom, bool* inTimeOrderOut)
{
    bool referred = false;
    parseLong(bytes, list, count, rangeTop, rangeBottom, inTimeOrderOut, false, referred);
}

bool LoadShortReadings(const QString& path, std::vector<Reading>& list, int& count, LoadMemo* memo)
{
    std::optional<QByteArray> plain;
    bool same = false;
    const auto bytes = memo ? memo->Read(path, same) : viewOf(plain = ReadWholeFile(path));
    if (!bytes)
        return false;
    if (same && memo->m_count == static_cast<int>(list.size())) {
        count = memo->m_count; // the marks were set by that load and nothing changes them
        return true;
    }
    bool inTimeOrder = false;
    bool referred = false;
    parseShort(*bytes, list, count, &inTimeOrder, memo != nullptr, referred);
    if (memo) {
        memo->parsed(referred);
        memo->m_inTimeOrder = inTimeOrder;
        memo->m_count = count;
    }
    return true;
}

void ParseShortReadings(std::string_view bytes, std::vector<Reading>& list, int& count, bool* inTimeOrderOut)
{
    bool referred = false;
    parseShort(bytes, list, count, inTimeOrderOut, false, referred);
}

void MarkLongDays(std::vector<Reading>& list, int count, const DateTime& longStart)
{
    const std::size_t n = markedCount(list, count);
    if (n == 0)
        return;
    // Reading 0 is the reference day, so the first counted reading starts a day
    // only when it lies on another day than reading 0.
    DayMarker marker(list[0].TakenAt);
    const auto firstDay = DayMarker::dayOf(longStart);
    for (std::size_t i = 0; i < n; ++i)
        if (DayMarker::dayOf(list[i].TakenAt) >= firstDay)
            marker.visit(list, i);
}

void MarkShortDays(std::vector<Reading>& list, int count)
{
    const std::size_t n = markedCount(list, count);
    DayMarker marker(DateTime::zero());
    for (std::size_t i = 0; i < n; ++i)
        marker.visit(list, i);
}

} // namespace sanvelo
