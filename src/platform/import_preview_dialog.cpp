/*
 * Shows what an import would add to the diary and lets the user correct the format, the encoding
 * and, for a file of no known format, the column mapping. The constructor builds the controls and
 * shows the preview it was given. Any later change to a control reaches optionsChanged, which asks
 * the Previewer for a new preview with the changed options and shows that. A change that
 * showPreview makes itself while filling the controls is ignored through m_filling. m_preview and
 * m_options change together only when the Previewer returns a preview, so they stay the last
 * preview shown and the options that made it.
 */
#include "platform/import_preview_dialog.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringDecoder>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sanvelo {

using namespace exchange;

namespace {

// The formats offered, in the order a person meets them.
constexpr ImportFormat kFormats[] = {ImportFormat::OwnCsv,      ImportFormat::BpmFl,       ImportFormat::Obpm,
                                     ImportFormat::Omblepy,     ImportFormat::IsoTimestamp, ImportFormat::Sectioned,
                                     ImportFormat::AppleHealth, ImportFormat::Fhir,        ImportFormat::Generic};
// The encodings offered; a file's detected encoding that is not among these leaves the first one
// selected.
constexpr TextEncoding kEncodings[] = {TextEncoding::Utf8, TextEncoding::Cp932, TextEncoding::Utf16LE,
                                       TextEncoding::Utf16BE};

// A format without a title of its own is listed under its name.
QString formatCaption(ImportFormat format)
{
    const QString title = FormatTitle(format);
    return title.isEmpty() ? FormatName(format) : title;
}

// Pads to two digits with zeros: 7 gives "07", 12 gives "12".
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Selects the item whose data is `value`, without telling anyone.
void selectData(QComboBox* box, int value)
{
    // A value no item holds selects the first item. The box still emits currentIndexChanged, so
    // callers make the change under m_filling.
    const int at = box->findData(value);
    box->setCurrentIndex(at < 0 ? 0 : at);
}

} // namespace

QStringList ImportCountLines(const ImportPreview& preview)
{
    // Joined with a full-width space under the table; the second count is of the new readings, all
    // of them, not only those the table shows.
    return {QStringLiteral("読んだ行：%1").arg(preview.rowsRead),
            QStringLiteral("新しい読み取り：%1").arg(preview.readings.size()),
            QStringLiteral("日記にある読み取り：%1").arg(preview.duplicates),
            QStringLiteral("除外した行：%1").arg(preview.rejected.size())};
}

QString RejectedRowText(const RejectedRow& row)
{
    // The line number comes first, then the reason, as in "12 行目：…".
    return QStringLiteral("%1 行目：%2").arg(row.sourceLine).arg(row.reason);
}

// m_separator is the separator guessed for the file; fillMapping needs it to guess a mapping when
// the options hold none.
ImportPreviewDialog::ImportPreviewDialog(const QString& fileName, ImportPreview preview, ImportOptions options,
                                         NoteEncoding notes, char separator, Previewer previewer, QWidget* parent)
    : QDialog(parent), m_preview(std::move(preview)), m_options(std::move(options)), m_notes(notes),
      m_separator(separator), m_previewer(std::move(previewer))
{
    setObjectName(QStringLiteral("dlgImportPreview"));
    setWindowTitle(QStringLiteral("読み込み - %1").arg(fileName));
    // The controls must exist before showPreview fills them.
    build(fileName);
    showPreview(m_preview);
}

void ImportPreviewDialog::build(const QString& fileName)
{
    auto* layout = new QVBoxLayout(this);
    auto* file = new QLabel(QStringLiteral("ファイル：%1").arg(fileName), this);
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(file);

    auto* recognised = new QFormLayout;
    cmbFormat = new QComboBox(this);
    cmbFormat->setObjectName(QStringLiteral("cmbFormat"));
    // Each item's data is the enum's value as an int; selectData and optionsChanged cast it back,
    // so the enum values must stay distinct.
    for (ImportFormat f : kFormats)
        cmbFormat->addItem(formatCaption(f), static_cast<int>(f));
    auto* formatLabel = new QLabel(QStringLiteral("形式(&F)："), this);
    formatLabel->setBuddy(cmbFormat);
    cmbFormat->setAccessibleName(QStringLiteral("形式"));
    recognised->addRow(formatLabel, cmbFormat);

    cmbEncoding = new QComboBox(this);
    cmbEncoding->setObjectName(QStringLiteral("cmbEncoding"));
    for (TextEncoding e : kEncodings) {
        const QString title = EncodingTitle(e);
        // An encoding with no title is listed by its number.
        cmbEncoding->addItem(title.isEmpty() ? QString::number(static_cast<int>(e)) : title, static_cast<int>(e));
    }
    auto* encodingLabel = new QLabel(QStringLiteral("文字コード(&E)："), this);
    encodingLabel->setBuddy(cmbEncoding);
    cmbEncoding->setAccessibleName(QStringLiteral("文字コード"));
    recognised->addRow(encodingLabel, cmbEncoding);
    layout->addLayout(recognised);

    // The generic mapping: which column holds what, and how it is written.
    grpMapping = new QGroupBox(QStringLiteral("列の割り当て（形式が分からないファイル）"), this);
    grpMapping->setObjectName(QStringLiteral("grpMapping"));
    auto* mapping = new QFormLayout(grpMapping);
    // These two arrays, the values in fillMapping and the fields in optionsChanged all follow one
    // order. Each holds seven entries, and the loop runs over cmbColumn.size(), so cmbColumn must
    // hold no more than seven boxes.
    const QString columnNames[] = {QStringLiteral("日付"), QStringLiteral("時刻"), QStringLiteral("日時"),
                                   QStringLiteral("最高血圧"), QStringLiteral("最低血圧"), QStringLiteral("脈拍"),
                                   QStringLiteral("メモ")};
    const char* objectNames[] = {"cmbDate", "cmbTime", "cmbDateTime", "cmbHigh", "cmbLow", "cmbPulse", "cmbNote"};
    for (std::size_t i = 0; i < cmbColumn.size(); ++i) {
        cmbColumn[i] = new QComboBox(grpMapping);
        cmbColumn[i]->setObjectName(QLatin1String(objectNames[i]));
        cmbColumn[i]->setAccessibleName(columnNames[i] + QStringLiteral("の列"));
        mapping->addRow(columnNames[i] + QStringLiteral("の列："), cmbColumn[i]);
    }
    cmbSeparator = new QComboBox(grpMapping);
    cmbSeparator->setObjectName(QStringLiteral("cmbSeparator"));
    cmbSeparator->setAccessibleName(QStringLiteral("区切り"));
    // The item data is the separator character's code; optionsChanged casts it back to char.
    cmbSeparator->addItem(QStringLiteral("コンマ（,）"), int(','));
    cmbSeparator->addItem(QStringLiteral("セミコロン（;）"), int(';'));
    cmbSeparator->addItem(QStringLiteral("タブ"), int('\t'));
    mapping->addRow(QStringLiteral("区切り："), cmbSeparator);
    cmbDateOrder = new QComboBox(grpMapping);
    cmbDateOrder->setObjectName(QStringLiteral("cmbDateOrder"));
    cmbDateOrder->setAccessibleName(QStringLiteral("日付の順"));
    cmbDateOrder->addItem(QStringLiteral("年 月 日"), static_cast<int>(DateOrder::YMD));
    cmbDateOrder->addItem(QStringLiteral("日 月 年"), static_cast<int>(DateOrder::DMY));
    cmbDateOrder->addItem(QStringLiteral("月 日 年"), static_cast<int>(DateOrder::MDY));
    mapping->addRow(QStringLiteral("日付の順："), cmbDateOrder);
    chkTwoDigitYear = new QCheckBox(QStringLiteral("年は2桁"), grpMapping);
    chkTwoDigitYear->setObjectName(QStringLiteral("chkTwoDigitYear"));
    chkDecimalComma = new QCheckBox(QStringLiteral("小数点はコンマ（130,0）"), grpMapping);
    chkDecimalComma->setObjectName(QStringLiteral("chkDecimalComma"));
    chkHeaderRow = new QCheckBox(QStringLiteral("1行目は列の名前"), grpMapping);
    chkHeaderRow->setObjectName(QStringLiteral("chkHeaderRow"));
    mapping->addRow(chkTwoDigitYear);
    mapping->addRow(chkDecimalComma);
    mapping->addRow(chkHeaderRow);
    layout->addWidget(grpMapping);

    // Only the first kRowsShown readings are listed; the counts below tell the whole.
    auto* readingsLabel = new QLabel(QStringLiteral("日記に書く読み取り（最初の %1 件）(&R)：").arg(kRowsShown), this);
    layout->addWidget(readingsLabel);
    tblReadings = new QTableWidget(0, 6, this);
    tblReadings->setObjectName(QStringLiteral("tblReadings"));
    tblReadings->setAccessibleName(QStringLiteral("日記に書く読み取り"));
    tblReadings->setHorizontalHeaderLabels({QStringLiteral("日付"), QStringLiteral("時刻"), QStringLiteral("最高"),
                                            QStringLiteral("最低"), QStringLiteral("脈拍"), QStringLiteral("メモ")});
    tblReadings->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblReadings->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the table rather than moving between cells, so the keyboard reaches the controls
    // after it.
    tblReadings->setTabKeyNavigation(false);
    tblReadings->verticalHeader()->setVisible(false);
    tblReadings->horizontalHeader()->setStretchLastSection(true);
    readingsLabel->setBuddy(tblReadings);
    layout->addWidget(tblReadings, 1);

    lblCounts = new QLabel(this);
    lblCounts->setObjectName(QStringLiteral("lblCounts"));
    lblCounts->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Tab focus lets a keyboard user reach the counts and select them; a label gets none by
    // default.
    lblCounts->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(lblCounts);
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    layout->addWidget(lblMessage);

    auto* rejectedLabel = new QLabel(QStringLiteral("除外した行と理由(&X)："), this);
    layout->addWidget(rejectedLabel);
    lstRejected = new QListWidget(this);
    lstRejected->setObjectName(QStringLiteral("lstRejected"));
    lstRejected->setAccessibleName(QStringLiteral("除外した行と理由"));
    rejectedLabel->setBuddy(lstRejected);
    layout->addWidget(lstRejected);

    buttons = new QDialogButtonBox(this);
    btnImport = buttons->addButton(QStringLiteral("読み込む"), QDialogButtonBox::AcceptRole);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    // Enter presses Import, unless showPreview has disabled it.
    btnImport->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Reacts only to the user's changes; showPreview sets m_filling while it changes the controls
    // itself.
    auto changed = [this] {
        if (!m_filling)
            optionsChanged();
    };
    connect(cmbFormat, &QComboBox::currentIndexChanged, this, changed);
    connect(cmbEncoding, &QComboBox::currentIndexChanged, this, changed);
    for (QComboBox* box : cmbColumn)
        connect(box, &QComboBox::currentIndexChanged, this, changed);
    connect(cmbSeparator, &QComboBox::currentIndexChanged, this, changed);
    connect(cmbDateOrder, &QComboBox::currentIndexChanged, this, changed);
    for (QCheckBox* box : {chkTwoDigitYear, chkDecimalComma, chkHeaderRow})
        connect(box, &QCheckBox::toggled, this, changed);
    resize(720, 640);
}

// Notes hold the bytes in the diary's encoding. Cp932 is decoded as Shift_JIS when Qt has that
// decoder; otherwise, and for any other encoding, as UTF-8.
QString ImportPreviewDialog::noteText(const std::string& note) const
{
    const QByteArray bytes = QByteArray::fromStdString(note);
    if (m_notes == NoteEncoding::Cp932) {
        QStringDecoder decoder("Shift_JIS");
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

// Counts commas, semicolons and tabs in the first line, outside double quotes; a quote toggles, so
// a line break between quotes does not end the line. With "a;b;c,d", semicolons 2 beat commas 1,
// giving ';'. Ties go to the comma, and a line with none of them also gives ','.
char ImportPreviewDialog::SeparatorOf(const QByteArray& head)
{
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (const char c : head) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted) {
            comma += c == ',';
            semicolon += c == ';';
            tab += c == '\t';
        }
    }
    if (tab > comma && tab >= semicolon)
        return '\t';
    if (semicolon > comma)
        return ';';
    return ',';
}

void ImportPreviewDialog::fillMapping()
{
    // Until the user sets a column, the reader guessed them from their names:
    // the controls show that guess.
    const ColumnMapping m =
        m_options.mapping.empty() ? GuessMapping(m_preview.columns, m_separator) : m_options.mapping;
    // In the order of cmbColumn; -1 is a column not set.
    const int values[] = {m.date, m.time, m.dateTime, m.high, m.low, m.pulse, m.note};
    for (std::size_t i = 0; i < cmbColumn.size(); ++i) {
        QComboBox* box = cmbColumn[i];
        box->clear();
        // The "none" item carries -1, so a column that is not set selects it.
        box->addItem(QStringLiteral("（なし）"), -1);
        for (qsizetype c = 0; c < m_preview.columns.size(); ++c) {
            QString sample;
            // The sample, cut to 20 characters, comes from the first sample row, when that row is
            // long enough to hold the column.
            if (!m_preview.sampleRows.empty() && c < m_preview.sampleRows.front().size())
                sample = QStringLiteral("（例：%1）").arg(m_preview.sampleRows.front()[c].left(20));
            // The label counts columns from 1, while the data holds the zero-based index that the
            // mapping uses.
            box->addItem(QStringLiteral("列%1：%2%3").arg(c + 1).arg(m_preview.columns[c], sample), static_cast<int>(c));
        }
        selectData(box, values[i]);
    }
    selectData(cmbSeparator, int(m.separator));
    selectData(cmbDateOrder, static_cast<int>(m.dateOrder));
    chkTwoDigitYear->setChecked(m.twoDigitYear);
    chkDecimalComma->setChecked(m.decimalComma);
    chkHeaderRow->setChecked(m.headerRow);
}

void ImportPreviewDialog::showPreview(const ImportPreview& preview)
{
    m_filling = true;
    // A file of unknown format is shown as generic, with the mapping controls open.
    const ImportFormat shown = preview.format == ImportFormat::Unknown ? ImportFormat::Generic : preview.format;
    selectData(cmbFormat, static_cast<int>(shown));
    selectData(cmbEncoding, static_cast<int>(preview.encoding.encoding));
    const bool generic = shown == ImportFormat::Generic;
    grpMapping->setVisible(generic);
    if (generic)
        fillMapping();

    // With, say, 500 readings and kRowsShown of 100, the table gets 100 rows.
    const int rows = static_cast<int>(std::min<std::size_t>(preview.readings.size(), kRowsShown));
    tblReadings->clearContents();
    tblReadings->setRowCount(rows);
    // Every reading is checked, not only those in the table, so the note about the substitute
    // character shows even when the only such note lies below the rows shown.
    bool unwritable = false;
    for (const ImportedReading& r : preview.readings)
        unwritable = unwritable || r.noteHadUnwritable;
    for (int i = 0; i < rows; ++i) {
        const ImportedReading& r = preview.readings[static_cast<std::size_t>(i)];
        // Date as year/month/day with zero-padded month and day, time as hh:mm: 9 hours 5 minutes
        // gives "09:05".
        const QString cells[] = {
            QStringLiteral("%1/%2/%3").arg(r.takenAt.year()).arg(twoDigits(r.takenAt.month()), twoDigits(r.takenAt.day())),
            QStringLiteral("%1:%2").arg(twoDigits(r.takenAt.hour()), twoDigits(r.takenAt.minute())),
            QString::number(r.high), QString::number(r.low), QString::number(r.pulse), noteText(r.note)};
        for (int c = 0; c < 6; ++c)
            tblReadings->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    // Sized to the new contents after the rows are filled.
    tblReadings->resizeColumnsToContents();

    lblCounts->setText(ImportCountLines(preview).join(QStringLiteral("　")));
    // A reader speaks a label's name: the counts themselves, told again
    // whenever a changed format, encoding or column makes them anew.
    lblCounts->setAccessibleName(lblCounts->text());
    QAccessibleEvent countsChanged(lblCounts, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&countsChanged);
    QString message;
    // Only one message shows: an error first, then a cancel, then nothing new, then the note about
    // unwritable characters.
    if (!preview.error.isEmpty())
        message = preview.error;
    else if (preview.cancelled)
        message = QStringLiteral("読み込みをやめました。");
    else if (preview.readings.empty())
        message = QStringLiteral("日記に加える新しい読み取りはありません。");
    else if (unwritable)
        message = QStringLiteral("メモの「〓」は、日記の文字コードで書けない文字の代わりです。");
    lblMessage->setText(message);
    lblMessage->setAccessibleName(message);

    lstRejected->clear();
    // At most kRejectedShown rows are listed, then one line with how many more there were.
    for (std::size_t i = 0; i < preview.rejected.size() && i < kRejectedShown; ++i)
        lstRejected->addItem(RejectedRowText(preview.rejected[i]));
    if (preview.rejected.size() > kRejectedShown)
        lstRejected->addItem(QStringLiteral("ほか %1 行").arg(preview.rejected.size() - kRejectedShown));
    // Nothing to write, nothing to confirm: Enter then closes nothing by
    // mistake, and the button says why it cannot be pressed.
    btnImport->setEnabled(preview.ok() && !preview.readings.empty());
    // From here, control changes come from the user again and reach optionsChanged.
    m_filling = false;
}

void ImportPreviewDialog::optionsChanged()
{
    // Starts from the options of the preview shown, so any setting that has no control here
    // carries over.
    ImportOptions options = m_options;
    const auto format = static_cast<ImportFormat>(cmbFormat->currentData().toInt());
    options.format = format;
    options.encoding = static_cast<TextEncoding>(cmbEncoding->currentData().toInt());
    // The mapping is read only while its group shows, that is, when the last preview shown was
    // generic. Choosing Generic from another format first previews with the mapping held in
    // m_options; the group then shows that mapping or a guessed one.
    if (format == ImportFormat::Generic && grpMapping->isVisible()) {
        ColumnMapping& m = options.mapping;
        int* fields[] = {&m.date, &m.time, &m.dateTime, &m.high, &m.low, &m.pulse, &m.note};
        for (std::size_t i = 0; i < cmbColumn.size(); ++i)
            *fields[i] = cmbColumn[i]->currentData().toInt();
        m.separator = static_cast<char>(cmbSeparator->currentData().toInt());
        m.dateOrder = static_cast<DateOrder>(cmbDateOrder->currentData().toInt());
        m.twoDigitYear = chkTwoDigitYear->isChecked();
        m.decimalComma = chkDecimalComma->isChecked();
        m.headerRow = chkHeaderRow->isChecked();
    }
    // A missing Previewer counts as a cancelled preview.
    std::optional<ImportPreview> preview = m_previewer ? m_previewer(options) : std::nullopt;
    if (!preview) {
        // Cancelled: the controls go back to what the preview shown says.
        showPreview(m_preview);
        return;
    }
    // Kept only for a preview that was made, so m_options always goes with m_preview.
    m_options = options;
    m_preview = std::move(*preview);
    // A mapping the reader guessed is the one the controls show next.
    showPreview(m_preview);
}

} // namespace sanvelo
