#include "readings/entry_check.h"

#include <optional>
#include <string>

#include "common/numbers.h"
#include "common/plausible.h"
#include "readings/new_line.h"

namespace sanvelo {

QString FoldTypedWidth(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'０' && u <= u'９')
            c = QChar(u'0' + (u - u'０'));
        else if (u == u'／')
            c = QLatin1Char('/');
        else if (u == u'：')
            c = QLatin1Char(':');
        else if (u == u'．')
            c = QLatin1Char('.');
        else if (u == u'－')
            c = QLatin1Char('-');
        else if (u == u'　')
            c = QLatin1Char(' ');
    }
    return out;
}

namespace {

constexpr std::size_t kDate = 0, kTime = 1, kHigh = 2, kLow = 3, kPulse = 4;

const QString& fieldName(std::size_t field)
{
    static const std::array<QString, 5> names{QStringLiteral("日付"), QStringLiteral("時刻"), QStringLiteral("最高"),
                                              QStringLiteral("最低"), QStringLiteral("脈拍")};
    return names[field];
}

QString quoted(std::size_t field, const QString& typed)
{
    return QStringLiteral("「%1」の「%2」").arg(fieldName(field), typed);
}

// The whole number the diary reads back from the field: the leading number
// rounded as the loader rounds it. Empty when the text is not a number as a
// whole or the number does not fit a reading.
std::optional<int> wholeNumber(const QString& folded)
{
    const std::string bytes = folded.toStdString();
    if (!IsNumberText(bytes))
        return std::nullopt;
    const auto v = ToInt16(LeadingNumber(bytes));
    if (!v)
        return std::nullopt;
    return *v;
}

} // namespace

std::vector<EntryQuestion> EntryQuestions(const EntryFields& typed)
{
    std::vector<EntryQuestion> questions;
    auto ask = [&](std::size_t field, EntryQuestion::Kind kind, const QString& text) {
        questions.push_back({field, kind, text});
    };
    const QString goOn = QStringLiteral("このまま保存しますか？");

    EntryFields folded;
    for (std::size_t i = 0; i < typed.size(); ++i)
        folded[i] = FoldTypedWidth(typed[i]);

    // A number typed whole; a value already questioned as unreadable is not
    // asked about again as implausible.
    std::array<std::optional<int>, 5> values;
    for (std::size_t i : {kHigh, kLow, kPulse})
        values[i] = wholeNumber(folded[i]);

    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (typed[i].isEmpty()) {
            ask(i, EntryQuestion::Kind::Empty, QStringLiteral("データが揃っていません。このまま続けますか？"));
            continue;
        }
        const QString what = quoted(i, typed[i]);
        if (i == kDate) {
            if (!ReadsAsDate(folded[i].toStdString()))
                ask(i, EntryQuestion::Kind::Unreadable, what + QStringLiteral("は日付として読めません。") + goOn);
            continue;
        }
        if (i == kTime) {
            if (!ReadsAsTimeOfDay(folded[i].toStdString()))
                ask(i, EntryQuestion::Kind::Unreadable, what + QStringLiteral("は時刻として読めません。") + goOn);
            continue;
        }
        if (!values[i]) {
            ask(i, EntryQuestion::Kind::Unreadable, what + QStringLiteral("は数値として読めません。") + goOn);
            continue;
        }
        const int v = *values[i];
        if (i == kPulse) {
            if (!plausible::Pulse(v))
                ask(i, EntryQuestion::Kind::Implausible, what + QStringLiteral("は脈拍の値としてありえません。") + goOn);
            continue;
        }
        const bool alone = i == kHigh ? plausible::High(v) : plausible::Low(v);
        if (!alone) {
            ask(i, EntryQuestion::Kind::Implausible, what + QStringLiteral("は血圧の値としてありえません。") + goOn);
            continue;
        }
        // The low value is held against the high one only when that one was
        // typed as a plausible number itself.
        if (i == kLow && values[kHigh] && plausible::High(*values[kHigh]) && v >= *values[kHigh])
            ask(i, EntryQuestion::Kind::Implausible,
                what + QStringLiteral("は") + quoted(kHigh, typed[kHigh]) +
                    QStringLiteral("以上で、血圧の値としてありえません。") + goOn);
    }
    return questions;
}

} // namespace sanvelo
