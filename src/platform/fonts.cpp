/*
 * Maps the Japanese face names that the panel and the window ask for to faces installed here, and
 * builds the mincho caption font. The map is registered once per process, the first time either
 * function runs, through a function-local static whose initialiser does the work.
 */
#include "platform/fonts.h"

#include <QFont>
#include <QStringList>

namespace sanvelo {

void RegisterFontSubstitutions()
{
    // A static's initialiser runs once, and C++ makes that one run thread-safe, so later calls do
    // nothing and a face is never added twice.
    static const bool done = [] {
        const QStringList mincho = {QStringLiteral("IPAPMincho"), QStringLiteral("IPAMincho"),
                                    QStringLiteral("Noto Serif CJK JP")};
        QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐ明朝"), mincho);
        QFont::insertSubstitutions(QStringLiteral("MS PMincho"), mincho);
        const QStringList gothic = {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                                    QStringLiteral("Noto Sans CJK JP")};
        QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), gothic);
        QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"),
                                   {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
        return true;
    }();
    (void)done;
}

QFont MinchoFont(double points)
{
    // Called here so a font made before anyone registered the map still finds an installed face.
    RegisterFontSubstitutions();
    QFont font(QStringLiteral("ＭＳ Ｐ明朝"));
    font.setPointSizeF(points);
    return font;
}

} // namespace sanvelo
