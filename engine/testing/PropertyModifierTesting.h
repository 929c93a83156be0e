// A fixture for modifiers that drive sprites: the modifier fixture with the sprite's Lua class
// and sprites held for the test. Header only, so that only the tests that use sprites link
// them.
#pragma once

#include "scene/Sprite.h"
#include "testing/ModifierTesting.h"

namespace Ovra::Testing {

class PropertyModifierFixture : public ModifierFixture
{
protected:
    void SetUp() override
    {
        ModifierFixture::SetUp();
        Sprite::registerLuaClass(m_state.get());
    }

    // A sprite held by the caller, also the Lua global of that name when one is given.
    SmartPtr<Sprite> makeSprite(const char* global = nullptr)
    {
        SmartPtr<Sprite> sprite(new Sprite());
        if (global)
            m_state->getGlobal(global) = sprite->getLuaObject();
        return sprite;
    }
};

} // namespace Ovra::Testing
