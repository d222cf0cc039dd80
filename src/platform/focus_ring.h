#pragma once

// A ring in a clear colour around whichever control of a panel has the
// keyboard focus. Some controls show nothing of their own when they have it (a
// scroll bar, option buttons reached without the keyboard), and a caret alone
// is easily lost under a magnifier. The ring is drawn on the panel, just
// outside the control, so the control keeps its size and its text its room.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace sanvelo {

class FocusRing final : public QObject {
public:
    // Pixels, drawn outside the control's edge.
    static constexpr int Width = 2;
    // A strong blue: clear on the light button face and beside white fields.
    static QColor Colour() { return QColor(0x00, 0x58, 0xD0); }

    // Draws on `panel`, whose children the watched controls are.
    explicit FocusRing(QWidget* panel);

    // Shows the ring around `control` whenever it has the focus.
    void Watch(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect ringRect() const;
    void moveTo(QWidget* control);

    QWidget* m_panel;
    QPointer<QWidget> m_control; // the one with the focus, or none
};

} // namespace sanvelo
