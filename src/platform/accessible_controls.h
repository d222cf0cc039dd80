#pragma once

// What a screen reader is told about controls whose Qt interface says too
// little or the wrong thing. Each function puts an interface of our own in
// place of the one Qt would give the control; call it once, when the control
// is made, before the window is shown.

#include <QString>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QScrollBar;
class QTextBrowser;
class QWidget;

namespace sanvelo {

// A one-line entry field as Qt presents it, but with its text attributes in
// one run over the whole text. Qt's own gives every character an empty run
// ending where it starts, and a reader that joins the runs stops one
// character short: "26/12/13" was read as "26/12/1".
void MakeEntryField(QLineEdit* field);

// A panel along the window's foot that holds the status labels: a status bar.
void MakeStatusBar(QWidget* strip);

// A label of the status strip: its name and value are the text it shows (a
// reader speaks a label's name), its description says what it shows; while
// it shows nothing, its name is that description.
void MakeStatusLabel(QLabel* label, const QString& whatItShows);
// Tells readers that a status label's text changed (after setText).
void StatusLabelChanged(QLabel* label);

// The minute spinner, a scroll bar that rests at 0, as the spin button it is:
// its value is the time of day it steps, `timeText` ("15:04"), as minutes of
// the day and as text. Call `SpinnerTimeChanged` when that time changes.
void MakeMinuteSpinner(QScrollBar* spinner, std::function<QString()> timeText);
void SpinnerTimeChanged(QScrollBar* spinner);

// A menu item whose caption is a bare number or date: the caption stays what
// the menu shows and the program matches, the reader is told `spoken` too.
void DescribeMenuItem(QAction* item, const QString& spoken);

// Minutes of the day of an "hh:mm" text, or -1.
int MinutesOfDay(const QString& hhmm);

} // namespace sanvelo
