/*
 * Looks up the main window's controls by object name and searches again on every call to ui.
 * Single controls go through find, which fails the running test and yields null when a name is
 * absent. Numbered menu items go through items, which stops quietly at the first gap. The header
 * declares only forward types, so a test that includes it brings in no widget headers.
 */
#include "support/window_controls.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "platform/canvas_widget.h"

namespace sanvelo::test {

namespace {

template <typename T>
T* find(const QWidget& window, const QString& name)
{
    T* found = window.findChild<T*>(name);
    // ADD_FAILURE records a failure without stopping, so the remaining lookups still run and one
    // call reports every missing name.
    if (!found)
        ADD_FAILURE() << "the window has no control named " << name.toStdString();
    return found;
}

// The numbered items name0, name1, ... up to the first number missing.
std::vector<QAction*> items(const QWidget& window, const QString& name)
{
    std::vector<QAction*> list;
    // The next name comes from the list's length: once mnuPeriod0 and mnuPeriod1 are found,
    // mnuPeriod2 is sought next. A missing mnuPeriod0 gives an empty list.
    while (QAction* item = window.findChild<QAction*>(name + QString::number(list.size())))
        list.push_back(item);
    return list;
}

} // namespace

WindowControls ui(const QWidget& window)
{
    WindowControls c;
    c.picLongGraph = find<CanvasWidget>(window, QStringLiteral("picLongGraph"));
    c.picShortGraph = find<CanvasWidget>(window, QStringLiteral("picShortGraph"));
    c.Picture1 = find<QWidget>(window, QStringLiteral("Picture1"));
    c.lblstatus = find<QLabel>(window, QStringLiteral("lblstatus"));
    c.lblMean = find<QLabel>(window, QStringLiteral("lblMean"));
    c.lblTextTip = find<QLabel>(window, QStringLiteral("lblTextTip"));
    c.lblSys = find<QLabel>(window, QStringLiteral("lblSys"));
    c.Frame1 = find<QWidget>(window, QStringLiteral("Frame1"));
    // The array's size sets how many are sought, here txtAfter0 to txtAfter4.
    for (std::size_t i = 0; i < c.txtAfter.size(); ++i)
        c.txtAfter[i] = find<QLineEdit>(window, QStringLiteral("txtAfter%1").arg(i));
    c.VScroll1 = find<QScrollBar>(window, QStringLiteral("VScroll1"));
    for (std::size_t i = 0; i < c.Opt.size(); ++i)
        c.Opt[i] = find<QRadioButton>(window, QStringLiteral("Opt%1").arg(i));
    c.chkPalse = find<QCheckBox>(window, QStringLiteral("chkPalse"));
    c.mnuStart = find<QMenu>(window, QStringLiteral("mnuStart"));
    c.mnuShort = find<QMenu>(window, QStringLiteral("mnuShort"));
    // An empty item list is not a failure here; a test must check the count itself.
    c.mnuStartSub = items(window, QStringLiteral("mnuStartSub"));
    c.mnuShortSub = items(window, QStringLiteral("mnuShortSub"));
    c.mnuEdit = find<QAction>(window, QStringLiteral("mnuEdit"));
    c.mnuHelp = find<QAction>(window, QStringLiteral("mnuHelp"));
    c.mnuQuit = find<QAction>(window, QStringLiteral("mnuQuit"));
    c.mnuPrint = find<QMenu>(window, QStringLiteral("mnuPrint"));
    c.mnuPrintOut = find<QAction>(window, QStringLiteral("mnuPrintOut"));
    c.mnuSavePdf = find<QAction>(window, QStringLiteral("mnuSavePdf"));
    c.mnuPeriod = items(window, QStringLiteral("mnuPeriod"));
    return c;
}

} // namespace sanvelo::test
