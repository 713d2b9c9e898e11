/*
 * Prints what userPassFor makes of the single user name given, read as UTF-8.
 */
#include "core/identity.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: talvoro_userpass USERNAME\n");
        return 2;
    }
    std::printf("%s\n", talvoro::userPassFor(QString::fromUtf8(argv[1])).toUtf8().constData());
    return 0;
}
