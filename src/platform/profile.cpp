#include "platform/profile.h"

#include <QFile>
#include <QSaveFile>

#include <optional>
#include <vector>

namespace sanvelo {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view trim(std::string_view s)
{
    s = trimLeft(s);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Names and values arrive as C strings would: up to the first NUL.
std::string_view cString(std::string_view s)
{
    std::size_t nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// One line of the file as offsets into the whole text. `end` stops before the
// line end (LF or CR LF, a CR at the very end of the text too); `next` is where
// the following line starts, equal to `end` for a last line without a line end.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

std::vector<Line> splitLines(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        Line line;
        line.begin = pos;
        line.end = lf == std::string_view::npos ? text.size() : lf;
        line.next = lf == std::string_view::npos ? text.size() : lf + 1;
        if (line.end > line.begin && text[line.end - 1] == '\r')
            --line.end;
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

enum class Kind { Blank, Comment, Section, Entry, Other };

struct Parsed {
    Kind kind = Kind::Blank;
    std::string_view name;     // section or key name, trimmed
    std::string_view value;    // trimmed value of an entry
    std::size_t valueAt = 0;   // offset in the line just after the "="
};

Parsed parse(std::string_view line)
{
    Parsed p;
    std::string_view t = trimLeft(line);
    if (t.empty())
        return p;
    if (t.front() == ';') {
        p.kind = Kind::Comment;
        return p;
    }
    if (t.front() == '[') {
        std::string_view rest = t.substr(1);
        std::size_t close = rest.find(']');
        p.kind = Kind::Section;
        p.name = trim(close == std::string_view::npos ? rest : rest.substr(0, close));
        return p;
    }
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) {
        p.kind = Kind::Other;
        return p;
    }
    p.kind = Kind::Entry;
    p.name = trim(t.substr(0, eq));
    p.value = trim(t.substr(eq + 1));
    p.valueAt = static_cast<std::size_t>(t.data() - line.data()) + eq + 1;
    return p;
}

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readAll(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes.toStdString();
}

// Ends the text's last line, which has no LF. One that stops at a CR gets
// only the LF: the CR followed by a whole line end would become part of the
// line, and of its value.
void endLastLine(std::string& text, const std::string& eol)
{
    if (!text.empty() && text.back() == '\r')
        text.push_back('\n');
    else
        text.append(eol);
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool writableSection(std::string_view name)
{
    return !name.empty() && !hasLineBreak(name) && name.find(']') == std::string_view::npos;
}

bool writableKey(std::string_view name)
{
    return !name.empty() && !hasLineBreak(name) && name.find('=') == std::string_view::npos &&
           name.front() != ';' && name.front() != '[';
}

} // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view deflt, std::size_t bufferSize,
                                    const QString& file)
{
    if (bufferSize == 0)
        return {};
    section = trim(cString(section));
    key = trim(cString(key));
    std::string_view result = cString(deflt);

    std::optional<std::string> text = readAll(file);
    if (text) {
        std::string_view all = *text;
        bool inSection = false;
        for (const Line& line : splitLines(all)) {
            Parsed p = parse(all.substr(line.begin, line.end - line.begin));
            if (p.kind == Kind::Section) {
                inSection = sameName(p.name, section);
            } else if (inSection && p.kind == Kind::Entry && sameName(p.name, key)) {
                result = p.value;
                break;
            }
        }
    }
    if (result.size() >= bufferSize)
        result = result.substr(0, bufferSize - 1);
    return std::string(result);
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const QString& file)
{
    section = trim(cString(section));
    key = trim(cString(key));
    value = cString(value);
    // A line break in a name or the value would write lines of its own into the
    // file (a forged key or section); such a call is refused, not repaired.
    if (!writableSection(section) || !writableKey(key) || hasLineBreak(value))
        return false;

    std::string text;
    if (QFile::exists(file)) {
        // An existing file we cannot read must not be replaced by one holding
        // only the new value.
        std::optional<std::string> old = readAll(file);
        if (!old)
            return false;
        text = std::move(*old);
    }

    std::size_t firstLf = text.find('\n');
    const std::string eol =
        (firstLf == std::string::npos || (firstLf > 0 && text[firstLf - 1] == '\r')) ? "\r\n" : "\n";

    const std::vector<Line> lines = splitLines(text);
    auto parsedAt = [&](std::size_t i) {
        return parse(std::string_view(text).substr(lines[i].begin, lines[i].end - lines[i].begin));
    };
    std::optional<std::size_t> header;     // the first section of that name
    std::size_t lastFilled = 0;            // its last non-blank line
    std::optional<std::size_t> replaceAt;  // where the old value starts
    std::size_t replaceEnd = 0;
    bool inSection = false;
    bool inFirst = false;
    for (std::size_t i = 0; i < lines.size() && !replaceAt; ++i) {
        Parsed p = parsedAt(i);
        if (p.kind == Kind::Section) {
            inSection = sameName(p.name, section);
            inFirst = inSection && !header;
            if (inFirst) {
                header = i;
                lastFilled = i;
            }
        } else if (inSection && p.kind == Kind::Entry && sameName(p.name, key)) {
            replaceAt = lines[i].begin + p.valueAt;
            replaceEnd = lines[i].end;
        } else if (inFirst && p.kind != Kind::Blank) {
            lastFilled = i;
        }
    }

    std::string updated;
    if (replaceAt) {
        // The line keeps its own key spelling, indentation and line end.
        updated = text.substr(0, *replaceAt);
        updated.append(value);
        updated.append(text, replaceEnd);
    } else if (header) {
        const Line& line = lines[lastFilled];
        updated = text.substr(0, line.next);
        if (text[line.next - 1] != '\n')
            endLastLine(updated, eol); // the file's last line had no line end
        updated.append(key).append("=").append(value).append(eol);
        updated.append(text, line.next);
    } else {
        updated = text;
        if (!updated.empty() && updated.back() != '\n')
            endLastLine(updated, eol);
        updated.append("[").append(section).append("]").append(eol);
        updated.append(key).append("=").append(value).append(eol);
    }

    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const auto size = static_cast<qint64>(updated.size());
    if (out.write(updated.data(), size) != size) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace sanvelo
