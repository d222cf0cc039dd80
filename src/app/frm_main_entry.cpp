// What the entry panel makes of what is typed before a reading is saved: the
// questions about fields that are not a reading, and the date and time the
// program filled in, kept fresh while nobody has touched them.

#include <QLineEdit>

#include <cstdlib>

#include "app/frm_main.h"
#include "common/calendar.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "readings/entry_check.h"

namespace sanvelo {

bool frmMain::confirmTypedFields()
{
    EntryFields typed;
    for (std::size_t i = 0; i < typed.size(); ++i)
        typed[i] = txtAfter[i]->text();
    for (const EntryQuestion& q : EntryQuestions(typed)) {
        // An empty field keeps its old question, Yes by default; No changes
        // nothing at all.
        if (q.kind == EntryQuestion::Kind::Empty) {
            if (!m_dialogs->AskYesNo(q.text))
                return false;
            continue;
        }
        // Text that is not a reading is most likely a slip: No, the default,
        // goes back to the field with its text selected for retyping.
        if (!m_dialogs->AskYesNoDefaultNo(q.text)) {
            QLineEdit* field = txtAfter[q.field];
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
            return false;
        }
    }
    return true;
}

void frmMain::fillDateTime(const DateTime& now)
{
    // Filling in is not typing: the closing question stays as it was.
    const bool dirty = m_dirty;
    txtAfter[kDateField]->setText(QString::fromStdString(FormatDateTime(now, DatePattern::YyMmDd)));
    txtAfter[kTimeField]->setText(QString::fromStdString(FormatDateTime(now, DatePattern::HhMm)));
    m_dirty = dirty;
    keepDateTimeAsFilled(now);
}

void frmMain::keepDateTimeAsFilled(const DateTime& at)
{
    m_filledDate = txtAfter[kDateField]->text();
    m_filledTime = txtAfter[kTimeField]->text();
    m_filledAt = at;
}

void frmMain::refreshStaleDateTime()
{
    if (!m_loaded)
        return;
    // What the user typed or stepped is theirs.
    if (txtAfter[kDateField]->text() != m_filledDate || txtAfter[kTimeField]->text() != m_filledTime)
        return;
    // Ten minutes or a new day: no longer the same occasion. A clock set back
    // counts as well as one gone forward.
    const DateTime now = m_clock->Now();
    if (DayDiff(m_filledAt, now) == 0 && std::llabs(MinuteDiff(m_filledAt, now)) < 10)
        return;
    fillDateTime(now);
}

} // namespace sanvelo
