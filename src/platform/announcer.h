#pragma once

// Says a short text to a screen reader without moving the keyboard focus: the
// outcome of a command that ends without a dialog ("OK" after a save, a PDF
// written). Qt has no call for it, so the announcer is a tiny notification
// object in the window that is shown anew with each text; screen readers
// speak a notification as it appears, wherever the focus is.

#include <QString>
#include <QTimer>
#include <QWidget>

namespace sanvelo {

class Announcer final : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);

    // Speaks `text` now; the same text again is spoken again.
    void Say(const QString& text);
    // The last text said, for tests.
    const QString& Text() const { return m_text; }

signals:
    // After every Say, for tests and logs.
    void said(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    QString m_text;
    // Hides the notification again once it has been heard, so a reader going
    // over the window later does not find the old news among what it shows.
    QTimer m_expiry;
};

} // namespace sanvelo
