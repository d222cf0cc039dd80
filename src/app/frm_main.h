#pragma once

// The main window: the two graphs, the entry panel and the status strip. It
// wires the controls to the graph modules and the settings, and delegates the
// work to them.

#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "settings/mod_init.h"

class QAction;
class QCheckBox;
class QInputMethodEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QScrollBar;
class QTimer;
class QWidget;

namespace sanvelo {

class Announcer;
class CanvasWidget;
class Clock;
class Dialogs;
class DiaryLoader;
struct DiarySnapshot;
class DocumentOpener;
class FileWatch;
class FocusRing;
class HelpViewer;
class QWidgetPlacement;
class ReplacedDiaries;
class SaveResult;
class Screen;
class modLongGraph;
class modShortGraph;
struct ReportRequest;

// What the window needs from outside: where it lives and the faces of the
// platform. Tests point AppDir at a temporary folder and replace the clock and
// the dialogs.
struct MainContext {
    QString AppDir;             // the program's directory, ending in one "/"
    const Clock* clock = nullptr;
    const Screen* screen = nullptr;
    Dialogs* dialogs = nullptr; // nullptr: real message boxes owned by the window
};

class frmMain : public QMainWindow {
public:
    // The entry fields, in the order the panel shows them (txtAfter0 to 4).
    static constexpr std::size_t kDateField = 0;
    static constexpr std::size_t kTimeField = 1;
    static constexpr std::size_t kHighField = 2;
    static constexpr std::size_t kLowField = 3;
    static constexpr std::size_t kPulseField = 4;

    explicit frmMain(const MainContext& context);
    ~frmMain() override;

    // The seven-day mean of the status strip, from the last long-term load.
    void Calc7daysMean();
    void SaveReading();
    void BuildMenus();

    // Read-only views for tests and for the modules.
    bool Dirty() const { return m_dirty; }
    bool Loaded() const { return m_loaded; }
    int PixelSize() const { return m_pixelSize; }
    const QString& AppDir() const { return m_appDir; }
    const QString& SettingsPath() const { return m_settingsPath; }
    modInit& Settings() { return *m_init; }
    modLongGraph& LongGraph() { return *m_long; }
    modShortGraph& ShortGraph() { return *m_short; }
    // The diary as the last loads left it.
    const DiarySnapshot& Snapshot() const;

    // Twips of the window's client area (below the menu bar).
    double ClientWidthTwips() const;
    double ClientHeightTwips() const;
    // Moves a child control to a place given in twips.
    void MoveTwips(QWidget* w, double left, double top, double width, double height) const;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The layout's measures in twips, which the layout and the least size
    // both work from.
    static constexpr double kStatusStripHeight = 330;
    static constexpr double kPanelWidth = 1515;
    static constexpr double kPanelHeight = 2955;

    void createControls();
    void createMenus();
    void startUp();
    void layOut();
    void placeStatusStrip();
    void RedrawLong();
    void RedrawShort();
    void ShowLastReading();
    void moveFocusOn(QWidget* from);

    // The entry before a save (frm_main_entry.cpp): false when the user
    // chose to correct a field rather than save it as it stands.
    bool confirmTypedFields();
    // The date and time as the program fills them in, which do not count as
    // typing; the texts so filled, or last saved with, and when.
    void fillDateTime(const DateTime& now);
    void keepDateTimeAsFilled(const DateTime& at);
    // Fills the date and time again when they still hold what the program
    // put there and that is a day or ten minutes old.
    void refreshStaleDateTime();

    // Sizes that always fit (frm_main_sizes.cpp).
    void fitFieldsToTheirLongestText();
    QSize leastClientSize() const;
    void placeWindow();

    // For screen readers and keyboard users: names, the graphs described,
    // the focus shown, the menu bar on F10 (frm_main_access.cpp).
    void makeAccessible();
    void describeLongGraph();
    void describeShortGraph();
    // Writes a status label and tells screen readers, which hear the label
    // as the text it shows.
    static void showReadout(QLabel* label, const QString& text);
    // Says `text` to a screen reader where the focus is, without moving it:
    // the outcome of a command that ends without a dialog.
    void announce(const QString& text);
    // Marks the current start day and span in their menus when no stored
    // choice is, and tells a screen reader each item with its unit.
    void describeChoiceMenus();

    // The graphs from the keyboard (frm_main_graph_keys.cpp): a cursor over
    // the readings drawn, moved by `key`; taken away with the readout.
    void graphCursorKey(CanvasWidget* graph, int key);
    void clearGraphCursor(CanvasWidget* graph);

    // Redraws both graphs when the diary changes on disk
    // (frm_main_diary_watch.cpp).
    void watchDiary();
    void diaryChangedOnDisk();

    // Writing the diary beside other programs (frm_main_saving.cpp): the
    // editor opened by 編集, another copy holding the lock, readings another
    // program dropped, bytes appended to a replaced diary.
    void startSaving();
    void mergeAppended();
    // True when the editor runs: the save waits for it, the values stay.
    bool deferSaveWhileEditing();
    void editWithEditor(const std::function<void()>& openAndWait);
    // Saves the line, waiting for the lock off the event loop.
    SaveResult saveLine(const std::string& line);
    void setWaitingForSave(bool waiting);
    // Keys while a save waits: Esc gives up, Enter does nothing. True when taken.
    bool keyWhileSaving(QKeyEvent* event);
    // Tells what went wrong, or remembers the saved line; true when saved.
    bool afterSave(const SaveResult& result, const std::string& line);
    QString savedStatus(const SaveResult& result) const;
    void offerBackDroppedReadings();
    // The close while a save waits; true when it has handled the event.
    bool closeWhileSaving(QCloseEvent* event);
    void closeWhenSaveEnds();
    // The settings written at close, written before the window goes.
    void waitForSettingsWrites();
    // Turns the event loop until `done` (asked every 20 ms) or `longest` has
    // passed; false when it had not come by then.
    bool waitOffEventLoop(const std::function<bool()>& done, std::chrono::milliseconds longest);

    // Handlers.
    void OptClick(int index);
    void chkPalseClick();
    void mnuStartSubClick(int index);
    void mnuShortSubClick(int index);
    void mnuEditClick();
    void mnuHelpClick();
    void txtAfterChange(int index);
    bool txtAfterKeyPress(int index, QKeyEvent* event);
    bool txtAfterInputMethod(int index, QInputMethodEvent* event);
    void VScroll1Change();

    // The printed report (frm_main_print.cpp).
    void createPrintMenu();
    ReportRequest reportRequest();
    void mnuPrintOutClick();
    void mnuSavePdfClick();
    void mnuReportNameClick();
    // True for a period of a year or less, or when the user goes on with a
    // longer one.
    bool confirmLongReport(const ReportRequest& request);
    // Tells the user and is true when path is the diary or the settings file.
    bool refuseOwnFileAsReport(const QString& path);

    // The menu "データ": import, export, backups (frm_main_data.cpp,
    // frm_main_import.cpp, frm_main_export.cpp).
    void createDataMenu();
    void mnuImportClick();
    void mnuExportClick();
    void mnuRestoreClick();
    void mnuUndoImportClick();
    // The copy of the diary made at the first save of each day, before it.
    // A copy that could not be made is told once the save has gone through
    // (tellBackupFailure): a save that fails too has its own message.
    void backUpBeforeFirstSaveOfDay();
    void tellBackupFailure();
    // After the diary was rewritten here other than by a save of a reading:
    // the lines this window saved that are gone now are not offered back.
    void forgetSavedLinesGone();
    // Both graphs and the start days from the diary after such a rewrite.
    void redrawAfterRewrite();
    // True, after telling the user, while the editor opened by 編集 holds
    // the diary or a save waits for another copy: the diary is not written
    // meanwhile.
    bool refuseDiaryWriteNow();

    // The controls, named as the program names them. Tests and assistive
    // tools find them by these names as object names.
    CanvasWidget* picLongGraph = nullptr;
    CanvasWidget* picShortGraph = nullptr;
    QWidget* Picture1 = nullptr;
    QLabel* lblstatus = nullptr;
    QLabel* lblMean = nullptr;
    QLabel* lblTextTip = nullptr;
    QLabel* lblSys = nullptr;
    QWidget* Frame1 = nullptr;
    std::array<QLineEdit*, 5> txtAfter{};
    QScrollBar* VScroll1 = nullptr;
    std::array<QRadioButton*, 3> Opt{};
    QCheckBox* chkPalse = nullptr;
    QMenu* mnuStart = nullptr;
    QMenu* mnuShort = nullptr;
    std::vector<QAction*> mnuStartSub;
    std::vector<QAction*> mnuShortSub;
    QAction* mnuEdit = nullptr;
    QAction* mnuHelp = nullptr;
    QAction* mnuQuit = nullptr;
    QMenu* mnuPrint = nullptr;
    QAction* mnuPrintOut = nullptr;
    QAction* mnuSavePdf = nullptr;
    std::array<QAction*, 3> mnuPeriod{};
    QAction* mnuReportName = nullptr;
    QMenu* mnuData = nullptr;
    QAction* mnuImport = nullptr;
    QAction* mnuExport = nullptr;
    QAction* mnuRestore = nullptr;
    QAction* mnuUndoImport = nullptr;
    // A daily copy that could not be made, not yet told; told once a session.
    bool m_backupFailed = false;
    bool m_backupFailureTold = false;

    QString m_appDir;
    QString m_settingsPath;
    const Clock* m_clock;
    const Screen* m_screen;
    Dialogs* m_dialogs;
    std::unique_ptr<Dialogs> m_ownDialogs;
    std::unique_ptr<DocumentOpener> m_opener;
    std::unique_ptr<modInit> m_init;
    std::unique_ptr<QWidgetPlacement> m_placement;
    std::unique_ptr<DiaryLoader> m_diary;
    std::unique_ptr<modLongGraph> m_long;
    std::unique_ptr<modShortGraph> m_short;
    HelpViewer* m_help = nullptr;
    // The window's design place and size (client area and menu bar, pixels)
    // and the least client area at which everything in it shows.
    QRect m_designGeometry;
    QSize m_leastClient;
    FocusRing* m_focusRing = nullptr;
    Announcer* m_announcer = nullptr;
    // The keyboard's cursor on each graph: an index into the readings drawn
    // in time order, or -1.
    int m_longCursor = -1;
    int m_shortCursor = -1;
    FileWatch* m_diaryWatch = nullptr;

    // The option button whose selection has just run its click effect; the
    // `clicked` of the same click then has nothing more to do.
    int m_optJustSelected = -1;

    QString m_filledDate;
    QString m_filledTime;
    DateTime m_filledAt;

    std::unique_ptr<ReplacedDiaries> m_replaced;
    QTimer* m_mergeTimer = nullptr;
    int m_editorsOpen = 0;
    bool m_saveAfterEditor = false;
    bool m_saving = false;
    std::atomic<bool> m_cancelSave{false};
    // The lines this window saved in this session, until a change drops them.
    std::vector<std::string> m_savedLines;

    bool m_dirty = false;
    bool m_loaded = false;
    int m_pixelSize = 15;
};

} // namespace sanvelo
