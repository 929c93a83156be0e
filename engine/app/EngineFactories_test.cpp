// Tests of the engine's class factory table and its registration.
#include "app/EngineFactories.h"

#include "lua/ObjectFactory.h"
#include "media/ParticleEffect.h"
#include "media/ResourceParticle.h"
#include "media/ResourceSound.h"
#include "media/ResourceStream.h"
#include "media/SoundNode.h"
#include "media/TheoraVideo.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierFraction.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "resources/ResourceMask.h"
#include "scene/CuvPainter.h"
#include "scene/Dialog.h"
#include "scene/DialogPainter.h"
#include "scene/GameNode.h"
#include "scene/Sprite.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/LuaTesting.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "testing/SetupDescriptionTesting.h"
#include "widgets/Button.h"
#include "widgets/ButtonURL.h"
#include "widgets/Label.h"
#include "widgets/LabelInput.h"
#include "widgets/LabelLetters.h"
#include "widgets/LabelStyle.h"
#include "widgets/ScrollPanel.h"
#include "widgets/Slider.h"
#include "widgets/Switch.h"
#include "widgets/ToolTipLabel.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Ovra {
namespace {

// Checks the factory table from two sides: its rows against a written-out list, and the objects
// that come out when a registered name is created. The first fixture tells classes apart by casts
// and type comparison; the second has the class library loaded and tests with Lua expressions what
// a description does to the object made. Both build a new ObjectFactory on the fixture's Lua state
// for each test and release it before the base fixture tears down. The headless platform's list of
// shown boxes must stay empty while objects are made.
class EngineFactoriesTest : public Testing::LuaFixture
{
protected:
    void SetUp() override
    {
        LuaFixture::SetUp();
        // Starts without the engine's classes; a test that needs them calls
        // registerEngineFactories() itself.
        m_factory = std::make_unique<ObjectFactory>(m_state.get());
    }
    void TearDown() override
    {
        // The factory was given the Lua state, so it goes before the base fixture's TearDown().
        m_factory.reset();
        LuaFixture::TearDown();
    }

    // A description { class = name }.
    LuaVar describe(const char* name)
    {
        LuaVar desc(m_state.get());
        desc.setNewTable();
        // No other key is set, so each class checked this way must be creatable from its name
        // alone.
        desc["class"] = name;
        return desc;
    }

    // Whether the object made is of exactly this class, not of a class derived from it.
    template <class T>
    static bool isExactly(const std::shared_ptr<BaseObject>& made)
    {
        // A failed creation counts as the wrong class, and the pointer must not be dereferenced
        // below when it is null.
        if (!made)
            return false;
        const BaseObject& object = *made;
        // For a polymorphic class typeid gives the type of the object behind the reference. An
        // object of a derived class therefore fails here, where a dynamic cast would accept it.
        return typeid(object) == typeid(T);
    }

    // Whether the name creates an object of the class its row promises.
    bool createsItsClass(const EngineFactoryRow& row)
    {
        using Check = std::function<bool()>;
        const LuaVar desc = describe(row.name);
        // Makes a new object at each call. It captures desc by reference, which is fine because
        // the checks run before this function returns.
        const auto shared = [&]() { return m_factory->createShared(desc); };
        // The entries are only functions, so building the map creates no object; just the one
        // looked up below is run. Rows of the shared kind go through shared(), node rows through
        // createAs(), since the two kinds are registered separately.
        const std::map<std::string, Check> checks = {
            {"AnimTree", [&] { return std::dynamic_pointer_cast<AnimTree>(shared()) != nullptr; }},
            {"Mask", [&] { return std::dynamic_pointer_cast<ResourceMask>(shared()) != nullptr; }},
            {"Stream", [&] { return std::dynamic_pointer_cast<ResourceStream>(shared()) != nullptr; }},
            {"Sound", [&] { return std::dynamic_pointer_cast<ResourceSound>(shared()) != nullptr; }},
            {"Pyro", [&] { return std::dynamic_pointer_cast<ResourceParticle>(shared()) != nullptr; }},
            {"DialogPainter",
             [&] {
                 // The first cast alone would also accept a derived class, so a CuvPainter is
                 // ruled out explicitly. Otherwise a mix-up of the two rows would go unnoticed
                 // here.
                 const auto painter = std::dynamic_pointer_cast<DialogPainter>(shared());
                 return painter && !std::dynamic_pointer_cast<CuvPainter>(painter);
             }},
            {"CuvPainter", [&] { return std::dynamic_pointer_cast<CuvPainter>(shared()) != nullptr; }},
            {"GameNode", [&] { return bool(m_factory->createAs<GameNode>(desc)); }},
            {"Sprite", [&] { return bool(m_factory->createAs<Sprite>(desc)); }},
            {"SoundNode", [&] { return bool(m_factory->createAs<SoundNode>(desc)); }},
            {"ParticleEffect", [&] { return bool(m_factory->createAs<ParticleEffect>(desc)); }},
            {"TheoraVideo", [&] { return bool(m_factory->createAs<TheoraVideo>(desc)); }},
            {"Label",
             [&] {
                 // Kept in a variable because all three questions concern one object: it must be a
                 // Label but neither of the two more special kinds.
                 const SmartPtr<Label> label = m_factory->createAs<Label>(desc);
                 return label && !label.dynamicCast<ToolTipLabel>() && !label.dynamicCast<LabelLetters>();
             }},
            {"LabelLetters", [&] { return bool(m_factory->createAs<LabelLetters>(desc)); }},
            {"LabelInput", [&] { return bool(m_factory->createAs<LabelInput>(desc)); }},
            {"ToolTipLabel", [&] { return bool(m_factory->createAs<ToolTipLabel>(desc)); }},
            {"Button",
             [&] {
                 // As with the labels, a ButtonURL under the plain name would pass the cast and
                 // has to be excluded.
                 const SmartPtr<Button> button = m_factory->createAs<Button>(desc);
                 return button && !button.dynamicCast<ButtonURL>();
             }},
            {"ButtonURL", [&] { return bool(m_factory->createAs<ButtonURL>(desc)); }},
            {"LabelStyle", [&] { return bool(m_factory->createAs<LabelStyle>(desc)); }},
            {"Switch", [&] { return bool(m_factory->createAs<Switch>(desc)); }},
            {"Slider", [&] { return bool(m_factory->createAs<Slider>(desc)); }},
            {"ScrollPanel", [&] { return bool(m_factory->createAs<ScrollPanel>(desc)); }},
            {"Modifier", [&] { return isExactly<Modifier>(shared()); }},
            {"ModifierGroup", [&] { return std::dynamic_pointer_cast<ModifierGroup>(shared()) != nullptr; }},
            {"ModifierDelay", [&] { return std::dynamic_pointer_cast<ModifierDelay>(shared()) != nullptr; }},
            {"ModifierAlpha", [&] { return std::dynamic_pointer_cast<ModifierAlpha>(shared()) != nullptr; }},
            {"ModifierFraction", [&] { return isExactly<ModifierFraction>(shared()); }},
            {"ModifierFrame", [&] { return std::dynamic_pointer_cast<ModifierFrame>(shared()) != nullptr; }},
            // Row 14: a plain fraction modifier, made by the fraction's factory.
            {"ModifierNumberSpinner", [&] { return isExactly<ModifierFraction>(shared()); }},
        };
        // Names registered by a component have no entry; the callers pass only rows that are
        // registered at start-up.
        const auto it = checks.find(row.name);
        // A row switched on without a check here fails, so the check comes with the class.
        return it != checks.end() && it->second();
    }

    std::unique_ptr<ObjectFactory> m_factory;
    // Members are constructed before SetUp() and destroyed after TearDown(), so the headless
    // platform is in place for the whole life of the factory.
    ScopedHeadlessPlatform m_platform;
};

TEST_F(EngineFactoriesTest, TableNamesEveryRowInRegistrationOrder)
{
    // Filled in step, so one index stands for the same row in both lists.
    std::vector<std::string> names;
    std::vector<std::string> components;
    for (const EngineFactoryRow& row : engineFactoryRows()) {
        names.push_back(row.name);
        // A std::string cannot be made from a null pointer, so the empty string stands for a row
        // without a component.
        components.push_back(row.component ? row.component : "");
        if (!row.component && row.available) {
            // A start-up row needs the function for its own kind. With only the other one filled,
            // registration would skip it and the name would stay unknown.
            EXPECT_TRUE(row.kind == FactoryKind::Shared ? row.makeShared != nullptr : row.makeNode != nullptr)
                << row.name;
        }
    }
    // Adding, dropping or moving a row needs the same change here, and a new start-up row also
    // shifts the 29 below.
    const std::vector<std::string> expected = {"AnimTree",
                                               "Mask",
                                               "Stream",
                                               "Sound",
                                               "Pyro",
                                               "DialogPainter",
                                               "CuvPainter",
                                               "Modifier",
                                               "ModifierGroup",
                                               "ModifierAlpha",
                                               "ModifierFraction",
                                               "ModifierFrame",
                                               "ModifierDelay",
                                               "ModifierNumberSpinner",
                                               "GameNode",
                                               "SoundNode",
                                               "Sprite",
                                               "Button",
                                               "ButtonURL",
                                               "Label",
                                               "LabelInput",
                                               "LabelStyle",
                                               "LabelLetters",
                                               "ParticleEffect",
                                               "ScrollPanel",
                                               "Slider",
                                               "Switch",
                                               "ToolTipLabel",
                                               "TheoraVideo",
                                               "Tooltip",
                                               "Dialog",
                                               "Scene",
                                               "SceneTransition",
                                               "Image",
                                               "Font",
                                               "Shader"};
    EXPECT_EQ(names, expected);
    // The start-up rows take the indexes 0 to 28, from AnimTree to TheoraVideo; Tooltip at 29 is
    // the first with a component. The comparison works both ways: an early row must not name a
    // component and a later one must.
    for (std::size_t i = 0; i < components.size(); ++i)
        EXPECT_EQ(components[i].empty(), i < 29) << names[i];
}

TEST_F(EngineFactoriesTest, EveryRegisteredNameCreatesItsClassAndNoOtherIsKnown)
{
    registerEngineFactories(*m_factory, m_state.get());
    // Taken after the registration, so it lists what the factory knows at this point.
    const LuaVar known = m_factory->getCppClassNames();
    for (const EngineFactoryRow& row : engineFactoryRows()) {
        // The same condition by which registerEngineFactories() picks its rows.
        const bool registered = !row.component && row.available;
        // Checks both directions: "Sprite" must be known, while "Dialog" must not, as its
        // component has not registered it here.
        EXPECT_EQ(LuaVar(known[row.name]).toBool(), registered) << row.name;
        if (registered) {
            EXPECT_TRUE(createsItsClass(row)) << row.name;
        }
    }
    // Checked after all creations, so a message box shown by any one of them fails the test.
    EXPECT_TRUE(m_platform->getShownBoxes().empty());
}

TEST_F(EngineFactoriesTest, RegisteringAgainReplacesEveryFactory)
{
    // A stand-in under an engine name is replaced by the engine's factory.
    struct Impostor : SharedFactory
    {
        void registerLuaClass(LuaState*) override {}
        // Ignores the description and returns a bare BaseObject, which no cast to an engine class
        // accepts.
        std::shared_ptr<BaseObject> create(const LuaVar&) override { return std::make_shared<BaseObject>(); }
    };
    registerEngineFactories(*m_factory, m_state.get());
    m_factory->registerSharedFactory("Mask", std::make_shared<Impostor>());
    // Shows that the impostor has really taken the name over. Without this the check below could
    // pass although nothing had been replaced.
    EXPECT_FALSE(std::dynamic_pointer_cast<ResourceMask>(m_factory->createShared(describe("Mask"))));

    registerEngineFactories(*m_factory, m_state.get());
    // All start-up rows are created, not only "Mask", so a factory damaged by the second
    // registration would show up as well.
    for (const EngineFactoryRow& row : engineFactoryRows()) {
        if (!row.component && row.available) {
            EXPECT_TRUE(createsItsClass(row)) << row.name;
        }
    }
}

// Every engine class made by name, with the class library loaded.
class EngineClassSetupTest : public Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // Comes first because it provides the Lua state the factory is built on.
        ClassBridgeFixture::SetUp();
        m_factory = std::make_unique<ObjectFactory>(m_state.get());
        registerEngineFactories(*m_factory, m_state.get());
        // The "Dialog" row names a component, so the call above passes it over. It is registered
        // by hand here because one of the cases below describes a dialog.
        m_factory->registerFactory("Dialog", std::make_shared<Dialog::_Factory>());
    }
    void TearDown() override
    {
        // Released first, while the base fixture's Lua state still exists.
        m_factory.reset();
        ClassBridgeFixture::TearDown();
    }

    std::unique_ptr<ObjectFactory> m_factory;
    ScopedHeadlessPlatform m_platform;
};

// A class's copySetupTable and its init both get the description the object is made from, and
// what the description inherits through its metatable reaches the object, while every key a
// native setup reads itself keeps its own rule. Each row's description holds one of its class's
// own keys, most with a value that rule ignores and the property or the copy would take (a table
// name after a nested setup gave a text one, a calcFraction that is no function, a start alpha
// without an end, a colour's alpha, an onShow that is no function, "play" that would hide the
// method, a wrap style given as a number, a text that would stay behind in the table, a URL that
// is no text, a group that is no number).
TEST_F(EngineClassSetupTest, CopySetupTableAndInitGetTheDescriptionItselfAndOwnKeysKeepTheirRule)
{
    // Each case gives a class name, the Lua source of a description and a Lua condition on the
    // object made; the last value is true for the three modifiers, whose factories are shared.
    // rawget() looks only at what the object itself holds, whereas made.key also follows the
    // metatable. So for ParticleEffect the raw "play" must be nil while made.play is still the
    // method, even though the description says play = true.
    const Testing::SetupDescriptionCase cases[] = {
        {"Modifier", "{ class = 'Modifier', setup = { name = 'walk' }, name = {} }", "made.name == 'walk'", true},
        {"ModifierFraction", "{ class = 'ModifierFraction', duration = 100, calcFraction = 5 }",
         "rawget(made, 'calcFraction') == nil", true},
        {"ModifierAlpha", "{ class = 'ModifierAlpha', duration = 100, startAlpha = 0.25 }",
         "made.startAlpha ~= 0.25", true},
        {"GameNode", "{ class = 'GameNode', setup = { name = 'n' }, name = {} }", "made.name == 'n'"},
        {"Sprite", "{ class = 'Sprite', color = { a = 0.5, r = 0 } }", "made.alpha == 1"},
        {"Dialog", "{ class = 'Dialog', onShow = 'later' }", "rawget(made, 'onShow') == nil"},
        {"ParticleEffect", "{ class = 'ParticleEffect', play = true }",
         "rawget(made, 'play') == nil and type(made.play) == 'function'"},
        {"Label", "{ class = 'Label', wrapStyle = 7 }", "made.wrapStyle ~= 7"},
        {"ToolTipLabel", "{ class = 'ToolTipLabel', wrapStyle = 7 }", "made.wrapStyle ~= 7"},
        {"LabelInput", "{ class = 'LabelInput', text = 'soup' }", "rawget(made, 'text') == nil"},
        {"Button", "{ class = 'Button', enabled = false }", "made.enabled == false"},
        {"ButtonURL", "{ class = 'ButtonURL', url = 5 }", "rawget(made, 'url') == nil"},
        {"Switch", "{ class = 'Switch', group = 'two' }", "made.group == -1"},
        {"ScrollPanel", "{ class = 'ScrollPanel', width = 80, height = 40 }",
         "made.width == 80 and made.height == 40"},
        {"Slider", "{ class = 'Slider', value = 0.5 }", "made.value == 0.5"},
    };
    // All cases run on one Lua state and one factory, so a new case must not change globals or
    // registrations that later ones rely on.
    for (const Testing::SetupDescriptionCase& row : cases)
        Testing::expectSetupGetsTheDescription(*m_state, *m_factory, row);
    // Asked once at the end, so a failure says that some case showed a box but not which one.
    EXPECT_TRUE(m_platform->getShownBoxes().empty());
}

} // namespace
} // namespace Ovra
