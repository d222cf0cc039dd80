#pragma once

namespace sanvelo {

// The panel asks for "ＭＳ Ｐ明朝" by name; this maps that name to the mincho
// faces installed here, so its captions show in mincho rather than in boxes.
// Safe to call more than once.
void RegisterFontSubstitutions();

} // namespace sanvelo
