// Makes the process's numbers use a decimal comma for its lifetime: through an installed
// locale, or else through one of nothing but its numbers, built for the test with localedef
// (which needs Debian's "locales" package) into a private folder that LOCPATH names.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Ovra::Testing {

class DecimalCommaLocale
{
public:
    DecimalCommaLocale() : m_previous(std::setlocale(LC_NUMERIC, nullptr))
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name))
                return;
        std::string pattern = (std::filesystem::temp_directory_path() / "ovra-locale-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        m_folder = pattern;
        // Building only the numbers takes a tenth of a second; a whole locale takes seconds.
        if (FILE* definition = std::fopen((m_folder + "/comma.def").c_str(), "w")) {
            std::fputs("LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\n"
                       "END LC_NUMERIC\n",
                       definition);
            std::fclose(definition);
        }
        const std::string command =
            "localedef -c -i '" + m_folder + "/comma.def' '" + m_folder + "/comma' > /dev/null 2>&1";
        if (std::system(command.c_str()) == -1)
            return;
        if (const char* old = std::getenv("LOCPATH"))
            m_oldPath = old;
        m_hadPath = std::getenv("LOCPATH") != nullptr;
        ::setenv("LOCPATH", m_folder.c_str(), 1);
        std::setlocale(LC_NUMERIC, "comma");
    }
    ~DecimalCommaLocale()
    {
        std::setlocale(LC_NUMERIC, m_previous.c_str());
        if (m_folder.empty())
            return;
        if (m_hadPath)
            ::setenv("LOCPATH", m_oldPath.c_str(), 1);
        else
            ::unsetenv("LOCPATH");
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool active() const { return std::localeconv()->decimal_point[0] == ','; }

private:
    std::string m_previous;
    std::string m_folder;
    std::string m_oldPath;
    bool m_hadPath = false;
};

} // namespace Ovra::Testing
