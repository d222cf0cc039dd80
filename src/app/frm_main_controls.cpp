// The controls of the main window at their design places, their colours, fonts
// and tab order, and the menu bar.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <utility>

#include "app/frm_main.h"
#include "graphs/mod_long_graph.h"
#include "graphs/mod_short_graph.h"
#include "platform/fonts.h"
#include "platform/canvas_widget.h"
#include "platform/screen.h"

namespace sanvelo {

namespace {

// &H00BBGGRR& colours of the window.
const QColor kDarkGreen(0, 64, 0); // &H00004000&

void setBackground(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void setTextColour(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

// A text box holds one line of text. A line break pasted or dropped into it
// ends the inserted text there, as a one-line box of any desktop does, and a
// TAB or any other control character is dropped: the diary's fields are cut at
// TABs and its lines at line breaks, so a pasted one would shift the fields of
// the saved line or break it in two.
class OneLine final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        const auto lineBreak = std::find_if(input.cbegin(), input.cend(), [](QChar c) {
            return c == QLatin1Char('\r') || c == QLatin1Char('\n');
        });
        if (lineBreak != input.cend()) {
            const qsizetype from = lineBreak - input.cbegin();
            // The inserted text ends at the cursor; drop it from its first line
            // break on. (A text cut here cannot be undone with Ctrl+Z: the line
            // edit takes the validator's text as a new text.)
            input.remove(from, std::max<qsizetype>(pos, from + 1) - from);
            pos = static_cast<int>(from);
        }
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            if (input[i].category() != QChar::Other_Control)
                continue;
            input.remove(i, 1);
            if (i < pos)
                --pos;
        }
        return Acceptable;
    }
};

// Design place of a control in twips, relative to its container.
struct Place {
    double left, top, width, height;
};

} // namespace

QFont frmMainPanelFont()
{
    QFont font = MinchoFont(9);
    font.setWeight(QFont::Normal);
    return font;
}

void frmMain::createControls()
{
    // The window's own font, which every control without a font of its own uses.
    QFont windowFont(QStringLiteral("ＭＳ Ｐゴシック"));
    windowFont.setPointSize(9);
    setFont(windowFont);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setBackground(client, kDarkGreen);
    setCentralWidget(client);
    client->installEventFilter(this);

    picLongGraph = new CanvasWidget(*m_screen, client);
    picLongGraph->setObjectName(QStringLiteral("picLongGraph"));
    MoveTwips(picLongGraph, 0, 0, 10695, 3255);

    picShortGraph = new CanvasWidget(*m_screen, client);
    picShortGraph->setObjectName(QStringLiteral("picShortGraph"));
    MoveTwips(picShortGraph, 0, 3300, 8655, 3315);

    for (CanvasWidget* canvas : {picLongGraph, picShortGraph})
        canvas->setFocusPolicy(Qt::NoFocus);
    // The readout follows the mouse over the short-term graph.
    connect(picShortGraph, &CanvasWidget::mouseMovedTwips, this,
            [this](float x, float) {
                showReadout(lblTextTip, QString::fromStdString(m_short->ShortReadout(Snapshot(), x)));
            });

    // The status strip: docked to the bottom edge over the full width, in the
    // button-face colour, its labels in the window's dark green.
    Picture1 = new QWidget(client);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    setBackground(Picture1, palette().color(QPalette::Button));
    MoveTwips(Picture1, 0, 6570, 10695, 330);
    auto makeStatusLabel = [&](const char* name, Place at) {
        auto* label = new QLabel(Picture1);
        label->setObjectName(QString::fromLatin1(name));
        setTextColour(label, kDarkGreen);
        MoveTwips(label, at.left, at.top, at.width, at.height);
        return label;
    };
    lblstatus = makeStatusLabel("lblstatus", {240, 60, 1215, 255});
    lblMean = makeStatusLabel("lblMean", {1440, 60, 1275, 255});
    lblTextTip = makeStatusLabel("lblTextTip", {4080, 60, 2595, 255});
    lblSys = makeStatusLabel("lblSys", {7260, 60, 2775, 195});
    // lblSys is only 13 pixels high by design; let its text spill over rather
    // than be clipped at the bottom.
    lblSys->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The entry panel.
    Frame1 = new QWidget(client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    setBackground(Frame1, QColor(0xE0, 0xE0, 0xE0)); // &H00E0E0E0&, replaced at start-up
    MoveTwips(Frame1, 8700, 3420, 1515, 2955);

    const QFont panelFont = frmMainPanelFont();
    auto makeCaption = [&](const QString& text, Place at) {
        auto* label = new QLabel(text, Frame1);
        label->setFont(panelFont);
        MoveTwips(label, at.left, at.top, at.width, at.height);
        return label;
    };
    makeCaption(QStringLiteral("日付"), {120, 180, 495, 255})->setObjectName(QStringLiteral("Label2"));
    makeCaption(QStringLiteral("時刻"), {120, 480, 375, 255})->setObjectName(QStringLiteral("Label1"));
    makeCaption(QStringLiteral("最高"), {120, 780, 495, 255})->setObjectName(QStringLiteral("Label3"));
    makeCaption(QStringLiteral("最低"), {120, 1080, 495, 255})->setObjectName(QStringLiteral("Label4"));
    makeCaption(QStringLiteral("脈拍"), {120, 1380, 495, 255})->setObjectName(QStringLiteral("Label5"));

    const Place fieldPlaces[5] = {
        {600, 180, 795, 270}, {600, 480, 555, 270}, {600, 780, 795, 270}, {600, 1080, 795, 270}, {600, 1380, 795, 270},
    };
    QFont fieldFont(QStringLiteral("ＭＳ ゴシック"));
    fieldFont.setPointSize(9);
    for (int i = 0; i < 5; ++i) {
        auto* field = new QLineEdit(Frame1);
        field->setFont(fieldFont);
        field->setObjectName(QStringLiteral("txtAfter%1").arg(i));
        field->setAlignment(Qt::AlignCenter);
        // The fields take digits, "/", ":" and "."; an input method would
        // only get in the way of typing them.
        field->setAttribute(Qt::WA_InputMethodEnabled, false);
        field->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText | Qt::ImhLatinOnly);
        // A thin border and no padding: "yy/mm/dd" has to fit the 53 pixels of
        // the design width.
        field->setTextMargins(0, 0, 0, 0);
        field->setStyleSheet(QStringLiteral("QLineEdit { padding: 0px; border: 1px solid #808080; background: white; }"));
        MoveTwips(field, fieldPlaces[i].left, fieldPlaces[i].top, fieldPlaces[i].width, fieldPlaces[i].height);
        field->setValidator(new OneLine(field));
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this, i] { txtAfterChange(i); });
        txtAfter[static_cast<std::size_t>(i)] = field;
    }

    // The minute spinner: a vertical scroll bar from -1 to 1 resting at 0.
    VScroll1 = new QScrollBar(Qt::Vertical, Frame1);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setRange(-1, 1);
    VScroll1->setValue(0);
    VScroll1->setSingleStep(1);
    VScroll1->setPageStep(1);
    // It has its place in the tab order and steps with the arrow keys while it
    // has the focus; a Qt scroll bar takes no focus unless asked.
    VScroll1->setFocusPolicy(Qt::StrongFocus);
    MoveTwips(VScroll1, 1140, 510, 255, 225);
    connect(VScroll1, &QScrollBar::valueChanged, this, [this] { VScroll1Change(); });

    // The option buttons stand in the order 0, 2, 1 from the top.
    const struct {
        int index;
        Place at;
    } options[] = {
        {modLongGraph::AllData, {240, 1800, 1095, 255}},
        {modLongGraph::Morning, {240, 2040, 1095, 255}},
        {modLongGraph::Composite, {240, 2280, 1095, 255}},
    };
    for (const auto& o : options) {
        auto* button = new QRadioButton(QString::fromUtf8(modLongGraph::ModeCaption(o.index)), Frame1);
        button->setObjectName(QStringLiteral("Opt%1").arg(o.index));
        MoveTwips(button, o.at.left, o.at.top, o.at.width, o.at.height);
        const int index = o.index;
        // Selecting a button, by the user or by start-up, has the full effect
        // of a click on it; so has a click on the button already selected,
        // which selects nothing new. A click that does select the button
        // emits `clicked` right after `toggled`, and has had its effect by
        // then; a selection without a click forgets it at the next turn of
        // the event loop.
        connect(button, &QRadioButton::toggled, this, [this, index](bool on) {
            if (!on)
                return;
            m_optJustSelected = index;
            QTimer::singleShot(0, this, [this] { m_optJustSelected = -1; });
            OptClick(index);
        });
        connect(button, &QRadioButton::clicked, this, [this, index] {
            if (std::exchange(m_optJustSelected, -1) == index)
                return;
            OptClick(index);
        });
        Opt[static_cast<std::size_t>(o.index)] = button;
    }

    chkPalse = new QCheckBox(QStringLiteral("心拍グラフ"), Frame1);
    chkPalse->setObjectName(QStringLiteral("chkPalse"));
    MoveTwips(chkPalse, 255, 2595, 1215, 195);
    connect(chkPalse, &QCheckBox::toggled, this, [this] { chkPalseClick(); });

    // The tab order: high, low, pulse, date, time, spinner, pulse box, options.
    QWidget* order[] = {txtAfter[kHighField], txtAfter[kLowField], txtAfter[kPulseField],
                        txtAfter[kDateField], txtAfter[kTimeField], VScroll1,
                        chkPalse,             Opt[2],               Opt[1],
                        Opt[0]};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    makeAccessible();
}

void frmMain::createMenus()
{
    QMenuBar* bar = menuBar();
    mnuStart = bar->addMenu(QStringLiteral("開始日"));
    mnuStart->setObjectName(QStringLiteral("mnuStart"));
    mnuShort = bar->addMenu(QStringLiteral("短期"));
    mnuShort->setObjectName(QStringLiteral("mnuShort"));
    mnuEdit = bar->addAction(QStringLiteral("編集"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuHelp = bar->addAction(QStringLiteral("ヘルプ"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    // F1 from anywhere in the program, the help page's own window included.
    mnuHelp->setShortcut(QKeySequence(Qt::Key_F1));
    mnuHelp->setShortcutContext(Qt::ApplicationShortcut);
    mnuQuit = bar->addAction(QStringLiteral("終了(&X)"));
    mnuQuit->setObjectName(QStringLiteral("mnuQuit"));

    connect(mnuEdit, &QAction::triggered, this, [this] { mnuEditClick(); });
    connect(mnuHelp, &QAction::triggered, this, [this] { mnuHelpClick(); });
    connect(mnuQuit, &QAction::triggered, this, [this] { close(); });

    // Each choice menu holds its design-time item 0 with an empty caption
    // until BuildMenus fills it.
    auto addItem = [](QMenu* menu, std::vector<QAction*>& items) {
        QAction* item = menu->addAction(QString());
        item->setCheckable(true);
        item->setObjectName(menu->objectName() + QStringLiteral("Sub0"));
        items.push_back(item);
    };
    addItem(mnuStart, mnuStartSub);
    addItem(mnuShort, mnuShortSub);
    // Item 0 answers a click like every item BuildMenus adds after it.
    connect(mnuStartSub[0], &QAction::triggered, this, [this] { mnuStartSubClick(0); });
    connect(mnuShortSub[0], &QAction::triggered, this, [this] { mnuShortSubClick(0); });

    createPrintMenu();
    createDataMenu();
}

} // namespace sanvelo
