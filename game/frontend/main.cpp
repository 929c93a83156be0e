// The program's entry point: makes the game's application, runs it and ends with its status.
#include "frontend/CuvApp.h"

int main()
{
    Ovra::theApplication = nullptr;
    auto* application = new Cuv::CuvApp();
    Ovra::theApplication = application;
    // 0 after a normal run, non-zero when the start-up failed.
    const int status = application->run();
    delete application;
    Ovra::theApplication = nullptr;
    return status;
}
