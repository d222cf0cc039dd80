/*
 * Runs the program without its window. parse turns the argument list into one Command and checks
 * that every option suits that command, and RunCommandLine sends it to the usage text, the
 * version, runImport or runExport. An import previews the file against the current diary and
 * prints counts and the rejected rows; unless it is a dry run, it then saves through
 * SaveImportWithBackup. An export reads the diary while holding the folder lock and writes CSV or
 * FHIR for an optional date range. Failures return kExitFailed and command-line mistakes return
 * kExitUsage.
 */
#include "app/command_line.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <optional>

#include "app/data_commands.h"
#include "app/user_files.h"
#include "exchange/exchange.h"
#include "platform/clock.h"
#include "platform/file_safety.h"
#include "platform/import_preview_dialog.h"
#include "readings/data_file.h"

#ifndef SANVELO_VERSION
// When the build defines no version, --version prints "Sanvelo 0".
#define SANVELO_VERSION "0"
#endif

namespace sanvelo {

namespace {

// Rejected rows listed on the output; the rest are counted.
constexpr std::size_t kRejectedListed = 100;

// One parsed command line. kind stays None until a command option is seen, and from and to are set
// only from dates that parsed as valid.
struct Command {
    enum Kind { None, Help, Version, Import, Export } kind = None;
    QString file;
    QString format;
    bool dryRun = false;
    std::optional<QDate> from;
    std::optional<QDate> to;
};

// Nothing, with `why` set, when the arguments make no command.
std::optional<Command> parse(const QStringList& args, QString& why)
{
    Command c;
    // Allows only one command option. With "--help --version", the second call sets why and parse
    // returns nothing.
    auto setKind = [&](Command::Kind kind) {
        if (c.kind != Command::None) {
            why = QStringLiteral("コマンドは一つだけ指定してください。");
            return false;
        }
        c.kind = kind;
        return true;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        std::optional<QString> inlineValue;
        // The "--name=value" form splits at the first '='. So "--format=a=b" gives arg "--format"
        // and the value "a=b". A short "-h=x" is not split and falls through as an unknown
        // argument.
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            inlineValue = arg.mid(arg.indexOf(QLatin1Char('=')) + 1);
            arg = arg.left(arg.indexOf(QLatin1Char('=')));
        }
        // Uses the inline value if there is one; otherwise it takes the next argument by advancing
        // i. So "--import --dry-run" takes "--dry-run" as the file name. A missing value sets why.
        auto value = [&]() -> std::optional<QString> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 >= args.size()) {
                why = QStringLiteral("%1 のあとに値がありません。").arg(arg);
                return std::nullopt;
            }
            return args[++i];
        };
        // Only the ISO YYYY-MM-DD form is read. An invalid date sets why and yields nothing, which
        // the caller treats as failure.
        auto date = [&]() -> std::optional<QDate> {
            const auto text = value();
            if (!text)
                return std::nullopt;
            const QDate d = QDate::fromString(*text, Qt::ISODate);
            if (!d.isValid())
                why = QStringLiteral("%1 の日付 %2 が読めません（YYYY-MM-DD で書いてください）。").arg(arg, *text);
            return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
        };
        // Options that take no value match only without an inline value. "--help=x" therefore
        // reaches the unknown-argument branch, and the message shows the whole "--help=x".
        const bool flag = !inlineValue;
        if ((arg == QLatin1String("--help") || arg == QLatin1String("-h")) && flag) {
            if (!setKind(Command::Help))
                return std::nullopt;
        } else if (arg == QLatin1String("--version") && flag) {
            if (!setKind(Command::Version))
                return std::nullopt;
        } else if (arg == QLatin1String("--import") || arg == QLatin1String("--export")) {
            // setKind runs before the value is taken, so a second command is reported even when
            // its file is missing.
            if (!setKind(arg == QLatin1String("--import") ? Command::Import : Command::Export))
                return std::nullopt;
            const auto file = value();
            if (!file)
                return std::nullopt;
            c.file = *file;
        } else if (arg == QLatin1String("--format")) {
            const auto name = value();
            if (!name)
                return std::nullopt;
            c.format = *name;
        } else if (arg == QLatin1String("--dry-run") && flag) {
            c.dryRun = true;
        } else if (arg == QLatin1String("--from")) {
            // The assignment is the test: an invalid date leaves from empty and ends parsing. A
            // repeated --from replaces the earlier one.
            if (!(c.from = date()))
                return std::nullopt;
        } else if (arg == QLatin1String("--to")) {
            if (!(c.to = date()))
                return std::nullopt;
        } else {
            why = QStringLiteral("知らない引数です：%1").arg(args[i]);
            return std::nullopt;
        }
    }
    // Options that belong to the other command are a mistake worth saying.
    if (c.kind == Command::None)
        why = QStringLiteral("コマンドがありません。");
    else if (c.kind != Command::Import && c.dryRun)
        why = QStringLiteral("--dry-run は --import とだけ使えます。");
    else if (c.kind != Command::Export && (c.from || c.to))
        why = QStringLiteral("--from と --to は --export とだけ使えます。");
    else if ((c.kind == Command::Help || c.kind == Command::Version) && !c.format.isEmpty())
        why = QStringLiteral("--format は --import か --export とだけ使えます。");
    else if (c.from && c.to && *c.from > *c.to)
        why = QStringLiteral("--from の日付が --to の日付より後です。");
    // Each later check runs only if the ones before it passed, so only the first mistake found is
    // reported. Equal from and to dates pass.
    if (!why.isEmpty())
        return std::nullopt;
    return c;
}

// The unsigned casts hold because date() accepted only valid QDates, so month and day are
// positive.
std::chrono::year_month_day ymd(const QDate& d)
{
    return std::chrono::year_month_day{std::chrono::year(d.year()), std::chrono::month(static_cast<unsigned>(d.month())),
                                       std::chrono::day(static_cast<unsigned>(d.day()))};
}

int runImport(const Command& c, const QString& appDir, const Clock& clock, QTextStream& out, QTextStream& err,
              std::chrono::milliseconds lockWait)
{
    exchange::ImportOptions options;
    // An unknown --format is a usage error, exit 2, with the usage text. An empty --format leaves
    // options.format as it is by default.
    if (!c.format.isEmpty()) {
        options.format = exchange::FormatFromName(c.format);
        if (!options.format) {
            err << QStringLiteral("知らない形式です：%1").arg(c.format) << Qt::endl << UsageText();
            return kExitUsage;
        }
    }
    // The source must be an existing regular file; a folder or a missing path fails with exit 1.
    if (!QFileInfo(c.file).isFile()) {
        err << QStringLiteral("読み込むファイル %1 がありません。").arg(c.file) << Qt::endl;
        return kExitFailed;
    }
    const QString diaryPath = DataFilePath(appDir);
    // A diary that does not exist counts as empty bytes, so importing into a new folder works.
    // Only a diary that exists but cannot be read fails.
    std::optional<QByteArray> diary = QFileInfo::exists(diaryPath) ? ReadWholeFile(diaryPath) : QByteArray();
    if (!diary) {
        err << QStringLiteral("日記 %1 を読めません。").arg(diaryPath) << Qt::endl;
        return kExitFailed;
    }
    const exchange::ImportPreview preview = exchange::PreviewImport(
        c.file, std::string_view(diary->constData(), static_cast<std::size_t>(diary->size())), options);
    if (!preview.ok()) {
        err << QStringLiteral("%1 を読み込めません：%2").arg(c.file, preview.error) << Qt::endl;
        return kExitFailed;
    }
    out << QStringLiteral("形式：%1（%2）").arg(exchange::FormatTitle(preview.format), exchange::FormatName(preview.format))
        << Qt::endl;
    out << QStringLiteral("文字コード：%1").arg(exchange::EncodingTitle(preview.encoding.encoding)) << Qt::endl;
    for (const QString& line : ImportCountLines(preview))
        out << line << Qt::endl;
    // With 250 rejected rows, the first 100 are listed and a line for the other 150 follows.
    for (std::size_t i = 0; i < preview.rejected.size() && i < kRejectedListed; ++i)
        out << QStringLiteral("  ") << RejectedRowText(preview.rejected[i]) << Qt::endl;
    if (preview.rejected.size() > kRejectedListed)
        out << QStringLiteral("  ほか %1 行").arg(preview.rejected.size() - kRejectedListed) << Qt::endl;
    // A dry run ends here with exit 0, before any backup, save or record.
    if (c.dryRun) {
        out << QStringLiteral("--dry-run：日記には何も書き込んでいません。") << Qt::endl;
        return 0;
    }

    SaveContext context;
    context.lockWait = lockWait;
    const ImportSaved saved = SaveImportWithBackup(appDir, preview, c.file, clock.Now(), context);
    // Only Saved goes on to the summary. NothingNew also exits 0, while the two failures exit 1.
    switch (saved.outcome) {
    case ImportSaved::NothingNew:
        out << QStringLiteral("新しい読み取りがないため、日記は変わりません。") << Qt::endl;
        return 0;
    case ImportSaved::BackupFailed:
        err << QStringLiteral("日記のバックアップを %1 に作れなかったため、読み込みませんでした。").arg(BackupFolder(appDir))
            << Qt::endl;
        return kExitFailed;
    case ImportSaved::SaveFailed:
        err << saved.result.message() << Qt::endl;
        return kExitFailed;
    case ImportSaved::Saved:
        break;
    }
    out << QStringLiteral("%1 件の読み取りを日記に書き込みました。").arg(preview.readings.size()) << Qt::endl;
    if (!saved.backupName.isEmpty())
        out << QStringLiteral("読み込み前の日記：%1").arg(BackupFolder(appDir) + saved.backupName) << Qt::endl;
    // A folder that did not sync, or a missing import record, is reported on the error stream, but
    // the exit code stays 0.
    if (saved.result.FolderNotSynced())
        err << saved.result.warning() << Qt::endl;
    if (!saved.recorded)
        err << QStringLiteral("この読み込みの記録を残せなかったため、「読み込みを取り消す」では取り消せません。") << Qt::endl;
    return 0;
}

int runExport(const Command& c, const QString& appDir, QTextStream& out, QTextStream& err,
              std::chrono::milliseconds lockWait)
{
    const QString diaryPath = DataFilePath(appDir);
    // The target may be neither the diary nor appDir's Sanvelo.ini. This is checked before
    // anything is read.
    if (SameFile(c.file, diaryPath) || SameFile(c.file, appDir + QStringLiteral("Sanvelo.ini"))) {
        err << QStringLiteral("%1 は Sanvelo の記録と設定のファイルなので、書き出しで置き換えることはできません。").arg(c.file)
            << Qt::endl;
        return kExitFailed;
    }
    // --format wins over the file suffix, and both are lowercased. "out.JSON" with no --format
    // exports FHIR, and "out.txt" with no --format is a usage error.
    const QString suffix = QFileInfo(c.file).suffix().toLower();
    const QString format = c.format.isEmpty() ? suffix : c.format.toLower();
    const bool fhir = format == QLatin1String("fhir") || format == QLatin1String("json");
    if (!fhir && format != QLatin1String("csv")) {
        err << (c.format.isEmpty() ? QStringLiteral("書き出す形式がファイル名から分かりません。.csv か .json にするか、"
                                                   "--format csv か --format fhir を付けてください。")
                                   : QStringLiteral("知らない形式です：%1").arg(c.format))
            << Qt::endl
            << UsageText();
        return kExitUsage;
    }
    // Unlike import, export fails when there is no diary.
    if (!QFileInfo::exists(diaryPath)) {
        err << QStringLiteral("日記 %1 がありません。").arg(diaryPath) << Qt::endl;
        return kExitFailed;
    }
    std::optional<QByteArray> diary;
    {
        // Read while no copy of the program is between its read and its
        // rename, so the export is of one diary.
        const FolderLock lock(diaryPath, lockWait);
        // If the lock is not held within lockWait, the command reports Busy. The lock is released
        // when this block ends, before the export writes its file.
        if (!lock.Held()) {
            err << SaveResult(SaveResult::Busy).message() << Qt::endl;
            return kExitFailed;
        }
        diary = ReadWholeFile(diaryPath);
    }
    if (!diary) {
        err << QStringLiteral("日記 %1 を読めません。").arg(diaryPath) << Qt::endl;
        return kExitFailed;
    }
    // A bound left unset leaves that side of the range open.
    exchange::ExportRange range;
    if (c.from)
        range.from = ymd(*c.from);
    if (c.to)
        range.to = ymd(*c.to);
    const std::string_view bytes(diary->constData(), static_cast<std::size_t>(diary->size()));
    const exchange::ExportResult result =
        fhir ? exchange::ExportFhir(bytes, c.file, range) : exchange::ExportCsv(bytes, c.file, range);
    if (!result.ok) {
        err << QStringLiteral("%1 に書き出せませんでした：%2").arg(c.file, result.error) << Qt::endl;
        return kExitFailed;
    }
    out << ExportCountText(result) << Qt::endl;
    // The count of readings outside the range is printed only when a range was given.
    if (c.from || c.to)
        out << QStringLiteral("期間外の読み取り：%1").arg(result.outsideRange) << Qt::endl;
    return 0;
}

} // namespace

// Printed on the output stream for --help, and on the error stream after every usage error.
QString UsageText()
{
    return QStringLiteral(
        "使い方:\n"
        "  sanvelo                                   ウィンドウを開きます\n"
        "  sanvelo --import FILE [--format NAME] [--dry-run]\n"
        "                                            FILE の読み取りを日記に読み込みます\n"
        "                                            （--dry-run は数えるだけで書き込みません）\n"
        "  sanvelo --export FILE [--from DATE] [--to DATE] [--format csv|fhir]\n"
        "                                            日記を FILE に書き出します（.csv か .json、\n"
        "                                            DATE は YYYY-MM-DD、省略すると日記全体）\n"
        "  sanvelo --help                            この説明を表示します\n"
        "  sanvelo --version                         版を表示します\n"
        "形式 NAME: bpm-fl, obpm, omblepy, iso, sectioned, apple-health, fhir, sanvelo-csv, generic\n");
}

int RunCommandLine(const QStringList& args, const QString& appDir, const Clock& clock, QTextStream& out,
                   QTextStream& err, std::chrono::milliseconds lockWait)
{
    QString why;
    const std::optional<Command> command = parse(args, why);
    // A parse failure writes only to the error stream, giving the reason and then the usage text.
    if (!command) {
        err << why << Qt::endl << UsageText();
        err.flush();
        return kExitUsage;
    }
    int code = 0;
    switch (command->kind) {
    case Command::Help:
        out << UsageText();
        break;
    case Command::Version:
        out << QStringLiteral("Sanvelo %1").arg(QLatin1String(SANVELO_VERSION)) << Qt::endl;
        break;
    case Command::Import:
        code = runImport(*command, appDir, clock, out, err, lockWait);
        break;
    case Command::Export:
        code = runExport(*command, appDir, out, err, lockWait);
        break;
    // parse never returns kind None, because it rejects that case; this branch still gives the
    // usage exit code.
    case Command::None:
        code = kExitUsage;
        break;
    }
    // Flushing both streams before returning keeps all the output ahead of the process exit.
    out.flush();
    err.flush();
    return code;
}

} // namespace sanvelo
