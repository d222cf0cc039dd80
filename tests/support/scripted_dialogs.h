#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QDialog>

#include "platform/dialogs.h"

namespace sanvelo::test {

// Answers questions from a queue (Yes when it runs dry) and records every
// text shown, so no test ever blocks on a modal box. The file and print
// dialogs answer from queues of their own and are cancelled when those run dry.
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
    // Answered from the same queue; also recorded apart, so a test sees which
    // questions had No as their default.
    bool AskYesNoDefaultNo(const QString& text) override
    {
        askedDefaultNo.push_back(text);
        return AskYesNo(text);
    }
    void Tell(const QString& text) override { told.push_back(text); }
    QString AskSaveFileName(const QString& title, const QString& proposedPath, const QString& filter) override
    {
        saveTitles.push_back(title);
        proposedPaths.push_back(proposedPath);
        saveFilters.push_back(filter);
        if (saveNames.empty())
            return {};
        QString name = saveNames.front();
        saveNames.pop_front();
        return name;
    }
    bool AskPrinter(QPrinter& printer) override
    {
        ++printDialogs;
        if (printerSteps.empty())
            return false;
        auto step = std::move(printerSteps.front());
        printerSteps.pop_front();
        return step(printer);
    }

    std::optional<QString> AskText(const QString& title, const QString& label, const QString& current) override
    {
        textTitles.push_back(title);
        textLabels.push_back(label);
        textCurrents.push_back(current);
        if (texts.empty())
            return std::nullopt;
        const bool cancelled = !texts.front().has_value();
        const QString text = texts.front().value_or(QString());
        texts.pop_front();
        if (cancelled)
            return std::nullopt;
        return text;
    }

    QString AskOpenFileName(const QString& title, const QString& folder, const QString& filter) override
    {
        openTitles.push_back(title);
        openFolders.push_back(folder);
        openFilters.push_back(filter);
        if (openNames.empty())
            return {};
        QString name = openNames.front();
        openNames.pop_front();
        return name;
    }
    std::optional<int> AskChoice(const QString& title, const QString& label, const QStringList& items,
                                 int current) override
    {
        choiceTitles.push_back(title);
        choiceLabels.push_back(label);
        choiceItems.push_back(items);
        choiceCurrents.push_back(current);
        if (choices.empty())
            return std::nullopt;
        const std::optional<int> chosen = choices.front();
        choices.pop_front();
        return chosen;
    }
    // Shows the dialog without blocking and hands it to the next step, which
    // drives it (with keys, as a person would) and ends it; the dialog is
    // rejected when the queue runs dry or the step leaves it open.
    int RunDialog(QDialog& dialog) override
    {
        ++dialogsRun;
        if (dialogSteps.empty())
            return QDialog::Rejected;
        auto step = std::move(dialogSteps.front());
        dialogSteps.pop_front();
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        step(dialog);
        const int result = dialog.result();
        dialog.hide();
        return result;
    }

    std::deque<bool> answers;
    QStringList asked;
    QStringList askedDefaultNo;
    QStringList told;

    // The files the save dialogs choose, in turn; an empty one cancels.
    std::deque<QString> saveNames;
    QStringList saveTitles;
    QStringList proposedPaths;
    QStringList saveFilters;
    // What the print dialogs do to the printer, in turn; false cancels.
    std::deque<std::function<bool(QPrinter&)>> printerSteps;
    int printDialogs = 0;
    // What the text dialogs answer, in turn; nothing cancels, as does an
    // empty queue.
    std::deque<std::optional<QString>> texts;
    QStringList textTitles;
    QStringList textLabels;
    QStringList textCurrents;
    // The files the open dialogs choose, in turn; none cancels.
    std::deque<QString> openNames;
    QStringList openTitles;
    QStringList openFolders;
    QStringList openFilters;
    // What the choice dialogs answer, in turn; nothing cancels, as does an
    // empty queue.
    std::deque<std::optional<int>> choices;
    QStringList choiceTitles;
    QStringList choiceLabels;
    std::vector<QStringList> choiceItems;
    std::vector<int> choiceCurrents;
    // What drives each dialog run, in turn.
    std::deque<std::function<void(QDialog&)>> dialogSteps;
    int dialogsRun = 0;
};

} // namespace sanvelo::test
