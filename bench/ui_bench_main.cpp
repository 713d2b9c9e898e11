#include "run_benchmarks.h"
#include "ui/theme.h"
#include "ui/widgets/icons.h"

#include <QApplication>

// Benchmarks of widgets run in a widget application with the program's fonts and colour set, off screen unless
// a platform is named.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    talvoro::loadBundledFonts();
    talvoro::applyAppTheme(talvoro::buildAppTheme(talvoro::AppThemes::defaultSet()));
    return runBenchmarks(argc, argv);
}
