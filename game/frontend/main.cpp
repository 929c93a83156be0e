// The program's entry point: makes the application, runs it and ends with its status.
#include "app/Application.h"

int main()
{
    Ovra::theApplication = nullptr;
    auto* application = new Ovra::Application("script/Application.lua");
    Ovra::theApplication = application;
    const int status = application->run();
    delete application;
    Ovra::theApplication = nullptr;
    return status;
}
