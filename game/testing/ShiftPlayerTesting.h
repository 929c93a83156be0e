// The test-side player of the scripted shifts: a Lua function that reads the level through its
// script interface and answers the node to click next, and the click on a level object.
#pragma once

#include "testing/ScriptedRunTesting.h"

#include "render/Quad.h"
#include "scene/Sprite.h"

#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

namespace Cuv::Testing {

// The test's player: it reads the level through its script interface and answers the node to
// click next (a table, or nil to wait): the counter when a group waits to pay, a guest whose
// order the tray holds, else the button of a missing product (a cold coffee machine is
// switched on). It waits while the hero works and while a hint or board is up.
inline const char* const TestPlayerScript = R"(
testPlayer = {}
function testPlayer.pick()
    if not level or not hero or not taskSystem or not tray then
        return nil
    end
    if taskSystem:hasTaskFor(hero) then
        return nil
    end
    local groups = level.customerGroups or {}
    for _, group in ipairs(groups) do
        if group.state == "Paying" then
            return level:getObject("counter")
        end
    end
    local onTray = {}
    for _, product in ipairs(tray.products or {}) do
        onTray[product.name] = (onTray[product.name] or 0) + 1
    end
    for _, group in ipairs(groups) do
        local step = group.state == "Ordering" and group.order and group.order.currentStep
        if step then
            local missing = nil
            for _, name in ipairs(step.productNames or {}) do
                if (onTray[name] or 0) > 0 then
                    onTray[name] = onTray[name] - 1
                elseif not missing then
                    missing = name
                end
            end
            if not missing then
                return group.main
            end
            local button = level:getIngredientButton(missing)
            if button and not tray.full then
                if button.state == "available" or button.state == "inactive" or button.state == "decay" then
                    return button
                end
            end
        end
    end
    return nil
end
)";

// A click in the middle of a level object's picture: its quad is laid around the object's
// anchor, so its middle is found in the object's own coordinates.
inline void clickOnPicture(Ovra::GameNode* node)
{
    auto* sprite = dynamic_cast<Ovra::Sprite*>(node);
    ASSERT_TRUE(sprite && sprite->getQuad());
    const Ovra::RectF& picture = sprite->getQuad()->getBoundingRect();
    const Ovra::PointI at =
        windowPixel(sprite->toGlobal(picture.x + picture.width / 2.0f, picture.y + picture.height / 2.0f));
    queueMotion(at.x, at.y);
    queueLeftButton(SDL_MOUSEBUTTONDOWN, at.x, at.y);
    queueLeftButton(SDL_MOUSEBUTTONUP, at.x, at.y);
}

} // namespace Cuv::Testing
