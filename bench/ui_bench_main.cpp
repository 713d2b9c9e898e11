#include "ui/theme.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <benchmark/benchmark.h>

// Benchmarks of widgets run in a widget application with the program's fonts and colour set, off screen unless
// a platform is named.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    talvoro::loadBundledFonts();
    talvoro::applyAppTheme(talvoro::buildAppTheme(talvoro::AppThemes::defaultSet()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
