// The high-score file of any bytes, read by the high-score manager inside the running game
// (its entries made by the game's factory) and written back; that file, read and written
// again, must come out the same.
#include "GameFuzzSupport.h"

#include "saves/HighScoreManager.h"

using namespace Ovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OvraFuzz::GameApp* game = OvraFuzz::theGame();
    OvraFuzz::QuietOutput quiet;
    LuaState* state = game->getLuaState().get();
    const std::string folder = OvraFuzz::freshFolder("fuzz-scores");
    const utf8string saved(folder);
    OvraFuzz::LuaBudget budget(state->interpreter(), 20'000'000, 64L << 20);
    HighScoreManager probe(state, "fuzz", "1", game->getObjectFactory().get(), saved);
    const std::string file = probe.getScoresFilePath().bytes();
    OvraFuzz::writeBytes(file, data, size);

    HighScoreManager manager(state, "fuzz", "1", game->getObjectFactory().get(), saved);
    // Reading writes the file back at once.
    manager.load();
    for (const auto& [name, table] : manager.getTables())
        for (const std::shared_ptr<HighScoreEntry>& entry : table->getEntries())
            (void)entry;
    if (std::getenv("OVRA_FUZZ_VERBOSE"))
        std::fprintf(stderr, "score tables read: %zu\n", manager.getTables().size());
    if (manager.getTables().empty())
        return 0;
    const std::string first = OvraFuzz::readBytes(file);
    HighScoreManager again(state, "fuzz", "1", game->getObjectFactory().get(), saved);
    again.load();
    OvraFuzz::requireSameSave(first, OvraFuzz::readBytes(file), "scores file");
    return 0;
}
