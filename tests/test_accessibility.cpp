// The window as a screen reader and a keyboard user meet it: the names and
// descriptions assistive tools read through Qt's accessibility interface, the
// focus shown on every control the Tab key reaches, the way to the menus, and
// the help page that tells all of it.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "app/help_viewer.h"
#include "graphs/graph_description.h"
#include "graphs/mod_short_graph.h"
#include "platform/canvas_widget.h"
#include "platform/focus_ring.h"
#include "support/files.h"
#include "support/program_folder.h"
#include "support/redraw_mark.h"
#include "support/window_controls.h"

using namespace sanvelo;
using sanvelo::test::ProgramFolder;
using sanvelo::test::ui;

namespace {

// The test clock stands at 26/12/13 09:30. Seven readings of the last week and
// one from August, so the mean and both graphs have something to say.
const QByteArray kDiary = "26/08/10 07:00\t 150\t  95\t  72\t\r\n"
                          "26/12/10 06:30\t 138\t  88\t  66\t\r\n"
                          "26/12/11 06:30\t 136\t  86\t  64\t\r\n"
                          "26/12/11 21:00\t 128\t  80\t  74\t\r\n"
                          "26/12/12 06:40\t 142\t  91\t  64\t\r\n"
                          "26/12/12 20:30\t 131\t  84\t  77\t\r\n"
                          "26/12/13 06:50\t 145\t  93\t  61\t\r\n";

QAccessibleInterface* accessible(QObject* o)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(o);
    EXPECT_NE(iface, nullptr) << o->objectName().toStdString();
    return iface;
}
QString nameOf(QObject* o) { return accessible(o)->text(QAccessible::Name); }
QString descriptionOf(QObject* o) { return accessible(o)->text(QAccessible::Description); }

void showAndWait(frmMain& w)
{
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QApplication::processEvents();
}

QWidget* focused() { return QApplication::focusWidget(); }

// A key as the keyboard gives it: to an open menu first, else to the focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* popup = QApplication::activePopupWidget();
    QTest::keyClick(popup ? popup : focused(), key, modifiers);
    QApplication::processEvents();
}

// The names a screen reader speaks along the Tab key's way from the high
// field, one lap of the window.
QStringList tabStops(frmMain& w, Qt::Key key)
{
    ui(w).txtAfter[frmMain::kHighField]->setFocus(Qt::TabFocusReason);
    QStringList names;
    for (int i = 0; i < 20; ++i) {
        names << nameOf(focused());
        press(key);
        if (focused() == ui(w).txtAfter[frmMain::kHighField])
            break;
    }
    return names;
}

} // namespace

// Every control a person can reach or read has a name, and a role that says
// what kind of thing it is.
TEST(ScreenReader, EveryControlHasANameAndARole)
{
    ProgramFolder folder;
    auto w = folder.Open();
    ASSERT_NO_FATAL_FAILURE(showAndWait(*w));
    const auto c = ui(*w);
    const struct {
        QObject* control;
        QAccessible::Role role;
        const char* name;
    } controls[] = {
        {c.txtAfter[0], QAccessible::EditableText, "日付"},
        {c.txtAfter[1], QAccessible::EditableText, "時刻"},
        {c.txtAfter[2], QAccessible::EditableText, "最高"},
        {c.txtAfter[3], QAccessible::EditableText, "最低"},
        {c.txtAfter[4], QAccessible::EditableText, "脈拍"},
        {c.VScroll1, QAccessible::ScrollBar, "分"},
        {c.Opt[0], QAccessible::RadioButton, "全データ"},
        {c.Opt[1], QAccessible::RadioButton, "合成"},
        {c.Opt[2], QAccessible::RadioButton, "早朝抽出"},
        {c.chkPalse, QAccessible::CheckBox, "心拍グラフ"},
        {c.lblstatus, QAccessible::StaticText, "状態"},
        {c.lblMean, QAccessible::StaticText, "7日間の平均"},
        {c.lblTextTip, QAccessible::StaticText, "マウス位置の記録"},
        {c.lblSys, QAccessible::StaticText, "前回の記録"},
        {c.picLongGraph, QAccessible::Chart, "長期グラフ"},
        {c.picShortGraph, QAccessible::Chart, "短期グラフ"},
    };
    for (const auto& e : controls) {
        SCOPED_TRACE(e.name);
        QAccessibleInterface* iface = accessible(e.control);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), e.role);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(e.name));
    }

    // A field is named by the caption beside it, which a screen reader also
    // finds as its label.
    for (QLineEdit* field : c.txtAfter) {
        SCOPED_TRACE(field->objectName().toStdString());
        EXPECT_TRUE(field->accessibleName().isEmpty());
        const auto labels = accessible(field)->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels[0].first->text(QAccessible::Name), nameOf(field));
        EXPECT_FALSE(labels[0].first->text(QAccessible::Name).contains(QLatin1Char('&')));
    }

    // Nothing the Tab key can reach is left without a name.
    for (QWidget* widget : w->findChildren<QWidget*>()) {
        if (widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled()) {
            EXPECT_FALSE(nameOf(widget).isEmpty()) << widget->objectName().toStdString();
        }
    }
}

// A status label is named by what it shows and reads out the text it shows
// now, as its description.
TEST(ScreenReader, TheStatusLabelsReadWhatTheyShow)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Datafile.txt"), kDiary);
    auto w = folder.Open();
    ASSERT_NO_FATAL_FAILURE(showAndWait(*w));
    const auto c = ui(*w);
    EXPECT_EQ(descriptionOf(c.lblMean), QStringLiteral("平均 137-87"));
    EXPECT_EQ(descriptionOf(c.lblSys), QStringLiteral("前回 12/13 06:50 145-93 61"));
    EXPECT_EQ(descriptionOf(c.lblstatus), QString());

    // The readout under the mouse, as the mouse moves over the short-term graph.
    const modShortGraph& g = w->ShortGraph();
    auto columnOf = [&](const DateTime& t) {
        return static_cast<int>(g.Geometry().XAt(g.ShortStart(), t) / 15.0f);
    };
    QTest::mouseMove(c.picShortGraph, QPoint(columnOf(*DateTime::fromParts(2026, 12, 12, 12, 0)), 50));
    EXPECT_EQ(descriptionOf(c.lblTextTip), QStringLiteral("12/12 20:30 131-84"));
    EXPECT_EQ(nameOf(c.lblTextTip), QStringLiteral("マウス位置の記録"));
    QTest::mouseMove(c.picShortGraph, QPoint(c.picShortGraph->width() - 2, 50));
    EXPECT_EQ(descriptionOf(c.lblTextTip), QString());

    // A saved reading: the status, the mean and the last reading.
    c.txtAfter[2]->setText(QStringLiteral("120"));
    c.txtAfter[3]->setText(QStringLiteral("80"));
    c.txtAfter[4]->setText(QStringLiteral("65"));
    c.txtAfter[4]->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(descriptionOf(c.lblstatus), QStringLiteral("OK"));
    EXPECT_EQ(descriptionOf(c.lblSys), QStringLiteral("前回 12/13 09:30 120-80 65"));
    EXPECT_EQ(descriptionOf(c.lblMean), c.lblMean->text());
    EXPECT_EQ(nameOf(c.lblstatus), QStringLiteral("状態"));
}

// Each graph describes what it shows now: the mode, the days, the last reading
// drawn; every redraw, whatever caused it, says so anew.
TEST(ScreenReader, TheGraphsSayWhatTheyShowAfterEveryRedraw)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Datafile.txt"), kDiary);
    auto w = folder.Open();
    ASSERT_NO_FATAL_FAILURE(showAndWait(*w));
    const auto c = ui(*w);
    const QString last = QStringLiteral("最新の記録 12月13日 6時50分 最高145 最低93 脈拍61");

    const struct {
        const char* change;
        std::function<void()> make;
        QString longGraph;
        QString shortGraph;
    } steps[] = {
        {"at the start", [] {}, QStringLiteral("全データ、2026年8月10日から126日間、") + last,
         QStringLiteral("2026年12月11日から3日間、心拍グラフあり、") + last},
        {"mode 早朝抽出", [&] { QTest::mouseClick(c.Opt[2], Qt::LeftButton); },
         QStringLiteral("早朝抽出、2026年8月10日から126日間、") + last, {}},
        {"start day 26/12/01", [&] { c.mnuStartSub[0]->trigger(); },
         QStringLiteral("早朝抽出、2026年12月1日から13日間、") + last, {}},
        {"one day", [&] { c.mnuShortSub[0]->trigger(); }, {},
         QStringLiteral("2026年12月13日から1日間、心拍グラフあり、") + last},
        {"no pulse line", [&] { QTest::mouseClick(c.chkPalse, Qt::LeftButton); }, {},
         QStringLiteral("2026年12月13日から1日間、心拍グラフなし、") + last},
        {"a reading saved", [&] {
             c.txtAfter[2]->setText(QStringLiteral("120"));
             c.txtAfter[3]->setText(QStringLiteral("80"));
             c.txtAfter[4]->setText(QStringLiteral("65"));
             c.txtAfter[4]->setFocus();
             press(Qt::Key_Return);
         },
         QStringLiteral("早朝抽出、2026年12月1日から13日間、最新の記録 12月13日 9時30分 最高120 最低80 脈拍65"),
         QStringLiteral("2026年12月13日から1日間、心拍グラフなし、最新の記録 12月13日 9時30分 最高120 最低80 脈拍65")},
        {"the diary emptied by another program", [&] {
             // The reading saved above is offered back; declined, the diary
             // stays empty.
             folder.dialogs.answers = {false};
             sanvelo::test::Mark(c.picLongGraph);
             folder.Write(QStringLiteral("Datafile.txt"), "");
             ASSERT_TRUE(QTest::qWaitFor([&] { return !sanvelo::test::Marked(c.picLongGraph); }));
         },
         QStringLiteral("早朝抽出、2026年12月1日から13日間、表示する記録なし"),
         QStringLiteral("2026年12月13日から1日間、心拍グラフなし、表示する記録なし")},
    };
    QString longGraph, shortGraph;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.change);
        ASSERT_NO_FATAL_FAILURE(s.make());
        if (!s.longGraph.isEmpty())
            longGraph = s.longGraph;
        if (!s.shortGraph.isEmpty())
            shortGraph = s.shortGraph;
        EXPECT_EQ(descriptionOf(c.picLongGraph), longGraph);
        EXPECT_EQ(descriptionOf(c.picShortGraph), shortGraph);
    }
}

// The words of a graph's description at the edges: no mode, a start day after
// the last reading, readings before the start day, a diary out of time order.
TEST(ScreenReader, GraphDescriptionsInWords)
{
    auto reading = [](int month, int day, int hour, int minute, int high) {
        Reading r;
        r.TakenAt = *DateTime::fromParts(2026, month, day, hour, minute);
        r.High = static_cast<std::int16_t>(high);
        r.Low = 80;
        r.Pulse = 60;
        return r;
    };
    const DateTime dec5 = *DateTime::fromParts(2026, 12, 5);
    const struct {
        const char* what;
        std::string mode;
        int days;
        std::vector<Reading> list;
        const char* longText;
    } cases[] = {
        {"no readings, no mode", "", 9, {}, "2026年12月5日から9日間、表示する記録なし"},
        {"all before the start day", "合成", -2, {reading(12, 1, 7, 5, 130)},
         "合成、2026年12月5日から0日間、表示する記録なし"},
        {"the last one drawn", "全データ", 6, {reading(12, 10, 7, 5, 131), reading(12, 1, 21, 0, 132)},
         "全データ、2026年12月5日から6日間、最新の記録 12月10日 7時5分 最高131 最低80 脈拍60"},
        {"the last in the list, as drawn", "早朝抽出", 9,
         {reading(12, 13, 6, 0, 133), reading(12, 12, 23, 59, 134)},
         "早朝抽出、2026年12月5日から9日間、最新の記録 12月12日 23時59分 最高134 最低80 脈拍60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LongGraphDescription(c.mode, dec5, c.days, c.list), c.longText);
    }
    EXPECT_EQ(ShortGraphDescription(dec5, 2, false, {reading(12, 5, 0, 0, 140)}),
              "2026年12月5日から2日間、心拍グラフなし、最新の記録 12月5日 0時0分 最高140 最低80 脈拍60");
}

// Every control the Tab key reaches is ringed while it has the focus, in its
// own place and size: what a person sees around it differs from what is
// there without the focus.
TEST(FocusIsVisible, EveryTabStopShowsThatItHasTheFocus)
{
    ProgramFolder folder;
    auto w = folder.Open();
    ASSERT_NO_FATAL_FAILURE(showAndWait(*w));
    const auto c = ui(*w);
    const QRgb ring = FocusRing::Colour().rgb();
    auto ringPixels = [&](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == ring;
        return n;
    };

    c.txtAfter[frmMain::kHighField]->setFocus(Qt::TabFocusReason);
    QStringList seen;
    for (int i = 0; i < 20; ++i) {
        QWidget* control = focused();
        ASSERT_NE(control, nullptr);
        SCOPED_TRACE(nameOf(control).toStdString());
        seen << nameOf(control);
        ASSERT_EQ(control->parentWidget(), c.Frame1);
        const QRect around = control->geometry().adjusted(-4, -4, 4, 4);
        const QRect place = control->geometry();
        QApplication::processEvents();
        const QImage withFocus = c.Frame1->grab(around).toImage();

        control->clearFocus();
        QApplication::processEvents();
        const QImage without = c.Frame1->grab(around).toImage();
        EXPECT_NE(withFocus, without);
        // Ringed on all four sides, just outside the control.
        EXPECT_GE(ringPixels(withFocus), 2 * (place.width() + place.height()));
        EXPECT_EQ(ringPixels(without), 0);
        EXPECT_EQ(control->geometry(), place);

        control->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Tab);
        if (focused() == c.txtAfter[frmMain::kHighField])
            break;
    }
    // The whole lap: five fields, the spinner, the pulse box and the options.
    EXPECT_EQ(seen.size(), 8);
}

// The Tab key goes round the panel in the order the help page gives, the
// options entered at the one selected; Shift+Tab goes the other way.
TEST(Keyboard, TabReachesEveryControlAndTheOptionSelected)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Sanvelo.ini"), "[Work]\nLong=1\n");
    auto w = folder.Open();
    ASSERT_NO_FATAL_FAILURE(showAndWait(*w));
    const QStringList forward{QStringLiteral("最高"), QStringLiteral("最低"), QStringLiteral("脈拍"),
                              QStringLiteral("日付"), QStringLiteral("時刻"), QStringLiteral("分"),
                              QStringLiteral("心拍グラフ"), QStringLiteral("合成")};
    EXPECT_EQ(tabStops(*w, Qt::Key_Tab), forward);
    QStringList backward = forward.mid(1);
    std::reverse(backward.begin(), backward.end());
    backward.prepend(forward.front());
    EXPECT_EQ(tabStops(*w, Qt::Key_Backtab), backward);

    // Another option chosen with the arrow keys is where Tab enters next.
    ui(*w).Opt[1]->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Up);
    ASSERT_TRUE(ui(*w).Opt[2]->isChecked());
    EXPECT_EQ(tabStops(*w, Qt::Key_Tab).back(), QStringLiteral("早朝抽出"));
}

// F10 opens the first menu, Alt alone reaches the menu bar, and Escape comes
// back to the field the keys came from.
TEST(Keyboard, F10AndAltReachTheMenus)
{
    ProgramFolder folder;
    auto w = folder.Open();
    ASSERT_NO_FATAL_FAILURE(showAndWait(*w));
    const auto c = ui(*w);
    QLineEdit* low = c.txtAfter[frmMain::kLowField];
    low->setFocus(Qt::TabFocusReason);

    press(Qt::Key_F10);
    EXPECT_EQ(w->menuBar()->activeAction(), c.mnuStart->menuAction());
    EXPECT_TRUE(c.mnuStart->isVisible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(c.mnuStart->isVisible());
    press(Qt::Key_Escape);
    EXPECT_EQ(focused(), low);
    EXPECT_TRUE(low->text().isEmpty());

    press(Qt::Key_Alt);
    EXPECT_EQ(w->menuBar()->activeAction(), c.mnuStart->menuAction());
    press(Qt::Key_Escape);
    EXPECT_EQ(focused(), low);
}

// The help page installed beside the program tells the Tab order as the
// window has it, and the keys that reach the menus.
TEST(HelpPage, TellsTheKeyboardWayThroughTheWindow)
{
    ProgramFolder folder;
    const auto page = sanvelo::test::ReadBytes(QStringLiteral(SANVELO_SOURCE_DIR "/resources/Sanvelo.html"));
    ASSERT_TRUE(page.has_value());
    folder.Write(HelpViewer::FileName, QByteArray::fromStdString(*page));
    auto w = folder.Open();
    ASSERT_NO_FATAL_FAILURE(showAndWait(*w));
    const QStringList stops = tabStops(*w, Qt::Key_Tab);
    ui(*w).mnuHelp->trigger();
    auto* viewer = w->findChild<HelpViewer*>();
    ASSERT_NE(viewer, nullptr);
    const QString text = viewer->PlainText();

    const qsizetype section = text.indexOf(QStringLiteral("キーボードだけで使う"));
    ASSERT_GE(section, 0);
    qsizetype at = section;
    for (const QString& stop : stops) {
        SCOPED_TRACE(stop.toStdString());
        const qsizetype next = text.indexOf(stop, at);
        EXPECT_GT(next, at);
        at = std::max(at, next);
    }
    for (QRadioButton* option : ui(*w).Opt)
        EXPECT_GT(text.indexOf(option->text(), section), section) << option->text().toStdString();
    for (const char* key : {"Shift+Tab", "F10", "Alt キー", "Alt+X", "Esc"})
        EXPECT_GT(text.indexOf(QString::fromUtf8(key), section), section) << key;
    // Every command's shortcut is on the page, as the menus show it.
    for (QAction* command : w->findChildren<QAction*>()) {
        if (!command->shortcut().isEmpty()) {
            EXPECT_TRUE(text.contains(command->shortcut().toString(QKeySequence::PortableText)))
                << command->shortcut().toString().toStdString();
        }
    }
}

// The real program on an X display, read over the AT-SPI bus as a screen
// reader reads it: the names, labels and descriptions arrive there, and the
// readout under the mouse reaches the reader after the mouse has moved.
TEST(ScreenReaderOverAtSpi, ReadsTheRealWindow)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    for (const char* tool : {"xvfb-run", "dbus-run-session", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed; this test needs it";
    if (QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import pyatspi")}) != 0)
        GTEST_SKIP() << "python3-pyatspi is not installed; this test needs it";

    // A program folder of its own; the program reads the real clock, so its
    // one reading is dated today.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("sanvelo"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SANVELO_PROGRAM), program));
    const QDate today = QDate::currentDate();
    ASSERT_NO_FATAL_FAILURE(sanvelo::test::WriteBytes(
        dir.filePath(QStringLiteral("Datafile.txt")),
        today.toString(QStringLiteral("yy/MM/dd")).toStdString() + " 12:00\t 130\t  85\t  66\t\r\n"));

    QProcess reader;
    reader.start(QStandardPaths::findExecutable(QStringLiteral("xvfb-run")),
                 {QStringLiteral("-a"), QStringLiteral("dbus-run-session"), QStringLiteral("--"), python,
                  QStringLiteral(SANVELO_SOURCE_DIR "/tests/support/atspi_read_window.py"), program});
    ASSERT_TRUE(reader.waitForFinished(120000)) << "the reader did not finish";
    const QByteArray out = reader.readAllStandardOutput().trimmed();
    const QJsonObject result = QJsonDocument::fromJson(out.split('\n').last()).object();
    ASSERT_EQ(reader.exitCode(), 0) << out.toStdString() << reader.readAllStandardError().toStdString();

    // role -> name -> description and labels, as the reader found them.
    std::map<std::pair<QString, QString>, QJsonObject> found;
    for (const QJsonValue& node : result.value(QStringLiteral("nodes")).toArray())
        found[{node[QStringLiteral("role")].toString(), node[QStringLiteral("name")].toString()}] = node.toObject();
    auto has = [&](const char* role, const char* name) {
        return found.count({QString::fromUtf8(role), QString::fromUtf8(name)}) == 1;
    };
    auto description = [&](const char* role, const char* name) {
        return found[{QString::fromUtf8(role), QString::fromUtf8(name)}].value(QStringLiteral("description")).toString();
    };
    for (const char* field : {"日付", "時刻", "最高", "最低", "脈拍"}) {
        ASSERT_TRUE(has("text", field)) << field;
        const QJsonArray labels = found[{QStringLiteral("text"), QString::fromUtf8(field)}][QStringLiteral("labels")].toArray();
        EXPECT_EQ(labels, QJsonArray{QString::fromUtf8(field)}) << field;
    }
    EXPECT_TRUE(has("scroll bar", "分"));
    for (const char* option : {"全データ", "合成", "早朝抽出"})
        EXPECT_TRUE(has("radio button", option)) << option;
    EXPECT_TRUE(has("check box", "心拍グラフ"));
    for (const char* label : {"状態", "7日間の平均", "マウス位置の記録", "前回の記録"})
        EXPECT_TRUE(has("label", label)) << label;

    const QString mmdd = today.toString(QStringLiteral("MM/dd"));
    const QString spoken = QStringLiteral("最新の記録 %1月%2日 12時0分 最高130 最低85 脈拍66").arg(today.month()).arg(today.day());
    ASSERT_TRUE(has("chart", "長期グラフ"));
    EXPECT_TRUE(description("chart", "長期グラフ").startsWith(QStringLiteral("全データ、"))) << description("chart", "長期グラフ").toStdString();
    EXPECT_TRUE(description("chart", "長期グラフ").endsWith(spoken));
    ASSERT_TRUE(has("chart", "短期グラフ"));
    EXPECT_TRUE(description("chart", "短期グラフ").contains(QStringLiteral("3日間、心拍グラフあり、")));
    EXPECT_TRUE(description("chart", "短期グラフ").endsWith(spoken));
    EXPECT_EQ(description("label", "前回の記録"), QStringLiteral("前回 %1 12:00 130-85 66").arg(mmdd));
    EXPECT_EQ(result.value(QStringLiteral("readout")).toString(), QStringLiteral("%1 12:00 130-85").arg(mmdd));
}
