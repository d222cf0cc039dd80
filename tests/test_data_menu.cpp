// The menu "データ" of the main window: where it stands and the keyboard
// reaching it, the import's preview driven by the keyboard to its one save,
// the copies made before a day's first save and before an import, a copy put
// back and an import taken out, and what the window then no longer offers
// back. Real files in a temporary program folder; dialogs are scripted.

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>

#include "exchange/exchange.h"
#include "platform/file_watch.h"
#include "platform/keyboard_menu_bar.h"
#include "readings/backups.h"
#include "support/program_folder.h"
#include "support/window_controls.h"

namespace sanvelo {
namespace {

using test::At;
using test::ProgramFolder;
using test::ui;

// The test clock stands at 2026/12/13 09:30.
const QByteArray kDiary = "26/12/12 07:00\t 140\t  90\t  70\t\r\n"
                          "26/12/13 07:00\t 138\t  88\t  71\t\r\n";
const QByteArray kTyped = "26/12/13 09:30\t 128\t  84\t  72\t";

// Our own CSV: one reading the diary has, one new, one no person's pressure.
const QByteArray kCsv("\xEF\xBB\xBF"
                      "date,time,systolic,diastolic,pulse,note\r\n"
                      "2026-12-12,07:00,140,90,70,\r\n"
                      "2026-12-12,21:15,126,80,64,夜\r\n"
                      "2026-12-13,08:00,999,80,60,\r\n");
const QByteArray kImportedLine = "26/12/12 21:15\t 126\t  80\t  64\t夜";

template <typename T>
T* child(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QString accessibleName(QWidget* w)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name) : QString();
}

// The text of the label a screen reader reads with the control.
QString labelOf(QWidget* w)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    if (!face)
        return {};
    for (const auto& [other, relation] : face->relations(QAccessible::Label))
        return other->text(QAccessible::Name);
    return {};
}

// A key as the keyboard gives it: to the focus of the active window.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* target = popup ? popup : QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
    QApplication::processEvents();
}

class DataMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.Write(QStringLiteral("Datafile.txt"), kDiary);
        folder.Write(QStringLiteral("in.csv"), kCsv);
        w = folder.Open();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    QAction* item(const char* name) { return child<QAction>(*w, name); }
    QByteArray Diary() const { return folder.Read(QStringLiteral("Datafile.txt")); }
    void SaveTypedReading()
    {
        auto c = ui(*w);
        c.txtAfter[frmMain::kHighField]->setText(QStringLiteral("128"));
        c.txtAfter[frmMain::kLowField]->setText(QStringLiteral("84"));
        c.txtAfter[frmMain::kPulseField]->setText(QStringLiteral("72"));
        QTest::keyClick(c.txtAfter[frmMain::kPulseField], Qt::Key_Return);
    }
    // The preview, once shown, is made the active window as a window
    // manager makes a new dialog.
    static void activate(QDialog& dialog)
    {
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // The focus follows the activation a moment later.
        for (int i = 0; i < 100 && !dialog.isAncestorOf(QApplication::focusWidget()); ++i)
            QTest::qWait(20);
        ASSERT_TRUE(dialog.isAncestorOf(QApplication::focusWidget()));
    }

    ProgramFolder folder;
    std::unique_ptr<frmMain> w;
};

TEST_F(DataMenu, StandsAfterPrintAndTheKeyboardReachesIt)
{
    QStringList bar;
    for (QAction* a : w->menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar.join(QLatin1Char('|')).toStdString(), "開始日|短期|編集|印刷|データ(&D)|ヘルプ|終了(&X)");
    auto* menu = child<QMenu>(*w, "mnuData");
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items.join(QLatin1Char('|')).toStdString(), "読み込み...|書き出し...|-|バックアップから戻す...|読み込みを取り消す");

    // Alt, then its letter, opens it from a field; Escape leaves the field as
    // it was.
    auto* keys = dynamic_cast<KeyboardMenuBar*>(w->menuBar());
    ASSERT_NE(keys, nullptr);
    QLineEdit* high = ui(*w).txtAfter[frmMain::kHighField];
    high->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Alt);
    ASSERT_TRUE(keys->InKeyboardMode());
    press(Qt::Key_D);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->activeAction(), item("mnuImport"));
    // Nothing was imported yet: there is nothing to take out.
    EXPECT_FALSE(item("mnuUndoImport")->isEnabled());
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), high);
}

TEST_F(DataMenu, ThePreviewFromTheKeyboardThenOneSaveWithACopyBeforeIt)
{
    folder.dialogs.openNames.push_back(folder.Path(QStringLiteral("in.csv")));
    bool checked = false;
    folder.dialogs.dialogSteps.push_back([&](QDialog& dialog) {
        ASSERT_NO_FATAL_FAILURE(activate(dialog));
        auto* format = child<QComboBox>(dialog, "cmbFormat");
        auto* encoding = child<QComboBox>(dialog, "cmbEncoding");
        auto* counts = child<QLabel>(dialog, "lblCounts");
        auto* rows = child<QTableWidget>(dialog, "tblReadings");
        auto* rejected = child<QListWidget>(dialog, "lstRejected");
        ASSERT_TRUE(format && encoding && counts && rows && rejected);
        EXPECT_EQ(format->currentData().toInt(), static_cast<int>(exchange::ImportFormat::OwnCsv));
        EXPECT_EQ(encoding->currentData().toInt(), static_cast<int>(exchange::TextEncoding::Utf8));
        for (const char* said : {"読んだ行：3", "新しい読み取り：1", "日記にある読み取り：1", "除外した行：1"})
            EXPECT_TRUE(counts->text().contains(QString::fromUtf8(said))) << counts->text().toStdString();
        ASSERT_EQ(rows->rowCount(), 1);
        EXPECT_EQ(rows->item(0, 0)->text(), QStringLiteral("2026/12/12"));
        EXPECT_EQ(rows->item(0, 1)->text(), QStringLiteral("21:15"));
        EXPECT_EQ(rows->item(0, 5)->text(), QStringLiteral("夜"));
        ASSERT_EQ(rejected->count(), 1);
        EXPECT_TRUE(rejected->item(0)->text().startsWith(QStringLiteral("4 行目："))) << rejected->item(0)->text().toStdString();
        // What a screen reader says of the controls: a combo box is named by
        // its label, the lists by their names.
        EXPECT_EQ(labelOf(format), QStringLiteral("形式(F)："));
        EXPECT_EQ(labelOf(encoding), QStringLiteral("文字コード(E)："));
        EXPECT_EQ(accessibleName(rows), QStringLiteral("日記に書く読み取り"));
        EXPECT_EQ(accessibleName(rejected), QStringLiteral("除外した行と理由"));
        EXPECT_TRUE(accessibleName(counts).contains(QStringLiteral("新しい読み取り：1"))) << accessibleName(counts).toStdString();

        // Alt+E goes to the encoding; another one reads the file again, and
        // the UTF-8 file read as Shift JIS no longer gives 夜 (nor, with its
        // byte-order mark read as text, perhaps any reading). Back to UTF-8
        // with Up.
        press(Qt::Key_E, Qt::AltModifier);
        ASSERT_EQ(QApplication::focusWidget(), encoding);
        press(Qt::Key_Down);
        EXPECT_EQ(encoding->currentData().toInt(), static_cast<int>(exchange::TextEncoding::Cp932));
        EXPECT_TRUE(rows->rowCount() == 0 || rows->item(0, 5)->text() != QStringLiteral("夜"));
        press(Qt::Key_Up);
        EXPECT_EQ(encoding->currentData().toInt(), static_cast<int>(exchange::TextEncoding::Utf8));
        ASSERT_EQ(rows->rowCount(), 1);
        EXPECT_EQ(rows->item(0, 5)->text(), QStringLiteral("夜"));
        // Nothing is written while the preview is open.
        EXPECT_EQ(Diary(), kDiary);
        EXPECT_FALSE(QFileInfo::exists(BackupFolder(folder.AppDir())));
        // Enter is the default button, 読み込む.
        press(Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        checked = true;
    });
    item("mnuImport")->trigger();
    ASSERT_TRUE(checked);
    EXPECT_EQ(folder.dialogs.dialogsRun, 1);
    EXPECT_TRUE(folder.dialogs.told.isEmpty()) << folder.dialogs.told.join(QLatin1Char('\n')).toStdString();

    // In time order, in one save.
    EXPECT_EQ(Diary(), "26/12/12 07:00\t 140\t  90\t  70\t\r\n" + kImportedLine + "\r\n" + "26/12/13 07:00\t 138\t  88\t  71\t\r\n");
    // The copy before it holds the diary as it was, and the import is on
    // record for 読み込みを取り消す.
    bool importCopy = false;
    for (const BackupCopy& copy : ListBackups(folder.AppDir()))
        if (copy.kind == BackupKind::Import)
            importCopy = *ReadBackup(folder.AppDir(), copy.fileName) == kDiary;
    EXPECT_TRUE(importCopy);
    const auto record = ReadImportRecord(folder.AppDir());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->lines, std::vector<QByteArray>{kImportedLine});
    EXPECT_EQ(record->source, QStringLiteral("in.csv"));
}

TEST_F(DataMenu, AFileOfNoKnownFormatIsMappedInThePreview)
{
    folder.Write(QStringLiteral("g.csv"), "Datum;Zeit;Oben;Unten;Puls\r\n12.12.2026;21:15;126,0;80;64\r\n");
    folder.dialogs.openNames.push_back(folder.Path(QStringLiteral("g.csv")));
    folder.dialogs.dialogSteps.push_back([&](QDialog& dialog) {
        ASSERT_NO_FATAL_FAILURE(activate(dialog));
        auto* mapping = child<QWidget>(dialog, "grpMapping");
        auto* import = child<QWidget>(dialog, "btnImport");
        auto* format = child<QComboBox>(dialog, "cmbFormat");
        ASSERT_TRUE(mapping && import && format);
        EXPECT_TRUE(mapping->isVisible());
        EXPECT_EQ(format->currentData().toInt(), static_cast<int>(exchange::ImportFormat::Generic));
        EXPECT_FALSE(import->isEnabled()) << "nothing to import until the columns are set";
        EXPECT_FALSE(child<QLabel>(dialog, "lblMessage")->text().isEmpty());
        // The separator the file shows, and each column chosen as a person
        // would: the list opened on the control, an item picked with the keys.
        EXPECT_EQ(child<QComboBox>(dialog, "cmbSeparator")->currentData().toInt(), int(';'));
        auto choose = [&](const char* name, int column) {
            auto* box = child<QComboBox>(dialog, name);
            ASSERT_NE(box, nullptr);
            box->setFocus(Qt::TabFocusReason);
            // Home is "none"; each Down the next column.
            press(Qt::Key_Home);
            for (int i = 0; i <= column; ++i)
                press(Qt::Key_Down);
            ASSERT_EQ(box->currentData().toInt(), column) << name;
        };
        choose("cmbDate", 0);
        choose("cmbTime", 1);
        choose("cmbHigh", 2);
        choose("cmbLow", 3);
        choose("cmbPulse", 4);
        auto* order = child<QComboBox>(dialog, "cmbDateOrder");
        order->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Down); // 日 月 年
        EXPECT_EQ(order->currentData().toInt(), static_cast<int>(exchange::DateOrder::DMY));
        auto* comma = child<QCheckBox>(dialog, "chkDecimalComma");
        comma->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        EXPECT_TRUE(comma->isChecked());
        EXPECT_TRUE(child<QLabel>(dialog, "lblCounts")->text().contains(QStringLiteral("新しい読み取り：1")))
            << child<QLabel>(dialog, "lblCounts")->text().toStdString()
            << child<QLabel>(dialog, "lblMessage")->text().toStdString();
        EXPECT_TRUE(import->isEnabled());
        press(Qt::Key_Return);
    });
    item("mnuImport")->trigger();
    EXPECT_EQ(Diary(), "26/12/12 07:00\t 140\t  90\t  70\t\r\n26/12/12 21:15\t 126\t  80\t  64\t\r\n"
                       "26/12/13 07:00\t 138\t  88\t  71\t\r\n");
}

TEST_F(DataMenu, AShiftJisDiaryGetsItsNotesInShiftJisAndThePreviewShowsThemAsText)
{
    // A note of the diary in CP932 (朝): the import's notes are written so too.
    const QByteArray sjis = "26/12/12 07:00\t 140\t  90\t  70\t\x92\xA9\r\n";
    folder.Write(QStringLiteral("Datafile.txt"), sjis);
    folder.dialogs.openNames.push_back(folder.Path(QStringLiteral("in.csv")));
    folder.dialogs.dialogSteps.push_back([&](QDialog& dialog) {
        auto* rows = child<QTableWidget>(dialog, "tblReadings");
        ASSERT_NE(rows, nullptr);
        dialog.accept();
        ASSERT_EQ(rows->rowCount(), 1);
        EXPECT_EQ(rows->item(0, 5)->text(), QStringLiteral("夜"));
    });
    item("mnuImport")->trigger();
    EXPECT_TRUE(Diary().contains("26/12/12 21:15\t 126\t  80\t  64\t\x96\xE9\r\n")) << Diary().toStdString();
}

TEST_F(DataMenu, EscapeInThePreviewWritesNothing)
{
    folder.dialogs.openNames.push_back(folder.Path(QStringLiteral("in.csv")));
    folder.dialogs.dialogSteps.push_back([&](QDialog& dialog) {
        ASSERT_NO_FATAL_FAILURE(activate(dialog));
        press(Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    });
    item("mnuImport")->trigger();
    EXPECT_EQ(folder.dialogs.dialogsRun, 1);
    EXPECT_EQ(Diary(), kDiary);
    EXPECT_FALSE(QFileInfo::exists(BackupFolder(folder.AppDir())));
}

TEST_F(DataMenu, ALongFileShowsProgressAndEscapeThereWritesNothing)
{
    // About 9 MB of our own CSV: a file that size shows its progress bar
    // from the start.
    QByteArray big("date,time,systolic,diastolic,pulse,note\r\n");
    const DateTime start = At(2000, 1, 1, 7);
    for (int i = 0; i < 300000; ++i) {
        const DateTime t = AddMinutes(start, 37.0 * i);
        big += QStringLiteral("%1-%2-%3,%4:%5,%6,%7,%8,\r\n")
                   .arg(t.year())
                   .arg(t.month(), 2, 10, QLatin1Char('0'))
                   .arg(t.day(), 2, 10, QLatin1Char('0'))
                   .arg(t.hour(), 2, 10, QLatin1Char('0'))
                   .arg(t.minute(), 2, 10, QLatin1Char('0'))
                   .arg(120 + i % 30)
                   .arg(80 + i % 10)
                   .arg(60 + i % 20)
                   .toLatin1();
    }
    folder.Write(QStringLiteral("big.csv"), big);
    folder.dialogs.openNames.push_back(folder.Path(QStringLiteral("big.csv")));

    // Escape on the progress bar as soon as it shows: the bar lets events
    // through as it moves, and a timer of no interval runs at each pass.
    bool seen = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* progress = w->findChild<QProgressDialog*>(QStringLiteral("dlgImportProgress"));
        if (!seen && progress && progress->isVisible()) {
            seen = true;
            QTest::keyClick(progress, Qt::Key_Escape);
        }
    });
    watch.start();
    item("mnuImport")->trigger();
    watch.stop();
    ASSERT_TRUE(seen) << "the progress never showed";
    EXPECT_EQ(folder.dialogs.dialogsRun, 0) << "no preview after a cancel";
    EXPECT_TRUE(folder.dialogs.told.isEmpty());
    EXPECT_EQ(Diary(), kDiary);
    EXPECT_FALSE(QFileInfo::exists(BackupFolder(folder.AppDir())));
}

TEST_F(DataMenu, AFileWithNothingToReadIsToldAndNothingIsWritten)
{
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\x00\x01\x02\xFF\xFE\x00 binary", 13)}) {
        folder.Write(QStringLiteral("bad.csv"), bytes);
        folder.dialogs.openNames.push_back(folder.Path(QStringLiteral("bad.csv")));
        folder.dialogs.told.clear();
        item("mnuImport")->trigger();
        ASSERT_EQ(folder.dialogs.told.size(), 1) << "a message, not a preview of nothing";
        EXPECT_TRUE(folder.dialogs.told[0].contains(QStringLiteral("bad.csv"))) << folder.dialogs.told[0].toStdString();
    }
    EXPECT_EQ(folder.dialogs.dialogsRun, 0);
    EXPECT_EQ(Diary(), kDiary);
}

TEST_F(DataMenu, TheDaysFirstSaveIsCopiedFirstAndOnlyOnce)
{
    SaveTypedReading();
    ASSERT_EQ(Diary(), kDiary + kTyped + "\r\n");
    auto copies = ListBackups(folder.AppDir());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].kind, BackupKind::Daily);
    EXPECT_EQ(copies[0].madeAt, At(2026, 12, 13, 9, 30));
    EXPECT_EQ(*ReadBackup(folder.AppDir(), copies[0].fileName), kDiary) << "the diary before the save";

    folder.clock.now = At(2026, 12, 13, 9, 45);
    SaveTypedReading();
    EXPECT_EQ(ListBackups(folder.AppDir()).size(), 1u);
    folder.clock.now = At(2026, 12, 14, 7, 0);
    SaveTypedReading();
    copies = ListBackups(folder.AppDir());
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].madeAt, At(2026, 12, 14, 7, 0));
}

TEST_F(DataMenu, ADailyCopyThatCannotBeMadeIsToldOnceAndTheReadingSaved)
{
    // A file where the folder would be: no copy can go there, root or not.
    folder.Write(QStringLiteral("backup"), "not a folder");
    ASSERT_FALSE(MakeBackup(folder.AppDir(), BackupKind::Daily, At(2026, 12, 13, 9, 0)));
    SaveTypedReading();
    EXPECT_EQ(Diary(), kDiary + kTyped + "\r\n");
    ASSERT_EQ(folder.dialogs.told.size(), 1);
    EXPECT_TRUE(folder.dialogs.told[0].startsWith(QStringLiteral("保存しましたが、その前に日記のバックアップを")))
        << folder.dialogs.told[0].toStdString();
    folder.clock.now = At(2026, 12, 14, 7, 0);
    SaveTypedReading();
    EXPECT_EQ(folder.dialogs.told.size(), 1) << "once a session";
    EXPECT_EQ(folder.Read(QStringLiteral("backup")), "not a folder");
}

TEST_F(DataMenu, ACopyPutBackAfterAQuestionAndWhatItDroppedIsNotOfferedBack)
{
    // The day's first save copies the diary as it was; the reading typed then
    // is one this window remembers as saved.
    SaveTypedReading();
    ASSERT_EQ(Diary(), kDiary + kTyped + "\r\n");
    folder.dialogs.asked.clear();

    folder.clock.now = At(2026, 12, 13, 10, 0);
    folder.dialogs.choices.push_back(0);
    folder.dialogs.answers.push_back(true);
    item("mnuRestore")->trigger();
    ASSERT_EQ(folder.dialogs.choiceItems.size(), 1u);
    const QStringList listed = folder.dialogs.choiceItems[0];
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed[0].startsWith(QStringLiteral("2026/12/13 09:30:00　2 件"))) << listed[0].toStdString();
    ASSERT_EQ(folder.dialogs.askedDefaultNo.size(), 1) << "asked, with No as the default";
    EXPECT_EQ(Diary(), kDiary);
    // The diary as it stood before is a copy of its own now.
    bool restoreCopy = false;
    for (const BackupCopy& copy : ListBackups(folder.AppDir()))
        if (copy.kind == BackupKind::Restore)
            restoreCopy = *ReadBackup(folder.AppDir(), copy.fileName) == kDiary + kTyped + "\r\n";
    EXPECT_TRUE(restoreCopy);

    // Another program changes the diary: the window looks for readings it
    // saved that are gone, and the one the restore took out is not one.
    auto* watch = w->findChild<FileWatch*>(QStringLiteral("diaryWatch"));
    ASSERT_NE(watch, nullptr);
    QSignalSpy changed(watch, &FileWatch::changed);
    const QString path = folder.Path(QStringLiteral("Datafile.txt"));
    folder.Write(QStringLiteral("Datafile.new"), kDiary + "26/12/13 09:50\t 131\t  85\t  69\t\r\n");
    ASSERT_EQ(std::rename(QFile::encodeName(folder.Path(QStringLiteral("Datafile.new"))).constData(),
                          QFile::encodeName(path).constData()),
              0);
    ASSERT_TRUE(changed.wait(10000));
    QApplication::processEvents();
    for (const QString& question : folder.dialogs.asked)
        EXPECT_FALSE(question.contains(QStringLiteral("消えました"))) << question.toStdString();
    EXPECT_EQ(Diary(), kDiary + "26/12/13 09:50\t 131\t  85\t  69\t\r\n");
}

TEST_F(DataMenu, RestoreDeclinedOrWithoutCopiesChangesNothing)
{
    item("mnuRestore")->trigger();
    ASSERT_EQ(folder.dialogs.told.size(), 1);
    EXPECT_TRUE(folder.dialogs.told[0].startsWith(QStringLiteral("バックアップはまだありません。")));

    ASSERT_TRUE(MakeBackup(folder.AppDir(), BackupKind::Daily, At(2026, 12, 1, 8)));
    folder.Write(QStringLiteral("Datafile.txt"), kDiary + kTyped + "\r\n");
    folder.dialogs.choices.push_back(0);
    folder.dialogs.answers.push_back(false);
    item("mnuRestore")->trigger();
    EXPECT_EQ(Diary(), kDiary + kTyped + "\r\n");
    EXPECT_EQ(ListBackups(folder.AppDir()).size(), 1u) << "no copy made for a restore not made";
}

TEST_F(DataMenu, UndoTakesOutTheImportAndKeepsWhatWasSavedSince)
{
    folder.dialogs.openNames.push_back(folder.Path(QStringLiteral("in.csv")));
    folder.dialogs.dialogSteps.push_back([](QDialog& dialog) { dialog.accept(); });
    item("mnuImport")->trigger();
    ASSERT_TRUE(Diary().contains(kImportedLine));
    SaveTypedReading();
    ASSERT_TRUE(Diary().contains(kTyped));

    auto* menu = child<QMenu>(*w, "mnuData");
    emit menu->aboutToShow();
    EXPECT_TRUE(item("mnuUndoImport")->isEnabled());
    folder.dialogs.answers.push_back(true);
    item("mnuUndoImport")->trigger();
    EXPECT_EQ(Diary(), kDiary + kTyped + "\r\n");
    EXPECT_FALSE(ReadImportRecord(folder.AppDir()));
    emit menu->aboutToShow();
    EXPECT_FALSE(item("mnuUndoImport")->isEnabled());
    EXPECT_TRUE(folder.dialogs.told.isEmpty()) << folder.dialogs.told.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DataMenu, ExportsThePeriodChosenAsCsvOrFhir)
{
    const QString csv = folder.Path(QStringLiteral("out.csv"));
    folder.dialogs.choices.push_back(3); // 全期間
    folder.dialogs.saveNames.push_back(csv);
    item("mnuExport")->trigger();
    ASSERT_EQ(folder.dialogs.choiceItems.size(), 1u);
    EXPECT_EQ(folder.dialogs.choiceItems[0].join(QLatin1Char('|')).toStdString(),
              "直近4週間|直近12週間|長期グラフの期間|全期間");
    EXPECT_EQ(folder.dialogs.choiceCurrents[0], 3) << "the whole diary unless another is chosen";
    EXPECT_TRUE(folder.dialogs.proposedPaths[0].endsWith(QStringLiteral("血圧記録_20261213.csv")));
    EXPECT_EQ(folder.Read(QStringLiteral("out.csv")),
              "\xEF\xBB\xBF" "date,time,systolic,diastolic,pulse,note\r\n"
              "2026-12-12,07:00,140,90,70,\r\n2026-12-13,07:00,138,88,71,\r\n");

    // The last four weeks as FHIR; an existing file only after a question.
    const QString json = folder.Path(QStringLiteral("out.json"));
    folder.Write(QStringLiteral("out.json"), "old");
    folder.dialogs.choices.push_back(0);
    folder.dialogs.saveNames.push_back(json);
    folder.dialogs.answers.push_back(true);
    item("mnuExport")->trigger();
    const QByteArray fhir = folder.Read(QStringLiteral("out.json"));
    EXPECT_TRUE(fhir.contains("\"Bundle\"")) << fhir.left(200).toStdString();
    EXPECT_EQ(fhir.count("85354-9"), 2);

    // The diary itself is never the export.
    folder.dialogs.choices.push_back(3);
    folder.dialogs.saveNames.push_back(folder.Path(QStringLiteral("Datafile.txt")));
    item("mnuExport")->trigger();
    EXPECT_EQ(Diary(), kDiary);
    EXPECT_TRUE(folder.dialogs.told.back().contains(QStringLiteral("置き換えることはできません")));
}

} // namespace
} // namespace sanvelo
