#pragma once

// Copies of the diary in `backup/` of the program folder: one at the first
// save of each day, one before every import and one before a copy is put back.
// Each is named by what made it and when, in a pattern of the program's own,
// so that keeping the newest of each kind removes only files the program made
// and never one the user put in that folder.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

#include "common/calendar.h"

namespace sanvelo {

enum class BackupKind { Daily, Import, Restore };

// How many copies of each kind are kept: a month of days, the last ten
// imports and the last ten copies put back.
int BackupsKept(BackupKind kind);

// appDir ends in one "/"; so does the folder.
QString BackupFolder(const QString& appDir);

struct BackupCopy {
    QString fileName;
    BackupKind kind = BackupKind::Daily;
    DateTime madeAt;
    int sequence = 1; // a second copy of the same kind in the same second is 2
};

// "Datafile_20261213_094500_daily.txt", "..._import.txt", "..._restore.txt",
// with "_2", "_3" before ".txt" for more in the same second.
QString BackupFileName(BackupKind kind, const DateTime& madeAt, int sequence = 1);
// The copy a file name stands for, when it is one of the program's own.
std::optional<BackupCopy> ParseBackupFileName(const QString& fileName);

// The program's copies in the folder, newest first.
std::vector<BackupCopy> ListBackups(const QString& appDir);

// The lines of a diary's bytes whose date reads: what the list of copies
// shows as its number of readings.
int CountReadings(std::string_view diaryBytes);

struct BackupResult {
    enum Outcome {
        Made,          // the copy is in the folder, synced
        NothingToCopy, // there is no diary yet
        Failed,        // the diary could not be read or the copy not written
    };
    Outcome outcome = Failed;
    QString fileName; // of the copy made
    explicit operator bool() const { return outcome != Failed; }
};

// Copies the diary as it is now into the folder and removes the copies of the
// same kind beyond BackupsKept, oldest first.
BackupResult MakeBackup(const QString& appDir, BackupKind kind, const DateTime& now);

// The daily copy, when no copy of today's date is there yet; NothingToCopy
// when there is one.
BackupResult MakeDailyBackupIfDue(const QString& appDir, const DateTime& now);

// The whole bytes of one of the program's copies.
std::optional<QByteArray> ReadBackup(const QString& appDir, const QString& fileName);

// What the last import added, kept in the folder so that it can be taken out
// again, by this window or another, after a restart too.
struct ImportRecord {
    DateTime madeAt;
    QString source;                 // the file imported, as the user named it
    std::vector<QByteArray> lines;  // the diary lines it added, without line ends
};
inline constexpr char kImportRecordName[] = "last_import.txt";
// Replaces the record; false when it could not be written.
bool WriteImportRecord(const QString& appDir, const ImportRecord& record);
std::optional<ImportRecord> ReadImportRecord(const QString& appDir);
bool RemoveImportRecord(const QString& appDir);

} // namespace sanvelo
