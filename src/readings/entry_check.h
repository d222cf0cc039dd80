#pragma once

// What the entry panel's five fields hold before a reading is saved: the
// full-width forms an input method types read as ASCII, and for each field in
// turn whether it is empty, unreadable or outside what a person's pressure and
// pulse can be, with the question the window asks about it.

#include <QString>

#include <array>
#include <cstddef>
#include <vector>

namespace sanvelo {

// Full-width digits and the full-width "/", ":", ".", "-" and the ideographic
// space, as their ASCII forms (what Unicode compatibility folding gives them);
// every other character stays as it is. A Japanese input method left switched
// on types "１３５" for 135.
QString FoldTypedWidth(const QString& text);

// The fields in the panel's order: date, time, high, low, pulse.
using EntryFields = std::array<QString, 5>;

struct EntryQuestion {
    enum class Kind {
        Empty,       // nothing typed: the long-standing question, Yes by default
        Unreadable,  // not a date, a time or a number
        Implausible, // a number no person's pressure or pulse can have
    };
    std::size_t field = 0;
    Kind kind = Kind::Empty;
    QString text;
};

// At most one question a field, in field order. Fields are checked as typed:
// the folding happens here.
std::vector<EntryQuestion> EntryQuestions(const EntryFields& typed);

} // namespace sanvelo
