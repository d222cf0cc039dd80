// A FHIR R4 Bundle, streamed: the file is scanned a character at a time and
// only one entry of its "entry" array is held at once (and parsed as a small
// JSON document), so a bundle of years of readings costs time, not memory.
// Blood pressure is an Observation coded LOINC 85354-9 with the components
// 8480-6 (systolic) and 8462-4 (diastolic); the pulse is a component 8867-4
// or an Observation 8867-4 of the same minute.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unordered_map>

#include "exchange/pulse_matching.h"
#include "exchange/readers.h"
#include "exchange/text_source.h"
#include "exchange/time_text.h"

namespace sanvelo::exchange {

namespace {

// An entry larger than this is no single reading.
constexpr qsizetype kMaxEntry = 1024 * 1024;
// Limits the bracket stack. Deeper input is rejected before m_stack is indexed past its end.
constexpr int kMaxDepth = 256;

// One 85354-9 Observation as read, before any checks. line is where its entry starts, and whenText
// is the raw time kept for the preview and error messages. at is set only when that time parses,
// and the values stay empty when their component is missing so they can be rejected later.
struct Pressure {
    std::int64_t line = 0;
    std::optional<DateTime> at;
    QString whenText;
    std::optional<double> high, low, pulse;
    QString note;
};

// Scans the text for the root object's "entry" array and hands each element
// to onEntry (its text, the line it starts on; empty text when too large).
class BundleScanner {
public:
    // Feeds every character of every decoded chunk to step and stops at the first error. At the
    // end it checks, in this order, for a cancelled or failed source (leaving error untouched),
    // empty input, unclosed brackets or strings, and a root resourceType other than Bundle.
    // onEntry has already run for earlier entries before any of these checks.
    template <typename OnEntry>
    bool Run(TextSource& source, OnEntry&& onEntry, QString& error)
    {
        QString chunk;
        while (source.Next(chunk)) {
            for (const QChar c : chunk) {
                if (!step(c, onEntry, error))
                    return false;
            }
        }
        if (source.cancelled() || source.failed())
            return false;
        if (!m_started) {
            error = QString::fromUtf8("JSON が空です。");
            return false;
        }
        if (m_depth != 0 || m_inString) {
            error = QString::fromUtf8("JSON が途中で終わっています（%1 行目）。").arg(m_line);
            return false;
        }
        if (m_rootType != QLatin1String("Bundle")) {
            error = QString::fromUtf8("FHIR の Bundle ではありません。");
            return false;
        }
        return true;
    }

private:
    template <typename OnEntry>
    bool step(QChar c, OnEntry& onEntry, QString& error)
    {
        // Newlines are counted inside strings too, so m_line is always the physical line.
        if (c == u'\n')
            ++m_line;
        // Capture happens before string handling, so the entry text keeps quotes, escapes and
        // whitespace. Characters past kMaxEntry are dropped and the entry is marked too big, but
        // they are still scanned so the brackets stay balanced.
        if (m_capturing) {
            if (m_entry.size() < kMaxEntry)
                m_entry.append(c);
            else
                m_tooBig = true;
        }
        // Inside a string, only escapes and the closing quote matter: a backslash makes the next
        // character count as plain text, so \" does not end the string. Only strings at the root's
        // level are collected, and only up to 64 characters, which is enough for keys like
        // "resourceType" and "entry".
        if (m_inString) {
            if (m_escape)
                m_escape = false;
            else if (c == u'\\')
                m_escape = true;
            else if (c == u'"') {
                m_inString = false;
                if (m_depth == 1) {
                    // A root-level string read after a colon is a value; when the current key is
                    // resourceType, it becomes the root type. Every root-level string also becomes
                    // m_lastString, so a colon after it turns it into the key.
                    if (m_valueString && m_key == QLatin1String("resourceType"))
                        m_rootType = m_text;
                    m_lastString = m_text;
                }
            } else if (m_depth == 1 && m_text.size() < 64) {
                m_text.append(c);
            }
            return true;
        }
        if (c.isSpace())
            return true;
        // The first character that is not a space must be '{'. After the root closes and the depth
        // is back to 0, any further non-space character is an error.
        if (!m_started) {
            if (c != u'{') {
                error = QString::fromUtf8("JSON のオブジェクトではありません。");
                return false;
            }
            m_started = true;
        } else if (m_depth == 0) {
            error = QString::fromUtf8("JSON の終わりの後に文字があります（%1 行目）。").arg(m_line);
            return false;
        }
        switch (c.unicode()) {
        case u'"':
            m_inString = true;
            m_valueString = m_afterColon;
            m_text.clear();
            break;
        case u'{':
        case u'[':
            // The entry array is recognised only as the value of the root key "entry". It is
            // checked before the push, so the array becomes depth 2, and each object opened at
            // depth 2 inside it is one entry. Array elements that are not objects are never
            // captured.
            if (m_depth == 1 && c == u'[' && m_afterColon && m_key == QLatin1String("entry"))
                m_inEntries = true;
            if (m_inEntries && m_depth == 2 && c == u'{') {
                m_capturing = true;
                m_tooBig = false;
                m_entry = QString(c);
                m_entryLine = m_line;
            }
            if (m_depth >= kMaxDepth) {
                error = QString::fromUtf8("JSON の入れ子が深すぎます（%1 行目）。").arg(m_line);
                return false;
            }
            // The stack holds the closing bracket expected for each open level, and a later '}' or
            // ']' is compared against it.
            m_stack[m_depth++] = c.unicode() == u'{' ? u'}' : u']';
            break;
        case u'}':
        case u']':
            // A closing bracket with nothing open, or of the wrong kind, stops the scan.
            if (m_depth == 0 || m_stack[m_depth - 1] != c.unicode()) {
                error = QString::fromUtf8("JSON の括弧が合いません（%1 行目）。").arg(m_line);
                return false;
            }
            --m_depth;
            // Depth 2 after the pop means the entry's own object has just closed. Empty text tells
            // onEntry that the entry was too big.
            if (m_capturing && m_depth == 2) {
                m_capturing = false;
                onEntry(m_tooBig ? QString() : m_entry, m_entryLine);
                m_entry.clear();
            }
            if (m_inEntries && m_depth == 1)
                m_inEntries = false;
            break;
        // Only root-level strings set m_lastString, so keys nested inside entries never change
        // m_key.
        case u':':
            if (m_depth == 1)
                m_key = m_lastString;
            break;
        case u',':
            break;
        default:
            break;
        }
        // Spaces return early above, so m_afterColon survives whitespace. In "entry" : [ the colon
        // sets it, and the '[' still sees it.
        if (m_depth == 1)
            m_afterColon = c == u':';
        return true;
    }

    bool m_started = false;
    bool m_inString = false;
    bool m_escape = false;
    bool m_afterColon = false;  // the last character at the root's level was a colon
    bool m_valueString = false; // the string being read is a value at the root's level
    bool m_inEntries = false;
    bool m_capturing = false;
    bool m_tooBig = false;
    int m_depth = 0;
    char16_t m_stack[kMaxDepth] = {};
    std::int64_t m_line = 1;
    std::int64_t m_entryLine = 0;
    QString m_text, m_lastString, m_key, m_rootType;
    QString m_entry;
};

// A match on any coding's code is enough, whatever system it names.
bool hasCode(const QJsonObject& codeable, QLatin1String code)
{
    for (const QJsonValue coding : codeable.value(QLatin1String("coding")).toArray())
        if (coding.toObject().value(QLatin1String("code")).toString() == code)
            return true;
    return false;
}

// Only JSON numbers count; a value written as the string "120" gives nullopt.
std::optional<double> quantity(const QJsonObject& holder)
{
    const QJsonValue v = holder.value(QLatin1String("valueQuantity")).toObject().value(QLatin1String("value"));
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// Tries effectiveDateTime, then effectiveInstant, then effectivePeriod.start. The result is empty
// when none of them is present.
QString effective(const QJsonObject& o)
{
    for (const char* key : {"effectiveDateTime", "effectiveInstant"}) {
        const QString t = o.value(QLatin1String(key)).toString();
        if (!t.isEmpty())
            return t;
    }
    return o.value(QLatin1String("effectivePeriod")).toObject().value(QLatin1String("start")).toString();
}

} // namespace

void ReadFhir(QIODevice& device, const ImportOptions& options, const Progress& progress, std::string_view diaryBytes,
              ImportPreview& preview)
{
    // Only a seekable device gets the second pass. The progress total is doubled in that case so
    // the two passes share one bar.
    const bool twoPasses = !device.isSequential();
    const qint64 size = device.size();
    const qint64 start = device.pos();
    std::vector<Pressure> pressures;
    std::vector<std::pair<std::int64_t, QString>> broken; // entries that do not read
    // Maps a minute to the indexes in pressures of readings still without a pulse.
    PendingPulses pending; // minute -> pressures without pulse, in file order
    // Parses ISO time text and converts it with LocalTime for options.zone; unparseable text gives
    // nullopt.
    auto timeOf = [&](const QString& text) -> std::optional<DateTime> {
        const auto t = ParseIsoTime(text);
        return t ? std::optional<DateTime>(LocalTime(*t, options.zone)) : std::nullopt;
    };
    // A heart-rate Observation: the pulse of a pressure of its minute.
    auto heartRate = [&](const QJsonObject& o) {
        const auto at = timeOf(effective(o));
        if (!at)
            return;
        // A heart rate without a readable time is dropped. Otherwise its minute, the pressures and
        // its value go to TakePending.
        TakePending(pending, MinuteKey(*at), pressures, quantity(o));
    };

    TextSource firstSource(device, preview.encoding.encoding, progress, twoPasses ? 2 * size : size);
    BundleScanner first;
    const bool read = first.Run(
        firstSource,
        [&](const QString& text, std::int64_t line) {
            // Empty text is the scanner's sign that the entry was too big.
            if (text.isEmpty()) {
                broken.emplace_back(line, QString::fromUtf8("項目が大きすぎます"));
                return;
            }
            QJsonParseError parseError;
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
            if (doc.isNull()) {
                broken.emplace_back(line, QString::fromUtf8("項目の JSON が読めません: %1").arg(parseError.errorString()));
                return;
            }
            // Entries that are not Observations are skipped without being counted as broken.
            const QJsonObject o = doc.object().value(QLatin1String("resource")).toObject();
            if (o.value(QLatin1String("resourceType")).toString() != QLatin1String("Observation"))
                return;
            const QJsonObject code = o.value(QLatin1String("code")).toObject();
            if (hasCode(code, QLatin1String("85354-9"))) {
                Pressure p;
                p.line = line;
                p.whenText = effective(o);
                p.at = timeOf(p.whenText);
                // Within one Observation, a later component with the same code overwrites the
                // earlier value.
                for (const QJsonValue c : o.value(QLatin1String("component")).toArray()) {
                    const QJsonObject component = c.toObject();
                    const QJsonObject cc = component.value(QLatin1String("code")).toObject();
                    if (hasCode(cc, QLatin1String("8480-6")))
                        p.high = quantity(component);
                    else if (hasCode(cc, QLatin1String("8462-4")))
                        p.low = quantity(component);
                    else if (hasCode(cc, QLatin1String("8867-4")))
                        p.pulse = quantity(component);
                }
                QStringList notes;
                for (const QJsonValue n : o.value(QLatin1String("note")).toArray())
                    notes.append(n.toObject().value(QLatin1String("text")).toString());
                p.note = notes.join(u' ');
                // Only pressures with a readable time and no pulse component wait for a heart-rate
                // Observation. The index is taken before push_back, so it equals the new element's
                // position.
                if (p.at && !p.pulse)
                    pending[MinuteKey(*p.at)].push_back(pressures.size());
                pressures.push_back(std::move(p));
            } else if (hasCode(code, QLatin1String("8867-4"))) {
                heartRate(o);
            }
        },
        preview.error);
    // Cancellation and failure are checked before read, because Run returns false for them without
    // setting an error; failure gets its own message here.
    if (firstSource.cancelled()) {
        preview.cancelled = true;
        return;
    }
    if (firstSource.failed()) {
        preview.error = QString::fromUtf8("ファイルを読み終える前に読めなくなりました。");
        return;
    }
    if (!read)
        return;
    // The column names shown above the preview's sample rows, in the same order as the row fields.
    preview.columns = {QStringLiteral("effectiveDateTime"), QStringLiteral("8480-6"), QStringLiteral("8462-4"),
                       QStringLiteral("8867-4"), QStringLiteral("note")};

    // Heart rates that came before their pressure.
    if (!pending.empty() && twoPasses && device.seek(start)) {
        // Progress continues from where the first pass stopped. Only entries whose text contains
        // 8867-4 are parsed, and parse and scan errors are ignored here because the first pass has
        // already reported them.
        TextSource secondSource(device, preview.encoding.encoding, progress, 2 * size, firstSource.done());
        BundleScanner second;
        QString ignored;
        second.Run(
            secondSource,
            [&](const QString& text, std::int64_t) {
                if (text.isEmpty() || !text.contains(QLatin1String("8867-4")))
                    return;
                const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object().value(QLatin1String("resource")).toObject();
                if (o.value(QLatin1String("resourceType")).toString() == QLatin1String("Observation") &&
                    hasCode(o.value(QLatin1String("code")).toObject(), QLatin1String("8867-4")))
                    heartRate(o);
            },
            ignored);
        if (secondSource.cancelled()) {
            preview.cancelled = true;
            return;
        }
    }

    // Broken entries are rejected first, then each pressure is handled in file order.
    ReadingCollector collector(diaryBytes);
    for (const auto& [line, why] : broken)
        collector.Reject(line, why);
    for (const Pressure& p : pressures) {
        // The sample rows show the raw values of the first kSampleRows pressures, whether or not
        // they are later rejected.
        if (preview.sampleRows.size() < kSampleRows)
            preview.sampleRows.push_back({p.whenText, p.high ? QString::number(*p.high) : QString(),
                                          p.low ? QString::number(*p.low) : QString(),
                                          p.pulse ? QString::number(*p.pulse) : QString(), p.note});
        // An unreadable time is reported before a missing systolic or diastolic value; the pulse
        // is optional.
        if (!p.at)
            collector.Reject(p.line, QString::fromUtf8("日時「%1」が読めません").arg(p.whenText));
        else if (!p.high || !p.low)
            collector.Reject(p.line, QString::fromUtf8("最高血圧か最低血圧の値がありません"));
        else
            collector.AddValues(p.line, *p.at, *p.high, *p.low, p.pulse, p.note);
    }
    collector.Finish(preview);
}

} // namespace sanvelo::exchange
