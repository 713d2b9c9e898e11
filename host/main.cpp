#include "main.h"

int main(int argc, char** argv)
{
    return talvoro::appMain(argc, argv);
}
