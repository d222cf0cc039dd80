/*
 * Reads the local wall-clock time through Qt and turns it into the program's DateTime, to the
 * second.
 */
#include "platform/clock.h"

#include <QDateTime>

namespace sanvelo {

DateTime SystemClock::Now() const
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    // If fromParts rejects the parts, Now gives DateTime::zero() instead.
    return DateTime::fromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second())
        .value_or(DateTime::zero());
}

} // namespace sanvelo
