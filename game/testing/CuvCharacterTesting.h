// A fixture for the game character: a character in the game layer with the base "cust1"
// whose idle animations are counted (the Lua global "calls"), under a fixed random sequence.
#pragma once

#include "actors/CuvCharacter.h"
#include "core/Random.h"
#include "testing/SpriteExtChildrenTesting.h"

#include <memory>

namespace Cuv::Testing {

class CuvCharacterFixture : public SpriteExtChildrenFixture
{
protected:
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        CuvCharacter::registerLuaClass(m_state.get());
        previousRandom = Ovra::getGlobalRandom();
        Ovra::setGlobalRandom(std::make_shared<Ovra::Random>(1234, 5));
        character = makeCharacter();
        m_state->getGlobal("c") = character->getLuaObject();
        run("calls = 0");
    }
    void TearDown() override
    {
        run("c = nil; calls = nil");
        character = nullptr;
        Ovra::setGlobalRandom(previousRandom);
        SpriteExtChildrenFixture::TearDown();
    }

    // A character in the game layer with the base "cust1" whose idle animations are counted.
    Ovra::SmartPtr<CuvCharacter> makeCharacter()
    {
        Ovra::SmartPtr<CuvCharacter> made(new CuvCharacter());
        made->setDefaultSection("chars");
        made->setBaseAnimation("cust1");
        gameLayer->adoptChild(made.get());
        made->getLuaObject()["playIdleAnimation"] = eval("function(self) calls = calls + 1 end");
        return made;
    }
    int idleCalls() { return static_cast<int>(eval("calls").toNumber()); }
    void ticks(CuvCharacter* who, int count, int ms = 10)
    {
        for (int i = 0; i < count; ++i)
            who->tick(ms);
    }

    std::shared_ptr<Ovra::Random> previousRandom;
    Ovra::SmartPtr<CuvCharacter> character;
};

} // namespace Cuv::Testing
