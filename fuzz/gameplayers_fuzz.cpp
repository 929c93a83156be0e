// The players file of any bytes, read by the player manager as at start-up inside the running
// game: each profile is made by the game's factory (CuvPlayer, with its statistics, hints and
// upgrades), used the way the game uses it, merged with the others and saved; the saved file,
// read back and saved again, must come out the same.
#include "GameFuzzSupport.h"

#include "player/CuvPlayer.h"
#include "saves/PlayerManager.h"

using namespace Ovra;

namespace {

void useProfile(Cuv::CuvPlayer& player)
{
    (void)player.getCurrentRoomStats();
    (void)player.getCurrentShiftStats();
    for (int room = -1; room <= 2; ++room) {
        for (int shift = -1; shift <= Cuv::Player::ShiftCount + 1; ++shift) {
            (void)player.findShiftStats(room, shift);
            (void)player.hasNextShift(room, shift);
        }
        (void)player.getUnlockedShiftInRoom(room);
        (void)player.hasNextRoom(room);
    }
    (void)player.hasUnlockedSomething();
    (void)player.getStoryLevelIdx();
    (void)player.difficultyFrac();
    std::vector<utf8string> groups;
    for (const auto& [name, group] : player.upgrades)
        groups.push_back(name);
    for (const utf8string& group : groups)
        (void)player.getUpgradeSelection(group);
    for (const utf8string& hint : player.neverShowHints)
        (void)player.mayShowHint(hint);
    (void)player.hasSeenUnlockAnimation("fuzz");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OvraFuzz::GameApp* game = OvraFuzz::theGame();
    OvraFuzz::QuietOutput quiet;
    LuaState* state = game->getLuaState().get();
    const utf8string version = game->getPlayerManager() ? game->getPlayerManager()->getVersion() : utf8string("1");
    const std::string folder = OvraFuzz::freshFolder("fuzz-players");
    const std::string file = folder + "/players.dat";
    OvraFuzz::writeBytes(file, data, size);
    // Loading sets the global "player"; the game's own comes back afterwards.
    const LuaVar gamePlayer = state->getGlobal("player").toLuaVar();
    {
        OvraFuzz::LuaBudget budget(state->interpreter(), 20'000'000, 64L << 20);
        PlayerManager manager(state, version, game->getObjectFactory().get(), utf8string(folder));
        manager.load();
        const auto& players = manager.getPlayers();
        if (std::getenv("OVRA_FUZZ_VERBOSE"))
            std::fprintf(stderr, "players read: %d\n", players.size());
        for (const std::shared_ptr<AbstractPlayer>& player : players)
            if (auto* profile = dynamic_cast<Cuv::CuvPlayer*>(player.get()))
                useProfile(*profile);
        for (int i = 1; i < players.size(); ++i)
            players[0]->merge(*players[i]);
        (void)manager.findPlayer(utf8string());
        if (manager.save()) {
            const std::string first = OvraFuzz::readBytes(file);
            PlayerManager again(state, version, game->getObjectFactory().get(), utf8string(folder));
            again.load();
            if (again.save())
                OvraFuzz::requireSameSave(first, OvraFuzz::readBytes(file), "players file");
        }
    }
    state->getGlobal("player") = gamePlayer;
    return 0;
}
