// The program's entry point.
#include "frontend/CuvVersion.h"

#include <cstdio>

int main()
{
    std::printf("%s %s\n", Cuv::gameName(), Cuv::gameVersion());
    // The application frame is not in place yet; there is nothing to run.
    std::printf("The game cannot run yet: the application is not built.\n");
    return 0;
}
