#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/frm_main.h"
#include "platform/clock.h"
#include "platform/screen.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sanvelo"));

    // The message boxes' buttons in Japanese, like every other text.
    QTranslator qtJapanese;
    if (qtJapanese.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtJapanese);

    sanvelo::SystemClock clock;
    sanvelo::QtScreen screen;
    sanvelo::MainContext context;
    context.AppDir = QCoreApplication::applicationDirPath();
    context.clock = &clock;
    context.screen = &screen;
    sanvelo::frmMain window(context);
    window.show();
    return app.exec();
}
