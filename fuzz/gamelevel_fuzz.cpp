// A level script of any bytes, loaded by the game scene inside the running game as a shift's
// level is: the script sets levelDesc (it may load the bundled room scripts, as the shift
// files do), the factory makes the level from it (its layers, grid cells, rooms and areas,
// targets, objects, upgrades and animation records), and the game ticks and draws it for a
// few frames before it is unloaded. The script runs with an instruction and memory budget.
#include "GameFuzzSupport.h"

#include "frontend/scenes/SceneGame.h"
#include "level/CuvLevel.h"
#include "scene/GameNode.h"

using namespace Ovra;

namespace {

constexpr const char* kLevelFile = "script/levels/fuzz_input.lua";
constexpr int kFrames = 3;

// The game scene, loading its level from the fuzz input's file.
class FuzzSceneGame : public Cuv::SceneGame
{
public:
    using SceneGame::SceneGame;
    utf8string getLevelFileName() const override { return kLevelFile; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OvraFuzz::GameApp* game = OvraFuzz::theGame();
    OvraFuzz::QuietOutput quiet;
    // The input's file is found through an archive of its own, after the game's.
    static const std::string folder = [game] {
        const std::string made = OvraFuzz::freshFolder("fuzz-level");
        std::filesystem::create_directories(made + "/script/levels");
        game->addArchive("fuzz", utf8string(made), false);
        return made;
    }();
    // Precompiled chunks are refused by the script loader; the interpreter's own is not what
    // is tried here.
    if (size > 0 && data[0] == '\033')
        return 0;
    OvraFuzz::writeBytes(folder + "/" + kLevelFile, data, size);

    static SmartPtr<FuzzSceneGame> scene = [game] {
        SmartPtr<FuzzSceneGame> made(new FuzzSceneGame(game->getSceneManager().get()));
        made->setup(LuaVar::newTable(game->getLuaState().get()));
        // In the tree, so frames tick and draw it.
        if (GameNode* root = game->getGameTree().get())
            root->addChild(SmartPtr<GameNode>(made.get()));
        return made;
    }();
    {
        OvraFuzz::LuaBudget budget(game->getLuaState()->interpreter(), 50'000'000, 128L << 20);
        scene->loadLevel();
        if (Cuv::CuvLevel* level = scene->getLevel())
            level->tick(0);
        if (std::getenv("OVRA_FUZZ_VERBOSE"))
            std::fprintf(stderr, "level made: %s\n", scene->getLevel() ? "yes" : "no");
        game->frames(kFrames);
        scene->unloadLevel();
    }
    game->frames(1);
    return 0;
}
