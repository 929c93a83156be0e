// Test support for the story's set pieces (the episode card, the calendar's announcement and
// the choice moment): the shop fixture's resources, player and seeded random, a plain current
// scene, frames of 10 ms counted from the moment a piece opens, and the calls of the Lua global
// "setStreamVolumeTimed" with their times.
#pragma once

#include "screens/Scene.h"
#include "testing/ShopTesting.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace Cuv::Testing {

class SetPieceFixture : public ShopFixture
{
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        run("volumeCalls = {}; nowMs = 0; setStreamVolumeTimed = function(volume, ms)"
            " volumeCalls[#volumeCalls + 1] = { volume, ms, nowMs } end");
        run("a = qvf.createScene({ class = 'Scene', name = 'a' }); qvf.gotoScene(a)");
        frame();
        scene = manager->getCurrentScene();
    }
    void TearDown() override
    {
        if (scene)
            scene->removeAllDialogs();
        run("volumeCalls = nil; nowMs = nil; setStreamVolumeTimed = nil");
        ShopFixture::TearDown();
    }

    // Frames of 10 ms until ms more have passed.
    void advance(int ms)
    {
        for (int left = ms; left > 0; left -= 10) {
            elapsed += 10;
            m_state->getGlobal("nowMs") = Ovra::LuaVar::fromInt(m_state.get(), elapsed);
            frame();
        }
    }
    void advanceTo(int ms) { advance(ms - elapsed); }

    // Emitter tables the particle kit takes, one per name.
    static std::string emitterTables(std::initializer_list<const char*> names)
    {
        std::string text;
        for (const char* name : names)
            text += std::string(text.empty() ? "" : ", ") + "{ name = '" + name +
                    "', life = 0.5, rate = 20, texture = { shape = 'soft_dot', size = 8 } }";
        return text;
    }
    // Writes over the shop fixture's particle file of that name (section "particles") before it
    // is first loaded.
    void writeParticles(const std::string& name, std::initializer_list<const char*> emitters)
    {
        folder.write(name + ".particles.particles",
                     "particles = { version = 1, emitters = { " + emitterTables(emitters) + " } }");
    }

    // The music calls as "volume/ms@time".
    std::vector<std::string> volumeCalls()
    {
        std::vector<std::string> calls;
        const Ovra::LuaVar list = eval("volumeCalls");
        for (int i = 1; i <= list.length(); ++i) {
            const Ovra::LuaVar call = list.getAt(i);
            char text[64];
            std::snprintf(text, sizeof text, "%g/%d@%d", call.getAt(1).toNumber(),
                          static_cast<int>(call.getAt(2).toNumber()),
                          static_cast<int>(call.getAt(3).toNumber()));
            calls.push_back(text);
        }
        return calls;
    }

    Ovra::Scene* scene = nullptr;
    int elapsed = 0;
};

} // namespace Cuv::Testing
