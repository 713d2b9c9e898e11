#include "run_benchmarks.h"

#include <QCoreApplication>

// Benchmarks run with a core application so that coroutines, timers and sockets have an event loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
