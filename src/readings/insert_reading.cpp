#include "readings/insert_reading.h"

#include <QByteArray>
#include <QFileInfo>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/calendar.h"
#include "platform/file_safety.h"
#include "readings/data_file.h"
#include "readings/diary_format.h"
#include "readings/reading.h"
#include "readings/text_encoding.h"

namespace sanvelo {

namespace {

// Copies text to `at` and returns its end.
char* put(char* at, std::string_view text)
{
    if (!text.empty())
        std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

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
    // The whole file is built in one buffer sized from an upper bound of what
    // goes in, without a single reallocation or size check: this runs for
    // every reading of the diary on every save.
    std::size_t bound = mark.size() + LineText.size() + kDiaryLineEnd.size();
    for (int i = 0; i < count; ++i)
        bound += WrittenLineBound(readings[static_cast<std::size_t>(i)]) + kDiaryLineEnd.size();
    QByteArray out(static_cast<qsizetype>(bound), Qt::Uninitialized);
    char* at = put(out.data(), mark);

    bool written = false;
    for (int i = 0; i < count; ++i) {
        const Reading& r = readings[static_cast<std::size_t>(i)];
        if (!written && MinuteDiff(newTime, r.TakenAt) > 0) {
            at = put(put(at, LineText), kDiaryLineEnd);
            written = true;
        }
        at = put(WriteReadingLineAt(r, at), kDiaryLineEnd);
    }
    if (!written)
        at = put(put(at, LineText), kDiaryLineEnd);
    const auto size = static_cast<std::size_t>(at - out.constData());
    if (!ReplaceFileDurably(dataPath, std::string_view(out.constData(), size)))
        return SaveResult::CannotWrite;
    return SaveResult::Saved;
}

} // namespace sanvelo
