#pragma once

#include <QFont>

namespace sanvelo {

// The panel asks for "ＭＳ Ｐ明朝" by name; this maps that name to the mincho
// faces installed here, so its captions show in mincho rather than in boxes.
// The window's own texts use "ＭＳ Ｐゴシック", mapped to the installed gothic
// faces the same way, and the entry fields' "ＭＳ ゴシック" to a gothic face with
// half-width digits of one width, so "yy/mm/dd" fits its field. Safe to call more than once.
void RegisterFontSubstitutions();

// "ＭＳ Ｐ明朝" at the size, the face of the panel's captions and of the
// printed report, with the substitutions registered.
QFont MinchoFont(double points);

} // namespace sanvelo
