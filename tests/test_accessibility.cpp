// The window as a screen reader and a keyboard user meet it: the names and
// descriptions assistive tools read through Qt's accessibility interface, the
// focus shown on every control the Tab key reaches, the way to the menus, and
// the help page that tells all of it.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
#include <QTextBrowser>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "app/help_viewer.h"
#include "graphs/graph_description.h"
#include "graphs/mod_short_graph.h"
#include "platform/announcer.h"
#include "platform/canvas_widget.h"
#include "platform/focus_ring.h"
#include "support/files.h"
#include "support/fixed_screen.h"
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
        {c.VScroll1, QAccessible::SpinBox, "分"},
        {c.Opt[0], QAccessible::RadioButton, "全データ"},
        {c.Opt[1], QAccessible::RadioButton, "合成"},
        {c.Opt[2], QAccessible::RadioButton, "早朝抽出"},
        {c.chkPalse, QAccessible::CheckBox, "心拍グラフ"},
        // Empty status labels are named by what they show.
        {c.lblstatus, QAccessible::StaticText, "状態"},
        {c.lblMean, QAccessible::StaticText, "7日間の平均"},
        {c.lblTextTip, QAccessible::StaticText, "マウス位置の記録"},
        {c.lblSys, QAccessible::StaticText, "前回の記録"},
        {c.Picture1, QAccessible::StatusBar, ""},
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

    // Every field, option and box says what it takes, units included.
    const struct {
        QWidget* control;
        const char* says;
    } descriptions[] = {
        {c.txtAfter[0], "年/月/日"}, {c.txtAfter[1], "時:分"}, {c.txtAfter[2], "mmHg"},
        {c.txtAfter[3], "mmHg"},     {c.txtAfter[4], "1分間の回数"}, {c.VScroll1, "1分"},
        {c.Opt[0], "すべての記録"},  {c.Opt[1], "早朝の最高値"}, {c.Opt[2], "早朝"},
        {c.chkPalse, "脈拍の線"},
    };
    for (const auto& d : descriptions)
        EXPECT_TRUE(descriptionOf(d.control).contains(QString::fromUtf8(d.says)))
            << d.control->objectName().toStdString() << ": " << descriptionOf(d.control).toStdString();

    // Nothing the Tab key can reach is left without a name.
    for (QWidget* widget : w->findChildren<QWidget*>()) {
        if (widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled()) {
            EXPECT_FALSE(nameOf(widget).isEmpty()) << widget->objectName().toStdString();
        }
    }
}

// A status label is heard as the text it shows: its name and value are that
// text, its description says what it shows; an empty one is named by that.
TEST(ScreenReader, TheStatusLabelsReadWhatTheyShow)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Datafile.txt"), kDiary);
    auto w = folder.Open();
    ASSERT_NO_FATAL_FAILURE(showAndWait(*w));
    const auto c = ui(*w);
    auto heard = [](QLabel* label) {
        QAccessibleInterface* iface = accessible(label);
        EXPECT_EQ(iface->text(QAccessible::Value), label->text());
        return iface->text(QAccessible::Name);
    };
    EXPECT_EQ(heard(c.lblMean), QStringLiteral("平均 137-87"));
    EXPECT_EQ(heard(c.lblSys), QStringLiteral("前回 12/13 06:50 145-93 61"));
    EXPECT_EQ(heard(c.lblstatus), QStringLiteral("状態"));
    EXPECT_EQ(descriptionOf(c.lblSys), QStringLiteral("前回の記録"));
    EXPECT_EQ(descriptionOf(c.lblTextTip), QStringLiteral("マウス位置の記録"));

    // The readout under the mouse, as the mouse moves over the short-term graph.
    const modShortGraph& g = w->ShortGraph();
    auto columnOf = [&](const DateTime& t) {
        return static_cast<int>(g.Geometry().XAt(g.ShortStart(), t) / 15.0f);
    };
    QTest::mouseMove(c.picShortGraph, QPoint(columnOf(*DateTime::fromParts(2026, 12, 12, 12, 0)), 50));
    EXPECT_EQ(heard(c.lblTextTip), QStringLiteral("12/12 20:30 131-84"));
    QTest::mouseMove(c.picShortGraph, QPoint(c.picShortGraph->width() - 2, 50));
    EXPECT_EQ(heard(c.lblTextTip), QStringLiteral("マウス位置の記録"));

    // A saved reading: the status, the mean and the last reading.
    c.txtAfter[2]->setText(QStringLiteral("120"));
    c.txtAfter[3]->setText(QStringLiteral("80"));
    c.txtAfter[4]->setText(QStringLiteral("65"));
    c.txtAfter[4]->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(heard(c.lblstatus), QStringLiteral("OK"));
    EXPECT_EQ(heard(c.lblSys), QStringLiteral("前回 12/13 09:30 120-80 65"));
    EXPECT_EQ(heard(c.lblMean), c.lblMean->text());
    EXPECT_EQ(descriptionOf(c.lblstatus), QStringLiteral("状態"));

    // The labels are read by the status bar, never reached by Tab.
    for (QLabel* label : {c.lblstatus, c.lblMean, c.lblTextTip, c.lblSys}) {
        EXPECT_EQ(accessible(label)->parent()->role(), QAccessible::StatusBar);
        EXPECT_FALSE(label->focusPolicy() & Qt::TabFocus);
    }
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
    const QString rangeAll = QStringLiteral("、最高 128から150、最低 80から95");
    const QString rangeRecent = QStringLiteral("、最高 128から145、最低 80から93");

    const struct {
        const char* change;
        std::function<void()> make;
        QString longGraph;
        QString shortGraph;
    } steps[] = {
        {"at the start", [] {}, QStringLiteral("全データ、2026年8月10日から126日間、") + last + rangeAll,
         QStringLiteral("2026年12月11日から3日間、心拍グラフあり、") + last + rangeRecent},
        {"mode 早朝抽出", [&] { QTest::mouseClick(c.Opt[2], Qt::LeftButton); },
         QStringLiteral("早朝抽出、2026年8月10日から126日間、") + last + rangeAll, {}},
        {"start day 26/12/01", [&] { c.mnuStartSub[0]->trigger(); },
         QStringLiteral("早朝抽出、2026年12月1日から13日間、") + last + rangeRecent, {}},
        {"one day", [&] { c.mnuShortSub[0]->trigger(); }, {},
         QStringLiteral("2026年12月13日から1日間、心拍グラフあり、") + last + QStringLiteral("、最高 145、最低 93")},
        {"no pulse line", [&] { QTest::mouseClick(c.chkPalse, Qt::LeftButton); }, {},
         QStringLiteral("2026年12月13日から1日間、心拍グラフなし、") + last + QStringLiteral("、最高 145、最低 93")},
        {"a reading saved", [&] {
             c.txtAfter[2]->setText(QStringLiteral("120"));
             c.txtAfter[3]->setText(QStringLiteral("80"));
             c.txtAfter[4]->setText(QStringLiteral("65"));
             c.txtAfter[4]->setFocus();
             press(Qt::Key_Return);
         },
         QStringLiteral("早朝抽出、2026年12月1日から13日間、最新の記録 12月13日 9時30分 最高120 最低80 脈拍65、"
                        "最高 120から145、最低 80から93"),
         QStringLiteral("2026年12月13日から1日間、心拍グラフなし、最新の記録 12月13日 9時30分 最高120 最低80 脈拍65、"
                        "最高 120から145、最低 80から93")},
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
        {"the last one drawn, the range of those drawn", "全データ", 6,
         {reading(12, 7, 7, 0, 127), reading(12, 10, 7, 5, 131), reading(12, 1, 21, 0, 182)},
         "全データ、2026年12月5日から6日間、最新の記録 12月10日 7時5分 最高131 最低80 脈拍60、最高 127から131、最低 80"},
        {"the last in the list, as drawn", "早朝抽出", 9,
         {reading(12, 13, 6, 0, 133), reading(12, 12, 23, 59, 134)},
         "早朝抽出、2026年12月5日から9日間、最新の記録 12月12日 23時59分 最高134 最低80 脈拍60、最高 133から134、最低 80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LongGraphDescription(c.mode, dec5, c.days, c.list), c.longText);
    }
    EXPECT_EQ(ShortGraphDescription(dec5, 2, false, {reading(12, 5, 0, 0, 140)}),
              "2026年12月5日から2日間、心拍グラフなし、最新の記録 12月5日 0時0分 最高140 最低80 脈拍60、最高 140、最低 80");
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
    auto pixelsOf = [](const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    };

    c.txtAfter[frmMain::kHighField]->setFocus(Qt::TabFocusReason);
    QStringList seen;
    for (int i = 0; i < 20; ++i) {
        QWidget* control = focused();
        ASSERT_NE(control, nullptr);
        SCOPED_TRACE(nameOf(control).toStdString());
        seen << nameOf(control);
        const QRect place = control->geometry();
        QApplication::processEvents();
        if (auto* graph = qobject_cast<CanvasWidget*>(control)) {
            // A graph frames itself, inside its edge, in a colour clear on
            // its dark green.
            const QRgb frame = CanvasWidget::FocusColour().rgb();
            const QImage withFocus = graph->grab().toImage();
            graph->clearFocus();
            QApplication::processEvents();
            const QImage without = graph->grab().toImage();
            EXPECT_GE(pixelsOf(withFocus, frame), 2 * (place.width() + place.height()));
            EXPECT_EQ(pixelsOf(without, frame), 0);
        } else {
            ASSERT_EQ(control->parentWidget(), c.Frame1);
            const QRect around = place.adjusted(-4, -4, 4, 4);
            const QImage withFocus = c.Frame1->grab(around).toImage();
            control->clearFocus();
            QApplication::processEvents();
            const QImage without = c.Frame1->grab(around).toImage();
            EXPECT_NE(withFocus, without);
            // Ringed on all four sides, just outside the control.
            EXPECT_GE(pixelsOf(withFocus, ring), 2 * (place.width() + place.height()));
            EXPECT_EQ(pixelsOf(without, ring), 0);
        }
        EXPECT_EQ(control->geometry(), place);

        control->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Tab);
        if (focused() == c.txtAfter[frmMain::kHighField])
            break;
    }
    // The whole lap: five fields, the spinner, the pulse box, the options and
    // the two graphs.
    EXPECT_EQ(seen.size(), 10);
}

// The Tab key goes round the panel and then the graphs in the order the help
// page gives, the options entered at the one selected; Shift+Tab goes the
// other way.
TEST(Keyboard, TabReachesEveryControlAndTheOptionSelected)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Sanvelo.ini"), "[Work]\nLong=1\n");
    auto w = folder.Open();
    ASSERT_NO_FATAL_FAILURE(showAndWait(*w));
    const QStringList forward{QStringLiteral("最高"),       QStringLiteral("最低"),   QStringLiteral("脈拍"),
                              QStringLiteral("日付"),       QStringLiteral("時刻"),   QStringLiteral("分"),
                              QStringLiteral("心拍グラフ"), QStringLiteral("合成"),   QStringLiteral("長期グラフ"),
                              QStringLiteral("短期グラフ")};
    EXPECT_EQ(tabStops(*w, Qt::Key_Tab), forward);
    QStringList backward = forward.mid(1);
    std::reverse(backward.begin(), backward.end());
    backward.prepend(forward.front());
    EXPECT_EQ(tabStops(*w, Qt::Key_Backtab), backward);

    // Another option chosen with the arrow keys is where Tab enters next.
    ui(*w).Opt[1]->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Up);
    ASSERT_TRUE(ui(*w).Opt[2]->isChecked());
    EXPECT_EQ(tabStops(*w, Qt::Key_Tab).value(7), QStringLiteral("早朝抽出"));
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
// reader reads it: the names, roles, labels and descriptions arrive there,
// the fields' text is whole, and the readout under the mouse reaches the
// reader after the mouse has moved.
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
    // The fields give their whole text: the attribute run of the last
    // character ends at the end.
    for (const char* field : {"日付", "時刻"}) {
        const QJsonObject node = found[{QStringLiteral("text"), QString::fromUtf8(field)}];
        EXPECT_EQ(node[QStringLiteral("run_end")].toInt(), node[QStringLiteral("text")].toString().size()) << field;
        EXPECT_FALSE(node[QStringLiteral("description")].toString().isEmpty()) << field;
    }
    EXPECT_TRUE(has("spin button", "分"));
    for (const char* option : {"全データ", "合成", "早朝抽出"})
        EXPECT_TRUE(has("radio button", option)) << option;
    EXPECT_TRUE(has("check box", "心拍グラフ"));
    EXPECT_TRUE(has("status bar", ""));
    // The empty labels are named by what they show.
    for (const char* label : {"状態", "7日間の平均", "マウス位置の記録"})
        EXPECT_TRUE(has("label", label)) << label;
    const QString mmdd = today.toString(QStringLiteral("MM/dd"));
    const QString spoken = QStringLiteral("最新の記録 %1月%2日 12時0分 最高130 最低85 脈拍66").arg(today.month()).arg(today.day());
    ASSERT_TRUE(has("chart", "長期グラフ"));
    const QJsonObject longGraph = found[{QStringLiteral("chart"), QStringLiteral("長期グラフ")}];
    EXPECT_TRUE(longGraph[QStringLiteral("focusable")].toBool());
    EXPECT_TRUE(description("chart", "長期グラフ").startsWith(QStringLiteral("全データ、"))) << description("chart", "長期グラフ").toStdString();
    EXPECT_TRUE(description("chart", "長期グラフ").endsWith(spoken + QStringLiteral("、最高 130、最低 85")));
    ASSERT_TRUE(has("chart", "短期グラフ"));
    EXPECT_TRUE(description("chart", "短期グラフ").contains(QStringLiteral("3日間、心拍グラフあり、")));
    EXPECT_TRUE(description("chart", "短期グラフ").endsWith(spoken + QStringLiteral("、最高 130、最低 85")));
    const QString last = QStringLiteral("前回 %1 12:00 130-85 66").arg(mmdd);
    EXPECT_TRUE(has("label", last.toUtf8().constData()));
    EXPECT_EQ(description("label", last.toUtf8().constData()), QStringLiteral("前回の記録"));
    EXPECT_EQ(result.value(QStringLiteral("readout")).toString(), QStringLiteral("%1 12:00 130-85").arg(mmdd));
}

namespace {

// The order in which the entry fields tell of their caret and of the focus.
// Qt sends a field's caret event exactly when its cursorPositionChanged is
// emitted (and no text is selected), and the focus event right after the
// application's focusChanged; a reader that hears a caret move in a field
// that has the focus before it hears of the focus takes the move for the
// focus change and names no field. (The offscreen platform sends no
// accessibility events, so the order is read from the signals.)
class FocusAndCaretLog {
public:
    enum Kind { Caret, Focus };
    struct Entry {
        Kind kind;
        QObject* object;
    };
    explicit FocusAndCaretLog(const std::array<QLineEdit*, 5>& fields)
    {
        for (QLineEdit* field : fields)
            QObject::connect(field, &QLineEdit::cursorPositionChanged, &m_context, [this, field] {
                if (!field->hasSelectedText())
                    m_entries.push_back({Caret, field});
            });
        QObject::connect(qApp, &QApplication::focusChanged, &m_context,
                         [this](QWidget*, QWidget* now) { m_entries.push_back({Focus, now}); });
    }
    void clear() { m_entries.clear(); }
    bool focused(QObject* object) const
    {
        return std::any_of(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.object == object && e.kind == Focus; });
    }
    bool caretBeforeFocus(QObject* object) const
    {
        for (const Entry& e : m_entries) {
            if (e.object != object)
                continue;
            if (e.kind == Focus)
                return false;
            if (e.kind == Caret)
                return true;
        }
        return false;
    }

private:
    QObject m_context;
    std::vector<Entry> m_entries;
};

} // namespace

// A field is read whole: one attribute run over all its text, so a reader
// that joins the runs reads the last character too; the line at the caret
// is the whole text.
TEST(ScreenReader, FieldsAreReadWhole)
{
    ProgramFolder folder;
    auto w = folder.Open();
    ASSERT_NO_FATAL_FAILURE(showAndWait(*w));
    QLineEdit* date = ui(*w).txtAfter[frmMain::kDateField];
    for (const QString text : {QStringLiteral("26/12/13"), QStringLiteral("15:4"), QStringLiteral("7")}) {
        SCOPED_TRACE(text.toStdString());
        date->setText(text);
        QAccessibleTextInterface* t = accessible(date)->textInterface();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->characterCount(), text.size());
        for (int offset = 0; offset < text.size(); ++offset) {
            int start = -1, end = -1;
            t->attributes(offset, &start, &end);
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, text.size());
        }
        int start = -1, end = -1;
        EXPECT_EQ(t->textAtOffset(static_cast<int>(text.size()) - 1, QAccessible::LineBoundary, &start, &end), text);
        EXPECT_EQ(t->text(0, t->characterCount()), text);
        EXPECT_EQ(accessible(date)->text(QAccessible::Value), text);
        EXPECT_TRUE(accessible(date)->state().editable);
    }
}

// Moving on with +, Enter or Down, and coming back to the high field after a
// save, the field that gets the focus says so before anything else: its caret
// never moves ahead of its focus, also on the first pass through untouched
// fields.
TEST(ScreenReader, TheFieldReachedIsAnnouncedByItsFocus)
{
    ProgramFolder folder;
    auto w = folder.Open();
    ASSERT_NO_FATAL_FAILURE(showAndWait(*w));
    const auto c = ui(*w);
    FocusAndCaretLog log(c.txtAfter);
    c.txtAfter[frmMain::kHighField]->setFocus();
    QApplication::processEvents();

    const struct {
        const char* keys;
        Qt::Key key;
        std::size_t reached;
    } steps[] = {
        {"120 then +", Qt::Key_Plus, frmMain::kLowField},
        {"80 then Enter", Qt::Key_Return, frmMain::kPulseField},
        {"65 then Enter saves", Qt::Key_Return, frmMain::kHighField},
        {"130 then Down", Qt::Key_Down, frmMain::kLowField},
    };
    const char* typed[] = {"120", "80", "65", "130"};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].keys);
        QTest::keyClicks(focused(), QString::fromLatin1(typed[i]));
        log.clear();
        press(steps[i].key);
        QApplication::processEvents();
        QLineEdit* reached = c.txtAfter[steps[i].reached];
        ASSERT_EQ(focused(), reached);
        EXPECT_TRUE(log.focused(reached));
        EXPECT_FALSE(log.caretBeforeFocus(reached));
    }
    EXPECT_EQ(c.lblstatus->text(), QStringLiteral("OK"));
}

namespace {

// Whether a widget was hidden and then shown again.
class ShowWatch final : public QObject {
public:
    bool hidden = false;
    bool shownAgain = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        hidden |= e->type() == QEvent::Hide;
        shownAgain |= hidden && e->type() == QEvent::Show;
        return false;
    }
};

Announcer* announcerOf(frmMain& w)
{
    auto* a = w.findChild<Announcer*>();
    EXPECT_NE(a, nullptr);
    return a;
}

} // namespace

// What a command ends with is said without a dialog and without moving the
// focus: "OK" after a save, the file after a PDF is written. The announcer is
// a notification a reader speaks as it appears, named by the text.
TEST(ScreenReader, CommandsThatEndWithoutADialogSaySo)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Datafile.txt"), kDiary);
    auto w = folder.Open();
    ASSERT_NO_FATAL_FAILURE(showAndWait(*w));
    const auto c = ui(*w);
    Announcer* announcer = announcerOf(*w);
    ASSERT_NE(announcer, nullptr);
    QStringList said;
    QObject::connect(announcer, &Announcer::said, announcer, [&](const QString& t) { said << t; });
    EXPECT_FALSE(announcer->isVisible());
    EXPECT_EQ(accessible(announcer)->role(), QAccessible::Notification);
    EXPECT_FALSE(accessible(announcer)->state().focusable);

    c.txtAfter[2]->setText(QStringLiteral("120"));
    c.txtAfter[3]->setText(QStringLiteral("80"));
    c.txtAfter[4]->setText(QStringLiteral("65"));
    c.txtAfter[4]->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(said, QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(announcer->isVisible());
    EXPECT_EQ(nameOf(announcer), QStringLiteral("OK"));
    EXPECT_EQ(focused(), c.txtAfter[frmMain::kHighField]);

    // The same words again are news again: shown anew.
    c.txtAfter[2]->setText(QStringLiteral("121"));
    c.txtAfter[3]->setText(QStringLiteral("81"));
    c.txtAfter[4]->setText(QStringLiteral("66"));
    c.txtAfter[4]->setFocus();
    ShowWatch watch;
    announcer->installEventFilter(&watch);
    press(Qt::Key_Return);
    EXPECT_EQ(said.size(), 2);
    EXPECT_TRUE(watch.shownAgain);
    announcer->removeEventFilter(&watch);

    // A failed save says what went wrong in its message box, and announces no OK.
    folder.dialogs.told.clear();
    c.txtAfter[2]->setText(QStringLiteral("122"));
    c.txtAfter[3]->setText(QStringLiteral("82"));
    c.txtAfter[4]->setText(QStringLiteral("67"));
    QFile::remove(folder.Path(QStringLiteral("Datafile.txt")));
    ASSERT_TRUE(QDir().mkdir(folder.Path(QStringLiteral("Datafile.txt"))));
    c.txtAfter[4]->setFocus();
    press(Qt::Key_Return);
    ASSERT_EQ(folder.dialogs.told.size(), 1);
    EXPECT_EQ(said.size(), 2);
    ASSERT_TRUE(QDir().rmdir(folder.Path(QStringLiteral("Datafile.txt"))));

    // A PDF saved: the file's name is said; focus stays where it was.
    const QString pdf = folder.Path(QStringLiteral("report.pdf"));
    folder.dialogs.saveNames.push_back(pdf);
    c.mnuSavePdf->trigger();
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(said.value(2), QStringLiteral("PDF を保存しました。report.pdf"));
    EXPECT_EQ(focused(), c.txtAfter[frmMain::kPulseField]);
}

// Each graph is a stop of the Tab key; the arrow keys move a cursor over the
// readings drawn, oldest to newest, shown over the graph (never drawn into its
// image); the readout follows it and a reader hears the reading in words.
TEST(Keyboard, TheGraphsHaveACursorForTheArrowKeys)
{
    ProgramFolder folder;
    folder.Write(QStringLiteral("Datafile.txt"), kDiary);
    auto w = folder.Open();
    ASSERT_NO_FATAL_FAILURE(showAndWait(*w));
    const auto c = ui(*w);
    Announcer* announcer = announcerOf(*w);
    ASSERT_NE(announcer, nullptr);
    const modShortGraph& g = w->ShortGraph();
    const QString summary = descriptionOf(c.picShortGraph);

    c.picShortGraph->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focused(), c.picShortGraph);
    EXPECT_TRUE(accessible(c.picShortGraph)->state().focusable);
    const QImage before = c.picShortGraph->image();

    // The short-term graph draws 12/11 to 12/13: five readings.
    const struct {
        Qt::Key key;
        int month, day, hour, minute;
        const char* readout;
        const char* heard;
    } steps[] = {
        {Qt::Key_Right, 12, 13, 6, 50, "12/13 06:50 145-93", "12月13日 6時50分 最高145 最低93 脈拍61、5件中5件目"},
        {Qt::Key_Left, 12, 12, 20, 30, "12/12 20:30 131-84", "12月12日 20時30分 最高131 最低84 脈拍77、5件中4件目"},
        {Qt::Key_Home, 12, 11, 6, 30, "12/11 06:30 136-86", "12月11日 6時30分 最高136 最低86 脈拍64、5件中1件目"},
        {Qt::Key_Left, 12, 11, 6, 30, "12/11 06:30 136-86", "12月11日 6時30分 最高136 最低86 脈拍64、5件中1件目"},
        {Qt::Key_PageDown, 12, 13, 6, 50, "12/13 06:50 145-93", "12月13日 6時50分 最高145 最低93 脈拍61、5件中5件目"},
        {Qt::Key_End, 12, 13, 6, 50, "12/13 06:50 145-93", "12月13日 6時50分 最高145 最低93 脈拍61、5件中5件目"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.heard);
        press(s.key);
        const DateTime t = *DateTime::fromParts(2026, s.month, s.day, s.hour, s.minute);
        const float x = g.Geometry().XAt(g.ShortStart(), t);
        ASSERT_TRUE(c.picShortGraph->KeyboardCursor().has_value());
        EXPECT_FLOAT_EQ(*c.picShortGraph->KeyboardCursor(), x);
        EXPECT_EQ(c.lblTextTip->text(), QString::fromUtf8(s.readout));
        EXPECT_EQ(announcer->Text(), QString::fromUtf8(s.heard));
        // The cursor's column shows on screen; the kept image is the graph's.
        const QImage shown = c.picShortGraph->grab().toImage();
        const int column = static_cast<int>(std::lround(x / 15.0f));
        EXPECT_EQ(shown.pixel(column, shown.height() / 2), CanvasWidget::CursorColour().rgb());
        EXPECT_EQ(c.picShortGraph->image(), before);
    }
    EXPECT_EQ(focused(), c.picShortGraph);

    // Escape takes the cursor and the readout away; the summary is back.
    press(Qt::Key_Escape);
    EXPECT_FALSE(c.picShortGraph->KeyboardCursor().has_value());
    EXPECT_TRUE(c.lblTextTip->text().isEmpty());
    EXPECT_EQ(descriptionOf(c.picShortGraph), summary);

    // On the long-term graph in the early-morning mode the cursor steps over
    // the early-morning readings; leaving the graph takes the cursor away.
    c.Opt[2]->setChecked(true);
    c.picLongGraph->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Home);
    EXPECT_EQ(c.lblTextTip->text(), QStringLiteral("08/10 07:00 150-95"));
    press(Qt::Key_Right);
    EXPECT_EQ(c.lblTextTip->text(), QStringLiteral("12/10 06:30 138-88"));
    EXPECT_TRUE(announcer->Text().endsWith(QStringLiteral("5件中2件目")));
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), c.picShortGraph);
    EXPECT_FALSE(c.picLongGraph->KeyboardCursor().has_value());
    EXPECT_TRUE(c.lblTextTip->text().isEmpty());
}

// The minute spinner is a spin button whose value is the time it steps, as
// minutes of the day and as the text "hh:mm", and every step is a change of
// that value.
TEST(ScreenReader, TheMinuteSpinnerIsASpinButtonOfTheTime)
{
    ProgramFolder folder;
    auto w = folder.Open();
    ASSERT_NO_FATAL_FAILURE(showAndWait(*w));
    const auto c = ui(*w);
    QAccessibleInterface* spinner = accessible(c.VScroll1);
    ASSERT_EQ(spinner->role(), QAccessible::SpinBox);
    ASSERT_NE(spinner->valueInterface(), nullptr);
    ASSERT_NE(spinner->textInterface(), nullptr);
    auto heard = [&] {
        return spinner->textInterface()->text(0, spinner->textInterface()->characterCount());
    };
    EXPECT_EQ(heard(), QStringLiteral("09:30"));
    EXPECT_EQ(spinner->text(QAccessible::Value), QStringLiteral("09:30"));
    EXPECT_EQ(spinner->valueInterface()->currentValue().toInt(), 9 * 60 + 30);
    EXPECT_EQ(spinner->valueInterface()->maximumValue().toInt(), 24 * 60 - 1);

    c.VScroll1->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Up);
    EXPECT_EQ(heard(), QStringLiteral("09:31"));
    EXPECT_EQ(spinner->valueInterface()->currentValue().toInt(), 9 * 60 + 31);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(c.txtAfter[frmMain::kTimeField]->text(), QStringLiteral("09:29"));
    EXPECT_EQ(spinner->valueInterface()->currentValue().toInt(), 9 * 60 + 29);

    // A reader may set the value; the spinner steps there as the keys would.
    spinner->valueInterface()->setCurrentValue(9 * 60 + 33);
    EXPECT_EQ(c.txtAfter[frmMain::kTimeField]->text(), QStringLiteral("09:33"));
    // A time that does not read has no value; the text is still heard.
    c.txtAfter[frmMain::kTimeField]->setText(QStringLiteral("9時"));
    EXPECT_FALSE(spinner->valueInterface()->currentValue().isValid());
    EXPECT_EQ(heard(), QStringLiteral("9時"));
}

// The items of 開始日 and 短期 keep their captions and are heard with their
// unit; the choice in force is checked, stored or not.
TEST(ScreenReader, ChoiceMenusSayTheirUnitsAndTheChoice)
{
    const struct {
        const char* settings;
        int checkedSpan;
    } cases[] = {{"", 3}, {"[Work]\nSpan=5\n", 5}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.settings);
        ProgramFolder folder;
        folder.Write(QStringLiteral("Datafile.txt"), kDiary);
        folder.Write(QStringLiteral("Sanvelo.ini"), k.settings);
        auto w = folder.Open();
        ASSERT_NO_FATAL_FAILURE(showAndWait(*w));
        const auto c = ui(*w);
        // Before the menu opens, and after.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                c.mnuShort->popup(w->mapToGlobal(QPoint(0, 0)));
                QApplication::processEvents();
            }
            for (std::size_t i = 0; i < c.mnuShortSub.size(); ++i) {
                const int span = static_cast<int>(i) + 1;
                EXPECT_EQ(c.mnuShortSub[i]->text(), QString::number(span));
                // Unstored, the choice in force is marked when the menu opens.
                const bool stored = QByteArray(k.settings).contains("Span");
                EXPECT_EQ(c.mnuShortSub[i]->isChecked(), span == k.checkedSpan && (stored || pass == 1)) << span;
                if (pass == 0)
                    continue;
                QAccessibleInterface* item = accessible(c.mnuShortSub[i]);
                EXPECT_EQ(item->role(), QAccessible::MenuItem);
                EXPECT_EQ(item->text(QAccessible::Name), QString::number(span));
                EXPECT_EQ(item->text(QAccessible::Description), QStringLiteral("%1日間").arg(span));
                EXPECT_TRUE(item->state().checkable);
                EXPECT_EQ(item->state().checked, span == k.checkedSpan) << span;
                EXPECT_EQ(item->parent()->object(), c.mnuShort);
            }
            c.mnuShort->close();
        }
        c.mnuStart->popup(w->mapToGlobal(QPoint(0, 0)));
        QApplication::processEvents();
        QAccessibleInterface* first = accessible(c.mnuStartSub[0]);
        EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("26/12/01"));
        EXPECT_EQ(first->text(QAccessible::Description), QStringLiteral("2026年12月1日から"));
        c.mnuStart->close();

        // A choice made from the menu by a reader's action is the program's.
        QAccessibleInterface* two = accessible(c.mnuShortSub[1]);
        c.mnuShort->popup(w->mapToGlobal(QPoint(0, 0)));
        QApplication::processEvents();
        two->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(w->ShortGraph().ShortSpan(), 2);
        EXPECT_TRUE(accessible(c.mnuShortSub[1])->state().checked);
    }
}

// The help page takes a caret the arrow keys move line by line, so a reader
// reads the line it lands on rather than the page at once.
TEST(ScreenReader, TheHelpPageIsReadLineByLine)
{
    ProgramFolder folder;
    const auto page = sanvelo::test::ReadBytes(QStringLiteral(SANVELO_SOURCE_DIR "/resources/Sanvelo.html"));
    ASSERT_TRUE(page.has_value());
    folder.Write(HelpViewer::FileName, QByteArray::fromStdString(*page));
    auto w = folder.Open();
    ASSERT_NO_FATAL_FAILURE(showAndWait(*w));
    ui(*w).mnuHelp->trigger();
    auto* viewer = w->findChild<HelpViewer*>();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    auto* browser = viewer->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(nameOf(browser), QStringLiteral("ヘルプ"));
    EXPECT_TRUE(browser->textInteractionFlags() & Qt::TextSelectableByKeyboard);

    viewer->activateWindow();
    browser->setFocus();
    QApplication::processEvents();
    QAccessibleTextInterface* text = accessible(browser)->textInterface();
    ASSERT_NE(text, nullptr);
    int start = 0, end = 0;
    QStringList lines;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(browser, Qt::Key_Down);
        lines << text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end).trimmed();
    }
    // Four lines, each a line of the page and not the page.
    EXPECT_EQ(lines.removeDuplicates(), 0) << lines.join(QLatin1Char('|')).toStdString();
    for (const QString& line : lines) {
        EXPECT_FALSE(line.isEmpty());
        EXPECT_LT(line.size(), viewer->PlainText().size() / 4);
        EXPECT_TRUE(viewer->PlainText().contains(line));
    }
}

// A graph takes the keys that move its cursor and leaves every other key,
// with a modifier too, to the window: Escape only while a cursor is shown, so
// it still closes what it closes elsewhere.
TEST(Keyboard, AGraphTakesOnlyItsCursorKeys)
{
    sanvelo::test::FixedScreen screen;
    CanvasWidget graph(screen);
    graph.resize(200, 100);
    // A std::vector: Qt 6.4 compares two empty QLists through memcmp on null.
    std::vector<int> taken;
    QObject::connect(&graph, &CanvasWidget::cursorKeyPressed, &graph, [&](int key) { taken.push_back(key); });
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool cursorShown;
        bool takes;
    } cases[] = {
        {Qt::Key_Left, Qt::NoModifier, false, true},     {Qt::Key_Right, Qt::NoModifier, false, true},
        {Qt::Key_Home, Qt::NoModifier, false, true},     {Qt::Key_End, Qt::NoModifier, false, true},
        {Qt::Key_PageUp, Qt::NoModifier, false, true},   {Qt::Key_PageDown, Qt::NoModifier, false, true},
        {Qt::Key_Escape, Qt::NoModifier, false, false},  {Qt::Key_Escape, Qt::NoModifier, true, true},
        {Qt::Key_Left, Qt::ControlModifier, true, false}, {Qt::Key_Up, Qt::NoModifier, true, false},
        {Qt::Key_Tab, Qt::NoModifier, true, false},      {Qt::Key_A, Qt::NoModifier, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(QKeySequence(k.key | k.modifiers).toString().toStdString() + (k.cursorShown ? " shown" : ""));
        graph.SetKeyboardCursor(k.cursorShown ? std::optional<float>(300.0f) : std::nullopt);
        taken.clear();
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
        QApplication::sendEvent(&graph, &press);
        EXPECT_EQ(taken, k.takes ? std::vector<int>{k.key} : std::vector<int>{});
        EXPECT_EQ(press.isAccepted(), k.takes);
    }
}
