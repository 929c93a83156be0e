// The bunnymark driver: starts the engine on the bunnymark package with the options of the
// command line. bench/bunnymark/run sets up the machine (software GL, threads, pinning, X).
#include "BunnymarkApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: bunnymark [--quick] [--counts N,N,...] [--seconds S] [--cpu] [--one-loop]\n"
                 "                 [--fixed-clock] [--package DIR]\n"
                 "  --quick    one count of 200 sprites for 0.2 s (a smoke test)\n"
                 "  --cpu      render into a 1 x 1 viewport and print the main thread's time per sprite,\n"
                 "             split between the script and the engine's tasks\n"
                 "  --one-loop with --cpu, the script's move and writes in one loop (as without\n"
                 "             --cpu), timed as one\n"
                 "  --fixed-clock  the script's clock advances 1/60 s a frame: a repeatable run\n");
}

// Fills counts from a comma-separated list and refuses the whole list at the first bad item.
// Because counts is cleared first, a failed call leaves only the items read before the bad one, so
// callers must check the result.
bool parseCounts(const char* text, std::vector<int>& counts)
{
    counts.clear();
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        char* end = nullptr;
        const long n = std::strtol(item.c_str(), &end, 10);
        // The end pointer catches trailing characters, as in "12x"; a number too large for long
        // comes back as LONG_MAX or LONG_MIN and fails the range test, so the cast to int below
        // cannot truncate.
        if (item.empty() || *end != '\0' || n < 1 || n > 1000000)
            return false;
        counts.push_back(static_cast<int>(n));
    }
    // An empty text yields no items at all and is refused here.
    return !counts.empty();
}

bool parseSeconds(const char* text, double& seconds)
{
    char* end = nullptr;
    seconds = std::strtod(text, &end);
    // Empty text converts to 0 and fails the lower bound; "nan" fails the comparisons and "inf"
    // the upper bound.
    return *end == '\0' && seconds > 0.0 && seconds <= 3600.0;
}

} // namespace

int main(int argc, char** argv)
{
    Bunnymark::Options options;
    options.package = BUNNYMARK_PACKAGE_DIR;
    options.engineData = BUNNYMARK_ENGINE_DATA_DIR;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Null for the last argument, so an option that lacks its value falls through to the final
        // else and prints the usage.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (!std::strcmp(arg, "--quick")) {
            // Options apply from left to right: "--quick --seconds 5" keeps the 200 sprites but
            // runs for 5 s.
            options.counts = {200};
            options.seconds = 0.2;
        } else if (!std::strcmp(arg, "--cpu")) {
            options.cpu = true;
        } else if (!std::strcmp(arg, "--one-loop")) {
            options.oneLoop = true;
        } else if (!std::strcmp(arg, "--fixed-clock")) {
            options.fixedClock = true;
        } else if (!std::strcmp(arg, "--counts") && value) {
            ok = parseCounts(value, options.counts);
            ++i;
        } else if (!std::strcmp(arg, "--seconds") && value) {
            ok = parseSeconds(value, options.seconds);
            ++i;
        } else if (!std::strcmp(arg, "--package") && value) {
            options.package = value;
            ++i;
        } else {
            ok = false;
        }
        if (!ok) {
            usage();
            return 2;
        }
    }

    Ovra::theApplication = nullptr;
    auto* application = new Bunnymark::BunnymarkApp(options);
    Ovra::theApplication = application;
    const int status = application->run();
    // The global still points at the application here, because its destructor saves and shuts
    // down, and openFile goes through that pointer.
    delete application;
    Ovra::theApplication = nullptr;
    return status;
}
