#pragma once

// The main window's controls for tests, found by their object names the way
// a person's tools find them, so the window keeps its controls to itself.
// Each call looks them up afresh: the menus grow with the diary.

#include <array>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QScrollBar;
class QWidget;

namespace sanvelo {

class CanvasWidget;

namespace test {

struct WindowControls {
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
    // The items of the two choice menus, by their numbered names.
    std::vector<QAction*> mnuStartSub;
    std::vector<QAction*> mnuShortSub;
    QAction* mnuEdit = nullptr;
    QAction* mnuHelp = nullptr;
    QAction* mnuQuit = nullptr;
    // The printed report's menu, its two commands and its periods.
    QMenu* mnuPrint = nullptr;
    QAction* mnuPrintOut = nullptr;
    QAction* mnuSavePdf = nullptr;
    std::vector<QAction*> mnuPeriod;
};

// Every control of the window; a control that cannot be found fails the
// test that asked and is left null.
WindowControls ui(const QWidget& window);

} // namespace test
} // namespace sanvelo
