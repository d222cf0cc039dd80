#pragma once

#include <QString>
#include <QStringList>
#include <deque>

#include "platform/dialogs.h"

namespace sanvelo::test {

// Answers questions from a queue (Yes when it runs dry) and records every
// text shown, so no test ever blocks on a modal box.
class ScriptedDialogs final : public Dialogs {
public:
    bool AskYesNo(const QString& text) override
    {
        asked.push_back(text);
        if (answers.empty())
            return true;
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Tell(const QString& text) override { told.push_back(text); }

    std::deque<bool> answers;
    QStringList asked;
    QStringList told;
};

} // namespace sanvelo::test
