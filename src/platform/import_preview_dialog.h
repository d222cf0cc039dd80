#pragma once

// The preview of an import: what was recognised (format and encoding, both
// changeable), the first readings as they will be saved, the counts and the
// rows left out with why, and, for a file of no known format, which column
// holds what. Nothing is written here: the dialog is accepted or not, and the
// caller saves the preview it ends with.

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

#include "exchange/exchange.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace sanvelo {

// The preview's counts, one line each: rows read, new readings, readings
// already in the diary, rows rejected. The command line prints the same.
QStringList ImportCountLines(const exchange::ImportPreview& preview);
// A rejected row as the preview and the command line list it.
QString RejectedRowText(const exchange::RejectedRow& row);

class ImportPreviewDialog final : public QDialog {
public:
    // Makes the preview again for changed options; nothing when the user
    // cancelled the reading (the dialog then keeps the preview it had).
    using Previewer = std::function<std::optional<exchange::ImportPreview>(const exchange::ImportOptions&)>;

    // How many readings the table shows.
    static constexpr int kRowsShown = 20;
    // How many rejected rows the list shows; the count has them all.
    static constexpr int kRejectedShown = 1000;

    // `separator`: the one the file's first line shows, for the mapping's
    // controls while the reader chose the columns by itself.
    ImportPreviewDialog(const QString& fileName, exchange::ImportPreview preview, exchange::ImportOptions options,
                        exchange::NoteEncoding notes, char separator, Previewer previewer, QWidget* parent = nullptr);

    // The separator of a file's first line: the one of ",", ";" and TAB it
    // holds most often outside double quotes, "," when none.
    static char SeparatorOf(const QByteArray& head);

    const exchange::ImportPreview& Preview() const { return m_preview; }
    const exchange::ImportOptions& Options() const { return m_options; }

private:
    void build(const QString& fileName);
    void showPreview(const exchange::ImportPreview& preview);
    void fillMapping();
    // The options the controls say, and the preview made again with them.
    void optionsChanged();
    QString noteText(const std::string& note) const;

    exchange::ImportPreview m_preview;
    exchange::ImportOptions m_options;
    exchange::NoteEncoding m_notes;
    char m_separator;
    Previewer m_previewer;
    bool m_filling = false;

    QComboBox* cmbFormat = nullptr;
    QComboBox* cmbEncoding = nullptr;
    QGroupBox* grpMapping = nullptr;
    std::array<QComboBox*, 7> cmbColumn{};
    QComboBox* cmbSeparator = nullptr;
    QComboBox* cmbDateOrder = nullptr;
    QCheckBox* chkTwoDigitYear = nullptr;
    QCheckBox* chkDecimalComma = nullptr;
    QCheckBox* chkHeaderRow = nullptr;
    QTableWidget* tblReadings = nullptr;
    QLabel* lblCounts = nullptr;
    QLabel* lblMessage = nullptr;
    QListWidget* lstRejected = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QPushButton* btnImport = nullptr;
};

} // namespace sanvelo
