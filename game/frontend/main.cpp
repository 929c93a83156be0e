// The program's entry point: makes the application, runs it and ends with its status.
#include "app/Application.h"
#include "frontend/GameFactories.h"
#include "frontend/GameTooltip.h"
#include "lua/ObjectFactory.h"

namespace {

// Until the game has an application object of its own, this one adds the game's classes to
// the engine's at the Lua start-up.
class CuvolaApplication : public Ovra::Application
{
public:
    using Application::Application;

protected:
    void registerFactories() override
    {
        Application::registerFactories();
        if (getObjectFactory())
            Cuv::registerGameFactories(*getObjectFactory());
    }
    // The tooltip runs as a task from now on; the task manager keeps it.
    void onComponentsConnected() override
    {
        Application::onComponentsConnected();
        if (getObjectFactory())
            Cuv::createGameTooltip(*getObjectFactory());
    }
};

} // namespace

int main()
{
    Ovra::theApplication = nullptr;
    auto* application = new CuvolaApplication("script/Application.lua");
    Ovra::theApplication = application;
    const int status = application->run();
    delete application;
    Ovra::theApplication = nullptr;
    return status;
}
