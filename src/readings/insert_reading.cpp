#include "readings/insert_reading.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/calendar.h"
#include "platform/file_safety.h"
#include "readings/data_file.h"
#include "readings/diary_format.h"
#include "readings/kept_lines.h"
#include "readings/outside_writes.h"
#include "readings/reading.h"
#include "readings/text_encoding.h"

namespace sanvelo {

namespace {

} // namespace

// An import brings many lines in the written form ("yy/mm/dd hh:mm" TAB
// ...), read here without the general parser; any other first field goes
// through it, and both give the same.
DateTime PlacedMinute(std::string_view text)
{
    const auto d = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    if (text.size() >= 15 && text[14] == '\t' && text[2] == '/' && text[5] == '/' && text[8] == ' ' &&
        text[11] == ':' && d(0) && d(1) && d(3) && d(4) && d(6) && d(7) && d(9) && d(10) && d(12) && d(13)) {
        const auto two = [&](std::size_t i) { return (text[i] - '0') * 10 + (text[i + 1] - '0'); };
        if (const auto t = DateTime::fromParts(WindowedYear(two(0)), two(3), two(6), two(9), two(12)))
            return *t;
    }
    return ParseDateTime(text.substr(0, text.find('\t'))).value_or(DateTime::zero()).truncatedToMinute();
}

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
    case KeptChanging:
        return name + QString::fromUtf8(" はほかのプログラムが書き換え続けているため、保存できませんでした。"
                                        "もう一度保存してください。");
    case Cancelled:
        return name + QString::fromUtf8(" への保存をやめました。入力した値はそのままです。");
    case Utf16:
        return name + QString::fromUtf8(" は UTF-16 のテキストとして保存されているため、書き換えられません。"
                                        "Shift_JIS（ANSI）のテキストとして保存し直してから、"
                                        "もう一度保存してください。");
    }
    return {};
}

QString SaveResult::warning() const
{
    if (!m_folderNotSynced)
        return {};
    return QLatin1String(kDataFileName) +
           QString::fromUtf8(" に保存しましたが、フォルダーの同期に失敗しました。"
                             "いま停電やシステムの停止が起きると、この保存が失われることがあります。");
}

QByteArray RewriteDiary(std::string_view old, std::string_view appended, const std::string_view* LineText)
{
    return RewriteDiaryWith(old, appended,
                            LineText ? std::span<const std::string_view>(LineText, 1) : std::span<const std::string_view>());
}

QByteArray RewriteDiaryWith(std::string_view old, std::string_view appended, std::span<const std::string_view> LineTexts)
{
    // Bytes another program appended to a replaced diary come after all of
    // it, as they would have in the file they were written to.
    std::string joined;
    if (!appended.empty()) {
        joined.reserve(old.size() + 2 + appended.size());
        joined.append(old);
        if (!joined.empty() && joined.back() != '\n' && joined.back() != '\r')
            joined.append(kDiaryLineEnd);
        joined.append(appended);
        old = joined;
    }

    // An editor that marked the file as UTF-8 finds its mark where it left it.
    const std::string_view mark = old.starts_with(kUtf8ByteOrderMark) ? kUtf8ByteOrderMark : std::string_view();
    const std::string_view body = old.substr(mark.size());

    // The new lines by their minute; one minute's lines keep their order.
    struct NewLine {
        DateTime minute;
        std::string_view text;
    };
    std::vector<NewLine> news;
    news.reserve(LineTexts.size());
    for (const std::string_view text : LineTexts)
        news.push_back({PlacedMinute(text), text});
    auto earlier = [](const NewLine& a, const NewLine& b) { return a.minute < b.minute; };
    if (!std::is_sorted(news.begin(), news.end(), earlier))
        std::stable_sort(news.begin(), news.end(), earlier);

    // Two walks of the lines, the first one to size the buffer, so that the
    // new diary takes no more memory than it needs and is never copied.
    // `sink` gets each piece of the new file in order.
    auto walk = [&](auto&& sink, auto&& clean) {
        sink(mark);
        // Each new line goes before the first reading, in file order, of a
        // later minute. For a later new line that reading cannot come
        // earlier in the file, so one walk places them all.
        std::size_t next = 0;
        DateTime lastReadable = LastReadableAtStart();
        auto placeBefore = [&](const DateTime& at) {
            while (next < news.size() && MinuteDiff(news[next].minute, at) > 0) {
                sink(news[next].text);
                sink(kDiaryLineEnd);
                ++next;
            }
        };
        ForEachDiaryLine(body, [&](const DiaryLine& line) {
            // The line's time as the graphs read it: its own, or that of the
            // last line whose date read.
            if (!line.fields[0].empty()) {
                const auto own = ReadTakenAt(line.fields[0]);
                const DateTime at = own ? *own : lastReadable;
                if (own)
                    lastReadable = *own;
                placeBefore(at);
            }
            if (WritesBackCleanly(line)) {
                clean(line);
                sink(kDiaryLineEnd);
            } else {
                sink(line.text);
                // A last line without a line end gets one only when another
                // line follows it.
                sink(line.end.empty() && next < news.size() ? kDiaryLineEnd : line.end);
            }
        });
        for (; next < news.size(); ++next) {
            sink(news[next].text);
            sink(kDiaryLineEnd);
        }
    };

    std::size_t bound = 0;
    walk([&](std::string_view piece) { bound += piece.size(); },
         [&](const DiaryLine& line) { bound += CleanLineBound(line); });
    QByteArray out(static_cast<qsizetype>(bound), Qt::Uninitialized);
    char* at = out.data();
    walk([&](std::string_view piece) { at = put(at, piece); },
         [&](const DiaryLine& line) { at = WriteCleanLineAt(line, at); });
    out.resize(at - out.constData());
    return out;
}

namespace {

// The diary as one attempt of a save read it.
struct ReadDiary {
    bool there = false;
    FileIdentity identity;
    QByteArray bytes;
    int fd = -1; // kept open, to watch the file once it is replaced

    ReadDiary() = default;
    ReadDiary(const ReadDiary&) = delete;
    ReadDiary& operator=(const ReadDiary&) = delete;
    ~ReadDiary() { closeFile(); }
    void closeFile()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int release()
    {
        const int f = fd;
        fd = -1;
        return f;
    }
};

enum class ReadOutcome { Read, CannotRead, Changing };

// Reads the diary at path, and what it is, with nothing written to it while
// it was read.
ReadOutcome readDiary(const QString& path, ReadDiary& diary)
{
    diary.closeFile();
    QFile file;
    if (!OpenRegularFile(file, path, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        diary.there = false;
        diary.identity = {};
        diary.bytes.clear();
        return QFileInfo::exists(path) ? ReadOutcome::CannotRead : ReadOutcome::Read;
    }
    diary.there = true;
    diary.identity = IdentityOfDescriptor(file.handle());
    diary.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return ReadOutcome::CannotRead;
    if (!IdentityOfDescriptor(file.handle()).Unchanged(diary.identity) ||
        diary.bytes.size() != diary.identity.size)
        return ReadOutcome::Changing;
    diary.fd = ::dup(file.handle());
    return ReadOutcome::Read;
}

// The file at path holds exactly `bytes` or, `orMore`, begins with them;
// compared a piece at a time.
bool holdsBytes(const QString& path, const QByteArray& bytes, bool orMore = false)
{
    QFile file;
    if (!OpenRegularFile(file, path, QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    char piece[64 * 1024];
    qsizetype at = 0;
    for (;;) {
        const qint64 want = orMore ? std::min<qint64>(sizeof piece, bytes.size() - at) : qint64(sizeof piece);
        if (want == 0)
            return true;
        const qint64 got = file.read(piece, want);
        if (got < 0)
            return false;
        if (got == 0)
            return at == bytes.size();
        if (got > bytes.size() - at || std::memcmp(piece, bytes.constData() + at, static_cast<std::size_t>(got)) != 0)
            return false;
        at += got;
    }
}

// Bytes past `from` of the file at path (what a program appended to our new
// file in the moment it stood at the path before an exchange was undone).
QByteArray bytesPast(const QString& path, off_t from)
{
    QFile file;
    if (!OpenRegularFile(file, path, QIODevice::ReadOnly) || !file.seek(from))
        return {};
    return file.readAll();
}

// The attempts a save makes before it gives up on a diary other programs
// keep changing.
constexpr int kAttempts = 20;
// Of those, how many redo the insert for bytes appended meanwhile before the
// save takes them from the replaced file instead.
constexpr int kRedoAppends = 3;

SaveResult saveLocked(const QString& dataPath, std::span<const std::string_view> LineTexts, const SaveContext& context)
{
    auto step = [&](SaveStep s) {
        if (context.onStep)
            context.onStep(s);
    };
    step(SaveStep::Locked);

    // Appends that went into a diary an earlier save replaced.
    QByteArray appended = context.replaced ? context.replaced->Appended() : QByteArray();
    if (LineTexts.empty() && appended.isEmpty())
        return SaveResult::Saved;

    FileReplacement replacement(dataPath);
    replacement.syncFolder = context.syncFolder;
    const QString target = replacement.TargetPath();
    ReadDiary diary;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // What is on disk now, under the lock, not what the graphs loaded
        // last. A file that is there but cannot be read (or is no regular
        // file) must not be replaced by the new line alone.
        const ReadOutcome read = readDiary(target, diary);
        if (read == ReadOutcome::CannotRead)
            return SaveResult::CannotWrite;
        if (read == ReadOutcome::Changing)
            continue;
        const std::string_view oldBytes(diary.bytes.constData(), static_cast<std::size_t>(diary.bytes.size()));
        // A diary saved as UTF-16 reads as readings without values; written
        // back, every value would become 0. It is left for the user to convert.
        if (IsUtf16Text(oldBytes))
            return SaveResult::Utf16;
        // The rename would go through on a read-only file in a writable
        // folder; the file's own protection is what the user set.
        if (diary.there && ::access(QFile::encodeName(target).constData(), W_OK) != 0)
            return SaveResult::CannotWrite;

        const QByteArray out =
            RewriteDiaryWith(oldBytes,
                             std::string_view(appended.constData(), static_cast<std::size_t>(appended.size())),
                             LineTexts);
        step(SaveStep::Read);
        if (!replacement.Write(std::string_view(out.constData(), static_cast<std::size_t>(out.size()))))
            return SaveResult::CannotWrite;
        step(SaveStep::Written);

        // Still the file read? The bytes first, which takes a while, then
        // what the file is, which is the last thing before the rename.
        // A diary that only grew at its end (a script appending to it) is
        // redone a few times; when it keeps growing, the save goes on and the
        // bytes past what it read are merged from the replaced file by the
        // next save, as those appended after the rename are.
        const bool takeAppends = context.replaced && attempt >= kRedoAppends;
        const FileIdentity now = IdentityOfPath(target);
        const bool appendedOnly = takeAppends && diary.there && now.SameFile(diary.identity) &&
                                  now.size > diary.identity.size && holdsBytes(target, diary.bytes, true);
        if (!appendedOnly) {
            if (diary.there && !holdsBytes(target, diary.bytes))
                continue;
            if (!IdentityOfPath(target).Unchanged(diary.identity))
                continue;
        }
        step(SaveStep::Checked);
        if (!replacement.PutInPlace(!diary.there))
            return QFileInfo::exists(target) && !diary.there ? SaveResult(SaveResult::KeptChanging)
                                                             : SaveResult(SaveResult::CannotWrite);
        if (replacement.Exchanged()) {
            // The file that stood at the path until the exchange: another
            // program may have renamed a file over it, or written into it,
            // after the check. Then it is put back and read again.
            const FileIdentity swappedOut = IdentityOfPath(replacement.TemporaryPath());
            const FileIdentity read = IdentityOfDescriptor(diary.fd);
            bool same = swappedOut.SameFile(diary.identity) && read.size == diary.identity.size &&
                        read.modified.tv_sec == diary.identity.modified.tv_sec &&
                        read.modified.tv_nsec == diary.identity.modified.tv_nsec;
            if (!same && takeAppends && swappedOut.SameFile(diary.identity) && read.size > diary.identity.size)
                same = holdsBytes(replacement.TemporaryPath(), diary.bytes, true);
            if (!same) {
                if (!replacement.SwapBack())
                    return SaveResult::CannotWrite;
                // Bytes appended to the new file in the moment it stood at
                // the path go into the next attempt.
                const QByteArray early = bytesPast(replacement.TemporaryPath(), replacement.Written().size);
                if (!early.isEmpty()) {
                    if (!appended.isEmpty() && !appended.endsWith('\n') && !appended.endsWith('\r'))
                        appended.append("\r\n");
                    appended.append(early);
                }
                continue;
            }
        }
        step(SaveStep::InPlace);
        const Durability durability = replacement.Finish();
        step(SaveStep::Replaced);
        if (context.replaced) {
            context.replaced->Merged();
            if (diary.fd >= 0)
                context.replaced->Add(diary.release(), diary.identity.size);
        }
        SaveResult saved(SaveResult::Saved);
        if (durability == Durability::FolderNotSynced)
            saved.SetFolderNotSynced();
        return saved;
    }
    return SaveResult::KeptChanging;
}

SaveResult save(const QString& dataPath, std::span<const std::string_view> LineTexts, const SaveContext& context)
{
    // Another copy of the program saving into the same diary at the same
    // moment would otherwise read the file before this save renames its new
    // one into place, and one of the two readings would be gone. A copy that
    // holds the lock for long (hung, or stopped) must not freeze the window:
    // after a while, or when the user gives up, the save is not made.
    const FolderLock lock(dataPath, context.lockWait, context.cancel);
    if (!lock.Held())
        return context.cancel && context.cancel->load() ? SaveResult::Cancelled : SaveResult::Busy;
    // No other copy is between its write and its rename now: a new file of
    // the program's own name beside the diary was left by a save that was
    // killed, and goes.
    if (lock.Exclusive())
        RemoveOwnTemporaries(dataPath);
    return saveLocked(dataPath, LineTexts, context);
}

} // namespace

SaveResult InsertReading(const QString& dataPath, std::string_view LineText, const SaveContext& context)
{
    return save(dataPath, std::span<const std::string_view>(&LineText, 1), context);
}

SaveResult InsertReadings(const QString& dataPath, std::span<const std::string> LineTexts, const SaveContext& context)
{
    if (LineTexts.empty())
        return SaveResult::Saved;
    const std::vector<std::string_view> views(LineTexts.begin(), LineTexts.end());
    return save(dataPath, views, context);
}

SaveResult InsertReadings(const QString& dataPath, std::span<const std::string_view> LineTexts,
                          const SaveContext& context)
{
    if (LineTexts.empty())
        return SaveResult::Saved;
    return save(dataPath, LineTexts, context);
}

SaveResult MergeAppended(const QString& dataPath, const SaveContext& context)
{
    if (!context.replaced || !context.replaced->Watching())
        return SaveResult::Saved;
    return save(dataPath, {}, context);
}

} // namespace sanvelo
