// A test's own home, configuration and data folders: while it lives, HOME, XDG_CONFIG_HOME and
// XDG_DATA_HOME name empty folders inside a private temporary folder, so that the settings and
// saves the code under test writes land there and go with it, never among the user's own (a
// developer's saves are one game id away). The values before are put back when it goes.
#pragma once

#include "testing/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace Ovra::testing {

class ScopedUserFolders
{
public:
    ScopedUserFolders()
    {
        for (Variable& variable : m_variables) {
            if (const char* value = std::getenv(variable.name)) {
                variable.had = true;
                variable.before = value;
            }
            const std::string folder = m_folder / variable.below;
            std::filesystem::create_directories(folder);
            ::setenv(variable.name, folder.c_str(), 1);
        }
    }
    ~ScopedUserFolders()
    {
        for (const Variable& variable : m_variables) {
            if (variable.had)
                ::setenv(variable.name, variable.before.c_str(), 1);
            else
                ::unsetenv(variable.name);
        }
    }
    ScopedUserFolders(const ScopedUserFolders&) = delete;
    ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

    std::string home() const { return m_folder / "home"; }
    std::string configHome() const { return m_folder / "config"; }
    std::string dataHome() const { return m_folder / "data"; }

private:
    struct Variable
    {
        const char* name;
        const char* below;
        // Given here, so the table below names only the first two.
        bool had = false;
        std::string before{};
    };

    TempFolder m_folder;
    Variable m_variables[3] = {{"HOME", "home"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}};
};

} // namespace Ovra::testing
