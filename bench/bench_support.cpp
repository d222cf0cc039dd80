/*
 * Shared benchmark fixtures that are made once and then reused: temporary folders, one per parent
 * path, and diaries kept by reading count in static maps for the life of the process. A diary is
 * generated and written into the memory folder on first request. Any failure to create a folder or
 * write a file ends the process with exit code 1.
 */
#include "bench_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "diary_generator.h"

namespace sanvelo::bench {

namespace {

QTemporaryDir& folderIn(const QString& parent)
{
    static std::map<QString, std::unique_ptr<QTemporaryDir>> folders;
    auto& dir = folders[parent];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(parent + "/sanvelo-bench-XXXXXX");
        if (!dir->isValid()) {
            std::fprintf(stderr, "cannot create a folder in %s\n", qPrintable(parent));
            std::exit(1);
        }
    }
    return *dir;
}

} // namespace

DateTime Today() { return *DateTime::fromParts(2064, 6, 15); }

QString MemoryFolder()
{
    // Without /dev/shm this falls back to the system temp folder, so MemoryFolder and DiskFolder
    // then return the same folder.
    return QDir("/dev/shm").exists() ? folderIn("/dev/shm").path() : folderIn(QDir::tempPath()).path();
}

QString DiskFolder() { return folderIn(QDir::tempPath()).path(); }

bool WriteFile(const QString& path, const std::string& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure, not only a failed open.
    return f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

const Diary& DiaryOf(int n)
{
    static std::map<int, Diary> diaries;
    auto found = diaries.find(n);
    if (found != diaries.end())
        return found->second;

    const bool dense = n == kDenseSize;
    // FirstDiaryDay follows GenerateDiary's layout of days, so the dense diary, which always spans
    // kDenseDays, skips this check.
    if (!dense && FirstDiaryDay(n, Today()) < *DateTime::fromParts(1969, 1, 1)) {
        std::fprintf(stderr, "a diary of %d readings would begin before 1969\n", n);
        std::exit(1);
    }
    Diary d;
    d.bytes = dense ? GenerateDenseDiary(n, kDenseDays, Today()) : GenerateDiary(n, Today());
    d.path = MemoryFolder() + QString("/Datafile-%1.txt").arg(n);
    if (!WriteFile(d.path, d.bytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(d.path));
        std::exit(1);
    }
    // References into a std::map stay valid as later sizes are added, so callers may keep the
    // returned Diary.
    return diaries.emplace(n, std::move(d)).first->second;
}

} // namespace sanvelo::bench
