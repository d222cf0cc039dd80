// Apple Health's export.xml, streamed: a blood-pressure correlation holds a
// systolic and a diastolic sample; the pulse is a heart-rate record of the
// same minute, which may stand anywhere in the file. The first pass reads
// the correlations; a second pass, only when one of them has no pulse yet,
// looks for heart rates at their minutes, so no list of every heart rate the
// watch ever took is kept.

#include <QXmlStreamReader>

#include <unordered_map>

#include "exchange/pulse_matching.h"
#include "exchange/readers.h"
#include "exchange/time_text.h"

namespace sanvelo::exchange {

namespace {

constexpr qint64 kChunk = 64 * 1024;

const QLatin1String kCorrelation("HKCorrelationTypeIdentifierBloodPressure");
const QLatin1String kSystolic("HKQuantityTypeIdentifierBloodPressureSystolic");
const QLatin1String kDiastolic("HKQuantityTypeIdentifierBloodPressureDiastolic");
const QLatin1String kHeartRate("HKQuantityTypeIdentifierHeartRate");

struct Pressure {
    std::int64_t line = 0;
    std::optional<DateTime> at;
    QString startText;
    std::optional<double> high, low, pulse;
};

std::optional<double> number(QStringView text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// Feeds the XML reader the device a chunk at a time; false when the progress
// cancelled, the device failed, or the XML is broken (error set).
class XmlPass {
public:
    XmlPass(QIODevice& device, const Progress& progress, std::int64_t total, std::int64_t done)
        : m_device(device), m_progress(progress), m_total(total), m_done(done)
    {
    }

    // The next start element, or false at the end.
    template <typename OnStart, typename OnEnd>
    bool Run(OnStart&& onStart, OnEnd&& onEnd, QString& error, bool& cancelled)
    {
        QByteArray buffer;
        for (;;) {
            while (!m_xml.atEnd()) {
                const auto token = m_xml.readNext();
                if (token == QXmlStreamReader::StartElement)
                    onStart(m_xml);
                else if (token == QXmlStreamReader::EndElement)
                    onEnd(m_xml);
            }
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
                if (m_xml.hasError()) {
                    error = QString::fromUtf8("XML が読めません（%1 行目）: %2")
                                .arg(m_xml.lineNumber())
                                .arg(m_xml.errorString());
                    return false;
                }
                return true;
            }
            buffer.resize(kChunk);
            const qint64 got = m_device.read(buffer.data(), kChunk);
            if (got < 0) {
                error = QString::fromUtf8("ファイルを読み終える前に読めなくなりました。");
                return false;
            }
            if (got == 0) {
                error = QString::fromUtf8("XML が途中で終わっています（%1 行目）。").arg(m_xml.lineNumber());
                return false;
            }
            m_done += got;
            if (m_progress && !m_progress(m_done, std::max(m_total, m_done))) {
                cancelled = true;
                return false;
            }
            buffer.resize(got);
            m_xml.addData(buffer);
        }
    }
    std::int64_t done() const { return m_done; }

private:
    QIODevice& m_device;
    const Progress& m_progress;
    std::int64_t m_total;
    std::int64_t m_done;
    QXmlStreamReader m_xml;
};

} // namespace

void ReadAppleHealth(QIODevice& device, const ImportOptions& options, const Progress& progress,
                     std::string_view diaryBytes, ImportPreview& preview)
{
    const bool twoPasses = !device.isSequential();
    const qint64 size = device.size();
    const qint64 start = device.pos();
    std::vector<Pressure> pressures;
    // Heart rates met in the first pass, by minute: only for minutes a
    // pressure already read has, so that the common order (samples before
    // or beside their correlation) needs no second pass.
    PendingPulses pending; // minute -> pressures without pulse, in file order
    std::int64_t pulseless = 0;
    bool inCorrelation = false;
    bool sawHealthData = false;
    Pressure current;

    auto timeOf = [&](QStringView text) -> std::optional<DateTime> {
        const auto t = ParseIsoTime(text);
        return t ? std::optional<DateTime>(LocalTime(*t, options.zone)) : std::nullopt;
    };

    XmlPass first(device, progress, twoPasses ? 2 * size : size, 0);
    const bool read = first.Run(
        [&](QXmlStreamReader& xml) {
            const QStringView name = xml.name();
            if (name == u"HealthData") {
                sawHealthData = true;
                return;
            }
            const QXmlStreamAttributes a = xml.attributes();
            if (name == u"Correlation" && a.value(QLatin1String("type")) == kCorrelation) {
                inCorrelation = true;
                current = Pressure{};
                current.line = xml.lineNumber();
                current.startText = a.value(QLatin1String("startDate")).toString();
                current.at = timeOf(current.startText);
                return;
            }
            if (name != u"Record")
                return;
            const QStringView type = a.value(QLatin1String("type"));
            if (inCorrelation && type == kSystolic)
                current.high = number(a.value(QLatin1String("value")));
            else if (inCorrelation && type == kDiastolic)
                current.low = number(a.value(QLatin1String("value")));
            else if (type == kHeartRate) {
                const auto at = timeOf(a.value(QLatin1String("startDate")));
                if (!at)
                    return;
                if (TakePending(pending, MinuteKey(*at), pressures, number(a.value(QLatin1String("value")))))
                    --pulseless;
            }
        },
        [&](QXmlStreamReader& xml) {
            if (inCorrelation && xml.name() == u"Correlation") {
                inCorrelation = false;
                if (current.at)
                    pending[MinuteKey(*current.at)].push_back(pressures.size());
                if (current.at)
                    ++pulseless;
                pressures.push_back(current);
            }
        },
        preview.error, preview.cancelled);
    if (!read)
        return;
    if (!sawHealthData) {
        preview.error = QString::fromUtf8("Apple ヘルスケアの書き出し（HealthData）ではありません。");
        return;
    }
    preview.columns = {QStringLiteral("startDate"), QStringLiteral("Systolic"), QStringLiteral("Diastolic"),
                       QStringLiteral("HeartRate")};

    // Heart rates written before their pressure's correlation.
    if (pulseless > 0 && twoPasses && device.seek(start)) {
        XmlPass second(device, progress, 2 * size, first.done());
        if (!second.Run(
                [&](QXmlStreamReader& xml) {
                    if (xml.name() != u"Record")
                        return;
                    const QXmlStreamAttributes a = xml.attributes();
                    if (a.value(QLatin1String("type")) != kHeartRate)
                        return;
                    const auto at = timeOf(a.value(QLatin1String("startDate")));
                    if (!at)
                        return;
                    TakePending(pending, MinuteKey(*at), pressures, number(a.value(QLatin1String("value"))));
                },
                [](QXmlStreamReader&) {}, preview.error, preview.cancelled))
            return;
    }
    if (progress && !progress(std::max<std::int64_t>(size, 1), std::max<std::int64_t>(size, 1))) {
        preview.cancelled = true;
        return;
    }

    ReadingCollector collector(diaryBytes);
    for (const Pressure& p : pressures) {
        if (preview.sampleRows.size() < kSampleRows)
            preview.sampleRows.push_back({p.startText, p.high ? QString::number(*p.high) : QString(),
                                          p.low ? QString::number(*p.low) : QString(),
                                          p.pulse ? QString::number(*p.pulse) : QString()});
        if (!p.at)
            collector.Reject(p.line, QString::fromUtf8("日時「%1」が読めません").arg(p.startText));
        else if (!p.high || !p.low)
            collector.Reject(p.line, QString::fromUtf8("最高血圧か最低血圧の値がありません"));
        else
            collector.AddValues(p.line, *p.at, *p.high, *p.low, p.pulse, QString());
    }
    collector.Finish(preview);
}

} // namespace sanvelo::exchange
