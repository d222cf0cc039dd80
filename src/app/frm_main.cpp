// The main window's life: start-up, the layout on every resize, closing, and
// the handlers that delegate to the graph modules and the settings.

#include "app/frm_main.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <algorithm>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <cmath>

#include "app/help_viewer.h"
#include "common/calendar.h"
#include "common/numbers.h"
#include "readings/insert_reading.h"
#include "graphs/mod_long_graph.h"
#include "graphs/mod_short_graph.h"
#include "graphs/start_day_menu.h"
#include "graphs/status_readouts.h"
#include "platform/canvas_widget.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/fonts.h"
#include "platform/keyboard_menu_bar.h"
#include "platform/placement_widget.h"
#include "platform/screen.h"
#include "platform/shell_open.h"
#include "readings/data_file.h"
#include "readings/diary_snapshot.h"
#include "readings/entry_check.h"
#include "readings/new_line.h"
#include "readings/outside_writes.h"
#include "shell/mod_p_wait.h"

namespace sanvelo {

namespace {


std::string toBytes(const QString& s) { return s.toStdString(); }
QString fromBytes(const std::string& s) { return QString::fromStdString(s); }

// 16-bit product as the layout computes it; a screen of absurd twips per pixel
// could overflow it, so it is computed wide and clamped rather than wrapped.
double product16(int a, int b)
{
    long long p = static_cast<long long>(a) * b;
    return static_cast<double>(std::clamp<long long>(p, -32768, 32767));
}

} // namespace

frmMain::frmMain(const MainContext& context)
    : m_clock(context.clock), m_screen(context.screen), m_dialogs(context.dialogs)
{
    RegisterFontSubstitutions();
    setWindowTitle(QStringLiteral("Sanvelo２"));
    setWindowIcon(QIcon(QStringLiteral(":/sanvelo.png")));
    if (!m_dialogs) {
        m_ownDialogs = std::make_unique<MessageBoxDialogs>(this);
        m_dialogs = m_ownDialogs.get();
    }
    m_opener = std::make_unique<GioDocumentOpener>();

    // The program's directory, ending in exactly one separator, and the
    // settings file beside the program.
    m_appDir = context.AppDir;
    while (m_appDir.endsWith(QLatin1Char('/')))
        m_appDir.chop(1);
    m_appDir += QLatin1Char('/');
    m_settingsPath = m_appDir + QStringLiteral("Sanvelo.ini");

    m_init = std::make_unique<modInit>(m_settingsPath, *m_screen);
    m_diary = std::make_unique<DiaryLoader>(DataFilePath(m_appDir));
    m_long = std::make_unique<modLongGraph>(*m_clock, *m_screen);
    m_short = std::make_unique<modShortGraph>(*m_clock, *m_screen);

    setMenuBar(new KeyboardMenuBar(this));
    createMenus();
    createControls();
    // The design place and size: the client area at 1275, 2430 twips, 10695 x
    // 6900 below the menu bar. A stored placement that leaves a part out keeps
    // the design value of that part.
    MoveTwips(this, 1275, 2430, 10695, 6900 + menuBar()->sizeHint().height() * m_screen->TwipsPerPixelY());
    m_designGeometry = geometry();
    m_placement = std::make_unique<QWidgetPlacement>(*this, *m_screen);
    fitFieldsToTheirLongestText();
    m_leastClient = leastClientSize();

    startUp();
    watchDiary();
    startSaving();
}

frmMain::~frmMain()
{
    // The graphs lose their focus while the window's children are deleted,
    // after this object's own part is gone: they must not call back into it.
    for (CanvasWidget* graph : {picLongGraph, picShortGraph})
        if (graph)
            disconnect(graph, nullptr, this, nullptr);
}

const DiarySnapshot& frmMain::Snapshot() const { return m_diary->Snapshot(); }

void frmMain::startUp()
{
    // The stored placement, or centred at the design size, fitted to the
    // screens; once more when the window manager has framed the window, so the
    // stored outer size and the centring count the frame.
    placeWindow();
    m_placement->WhenFramed([this] { placeWindow(); });

    // The panel takes the system's button-face colour.
    {
        QPalette p = Frame1->palette();
        p.setColor(QPalette::Window, palette().color(QPalette::Button));
        Frame1->setPalette(p);
    }

    // Twips per pixel, the unit of every small offset.
    m_pixelSize = ToInt16(m_screen->TwipsPerPixelY()).value_or(15);

    // The short-term span; a hand-edited value outside 1..7 becomes 3.
    m_short->SetShortSpan(modShortGraph::ValidSpan(m_init->ReadWorkNumber("Span", 3)));

    // The pulse box; its handler does nothing before Loaded.
    chkPalse->setChecked(m_init->ReadWorkNumber("Palse", 1) != 0);

    // The stored mode; selecting it stores it and draws the long-term graph.
    // A hand-edited mode outside 0..2 selects mode 0.
    auto mode = ToInt16(m_init->ReadWorkNumber("Long", 0));
    int m = mode && *mode >= 0 && *mode <= 2 ? *mode : 0;
    Opt[static_cast<std::size_t>(m)]->setChecked(true);

    // The diary, loaded before the menus, which list the months back to its
    // first reading.
    m_diary->LoadLong();
    BuildMenus();

    // The date and time of the start; these writes set Dirty, which the
    // end of start-up clears: nothing the user typed is at stake yet.
    fillDateTime(m_clock->Now());

    m_loaded = true;
    m_dirty = false;
    txtAfter[kHighField]->setFocus();
}

double frmMain::ClientWidthTwips() const { return centralWidget()->width() * m_screen->TwipsPerPixelX(); }
double frmMain::ClientHeightTwips() const { return centralWidget()->height() * m_screen->TwipsPerPixelY(); }

void frmMain::MoveTwips(QWidget* w, double left, double top, double width, double height) const
{
    const double tx = m_screen->TwipsPerPixelX();
    const double ty = m_screen->TwipsPerPixelY();
    // A client area smaller than the layout needs gives negative sizes; the
    // control is then shown empty instead.
    w->setGeometry(static_cast<int>(std::lround(left / tx)), static_cast<int>(std::lround(top / ty)),
                   std::max(0, static_cast<int>(std::lround(width / tx))),
                   std::max(0, static_cast<int>(std::lround(height / ty))));
}

void frmMain::placeStatusStrip()
{
    const QWidget* client = centralWidget();
    const int h = static_cast<int>(std::lround(kStatusStripHeight / m_screen->TwipsPerPixelY()));
    Picture1->setGeometry(0, client->height() - h, client->width(), h);
}

void frmMain::layOut()
{
    placeStatusStrip();

    // The height of each graph, as a 16-bit integer.
    const auto h16 = ToInt16((ClientHeightTwips() - kStatusStripHeight) / 2);
    const double H = h16 ? *h16 : (ClientHeightTwips() > 0 ? 32767 : -32768);

    // Minimized: nothing is moved or redrawn. A maximized window is laid out
    // like a normal one of its size, so the graphs and the panel fill it.
    if (windowState() & Qt::WindowMinimized)
        return;

    // The long-term graph across the top half, the short-term graph below it
    // and the panel beside that, a few pixels in from the edge.
    const double W = ClientWidthTwips();
    MoveTwips(picLongGraph, 0, 0, W, H);
    MoveTwips(picShortGraph, 0, H, W - kPanelWidth - product16(12, m_pixelSize), H);
    MoveTwips(Frame1, W - kPanelWidth - product16(8, m_pixelSize),
              std::clamp(H + product16(6, m_pixelSize), -32768.0, 32767.0), kPanelWidth, kPanelHeight);

    // Before start-up has finished there is nothing to draw yet.
    if (m_loaded) {
        RedrawLong();
        RedrawShort();
    }
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        layOut();
        return false;
    }
    for (int i = 0; i < 5; ++i) {
        if (watched != txtAfter[static_cast<std::size_t>(i)])
            continue;
        if (event->type() == QEvent::KeyPress)
            return txtAfterKeyPress(i, static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::InputMethod)
            return txtAfterInputMethod(i, static_cast<QInputMethodEvent*>(event));
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A window left open overnight: the morning's reading gets the morning's
    // date, not yesterday's.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refreshStaleDateTime();
    if (event->type() != QEvent::WindowStateChange)
        return;
    // The layout runs after every change of state too: coming back from
    // minimized brings no resize, and a window manager may send the restored
    // size of a maximized window before it reports the state as normal.
    layOut();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    if (closeWhileSaving(event))
        return;
    bool cancel = false;
    if (m_dirty && !m_dialogs->AskYesNo(QStringLiteral("入力に変更があります。このまま終了しますか？")))
        cancel = true;

    // In every case, also after No: the placement and the mode are stored.
    m_init->SavePlacement(*m_placement, "Main");
    for (int i = 0; i <= 2; ++i)
        if (Opt[static_cast<std::size_t>(i)]->isChecked())
            m_init->SaveWork("Long", std::to_string(i));
    waitForSettingsWrites();

    if (cancel)
        event->ignore();
    else
        event->accept();
}

void frmMain::RedrawLong()
{
    modLongGraph::Host host;
    for (int i = 0; i <= 2; ++i)
        if (Opt[static_cast<std::size_t>(i)]->isChecked())
            host.mode = i;
    host.startDay = m_init->ReadWork("StartDay");
    host.readouts = [this] {
        Calc7daysMean();
        ShowLastReading();
    };
    m_diary->LoadLong();
    m_long->RedrawLong(*picLongGraph, m_diary->Snapshot(), host);
    picLongGraph->update();
    describeLongGraph();
}

void frmMain::RedrawShort()
{
    // The range is the last long-term load's: a redraw of this graph alone
    // does not reload the long-term list.
    m_diary->LoadShort();
    m_short->RedrawShort(*picShortGraph, m_diary->Snapshot(), chkPalse->isChecked());
    picShortGraph->update();
    describeShortGraph();
}

void frmMain::Calc7daysMean()
{
    const DiarySnapshot& diary = m_diary->Snapshot();
    if (auto text = MeanText(diary.LongReadings, static_cast<int>(diary.LongReadings.size()), m_clock->Today(),
                             diary.LongInTimeOrder))
        showReadout(lblMean, fromBytes(*text));
}

void frmMain::ShowLastReading()
{
    const std::vector<Reading>& list = m_diary->Snapshot().LongReadings;
    if (!list.empty())
        showReadout(lblSys, fromBytes(LastReadingText(list.back())));
}

void frmMain::BuildMenus()
{
    const std::string startDay = m_init->ReadWork("StartDay");
    const std::string span = m_init->ReadWork("Span");

    const DateTime today = m_clock->Today();
    const std::vector<Reading>& list = m_diary->Snapshot().LongReadings;
    const DateTime* first = !list.empty() ? &list[0].TakenAt : nullptr;
    const std::vector<DateTime> months = StartDayMonths(first, today);
    for (std::size_t i = 0; i < months.size(); ++i) {
        // The menu's items grow with the diary and are never taken away.
        if (i == mnuStartSub.size()) {
            QAction* item = mnuStart->addAction(QString());
            item->setCheckable(true);
            item->setObjectName(QStringLiteral("mnuStartSub%1").arg(i));
            connect(item, &QAction::triggered, this, [this, i] { mnuStartSubClick(static_cast<int>(i)); });
            mnuStartSub.push_back(item);
        }
        QAction* item = mnuStartSub[i];
        const std::string caption = FormatDateTime(months[i], DatePattern::YyMmDd);
        item->setVisible(true);
        item->setText(fromBytes(caption));
        item->setChecked(caption == startDay);
    }

    for (int j = 0; j < 7; ++j) {
        if (static_cast<std::size_t>(j) == mnuShortSub.size()) {
            QAction* item = mnuShort->addAction(QString());
            item->setCheckable(true);
            item->setObjectName(QStringLiteral("mnuShortSub%1").arg(j));
            connect(item, &QAction::triggered, this, [this, j] { mnuShortSubClick(j); });
            mnuShortSub.push_back(item);
        }
        QAction* item = mnuShortSub[static_cast<std::size_t>(j)];
        const std::string caption = FormatWhole(j + 1);
        item->setVisible(true);
        item->setText(fromBytes(caption));
        item->setChecked(caption == span);
    }
}

void frmMain::OptClick(int index)
{
    m_init->SaveWork("Long", std::to_string(index));
    RedrawLong();
}

void frmMain::chkPalseClick()
{
    if (!m_loaded)
        return;
    m_init->SaveWork("Palse", chkPalse->isChecked() ? "1" : "0");
    RedrawShort();
}

void frmMain::mnuStartSubClick(int index)
{
    for (QAction* item : mnuStartSub)
        item->setChecked(false);
    QAction* chosen = mnuStartSub[static_cast<std::size_t>(index)];
    chosen->setChecked(true);
    m_init->SaveWork("StartDay", toBytes(chosen->text()));
    RedrawLong();
}

void frmMain::mnuShortSubClick(int index)
{
    for (QAction* item : mnuShortSub)
        item->setChecked(false);
    QAction* chosen = mnuShortSub[static_cast<std::size_t>(index)];
    chosen->setChecked(true);
    m_short->SetShortSpan(modShortGraph::ValidSpan(LeadingNumber(toBytes(chosen->text()))));
    m_init->SaveWork("Span", std::to_string(m_short->ShortSpan()));
    RedrawShort();
}

void frmMain::mnuEditClick()
{
    editWithEditor([this] { modPWait::ShellWait(DataFilePath(m_appDir), *m_opener, *m_dialogs); });
    RedrawLong();
    RedrawShort();
}

void frmMain::mnuHelpClick()
{
    if (!m_help)
        m_help = new HelpViewer(this);
    // The page installed in the program folder, the same folder that holds
    // the diary.
    m_help->ShowFile(m_appDir + HelpViewer::FileName);
}

void frmMain::txtAfterChange(int) { m_dirty = true; }

void frmMain::moveFocusOn(QWidget* from)
{
    // The same as the user pressing Tab in the field, handled after the
    // current key event has finished. Sent to the field itself, not to the
    // application's focus widget: keys typed at once after the start can
    // arrive before the window is active, when there is none.
    QCoreApplication::postEvent(from, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

bool frmMain::txtAfterKeyPress(int index, QKeyEvent* event)
{
    QWidget* field = txtAfter[static_cast<std::size_t>(index)];
    if (keyWhileSaving(event))
        return true;
    if (event->key() == Qt::Key_Down) {
        moveFocusOn(field);
        return false;
    }
    // A new reading begins with the first key into an empty high field.
    if (index == kHighField && txtAfter[static_cast<std::size_t>(index)]->text().isEmpty() && !event->text().isEmpty() &&
        event->text().at(0).isPrint())
        refreshStaleDateTime();
    // "+" typed with an input method switched on arrives full width.
    if (event->text() == QStringLiteral("+") || event->text() == QStringLiteral("＋")) {
        moveFocusOn(field);
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (index == kPulseField)
            SaveReading();
        else
            moveFocusOn(field);
        return true;
    }
    return false;
}

bool frmMain::txtAfterInputMethod(int index, QInputMethodEvent* event)
{
    QLineEdit* field = txtAfter[static_cast<std::size_t>(index)];
    const QString commit = event->commitString();
    if (index == kHighField && field->text().isEmpty() && (!commit.isEmpty() || !event->preeditString().isEmpty()))
        refreshStaleDateTime();
    // An input method commits what it typed in one go; a "+" at its end moves
    // on as the key does, and is not typed.
    if (event->preeditString().isEmpty() && !event->replacementLength() &&
        (commit.endsWith(QLatin1Char('+')) || commit.endsWith(QStringLiteral("＋")))) {
        field->insert(commit.chopped(1));
        moveFocusOn(field);
        return true;
    }
    return false;
}

void frmMain::VScroll1Change()
{
    // The minute step: up is one minute later, down one minute earlier; only
    // the time of day is written, so midnight wraps and the date stays.
    const auto t = ParseDateTime(toBytes(FoldTypedWidth(txtAfter[kTimeField]->text())) + ":00");
    if (!t)
        return; // the spinner stays where it is until moved back
    const int v = VScroll1->value();
    const DateTime stepped = AddMinutes(*t, -v);
    txtAfter[kTimeField]->setText(fromBytes(FormatDateTime(stepped, DatePattern::HhMm)));
    VScroll1->setValue(0);
}

void frmMain::SaveReading()
{
    if (deferSaveWhileEditing())
        return;
    if (!confirmTypedFields())
        return;

    // What an input method typed full width is read as ASCII, and so written.
    auto typed = [this](std::size_t i) { return FoldTypedWidth(txtAfter[i]->text()); };
    const std::string line = BuildReadingLine(ToDiaryText(typed(kDateField)), ToDiaryText(typed(kTimeField)),
                                              toBytes(typed(kHighField)), toBytes(typed(kLowField)),
                                              toBytes(typed(kPulseField)));
    // A save that did not reach the disk whole changes nothing here: the typed
    // values, Dirty and the status stay, so the user can try again.
    const SaveResult saved = saveLine(line);
    if (!afterSave(saved, line))
        return;

    RedrawLong();
    RedrawShort();
    // The focus first: a screen reader names the field before it hears the
    // caret that clearing moves.
    txtAfter[kHighField]->setFocus();
    for (std::size_t i : {kHighField, kLowField, kPulseField})
        txtAfter[i]->clear();
    const QString status = savedStatus(saved);
    showReadout(lblstatus, status);
    announce(status);
    m_dirty = false;
    // The next reading of the same occasion gets the same date and time;
    // they are the program's again, to be filled anew once they are old.
    keepDateTimeAsFilled(m_clock->Now());
}

} // namespace sanvelo
