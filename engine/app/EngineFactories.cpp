// The registration table of the engine's class factories.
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
#include "modifiers/ModifierFactories.h"
#include "modifiers/ModifierFraction.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "resources/ResourceFactories.h"
#include "resources/ResourceMask.h"
#include "scene/CuvPainter.h"
#include "scene/DialogPainter.h"
#include "scene/GameNode.h"
#include "scene/Sprite.h"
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

namespace Ovra {

namespace {

// Holds one constant table that says for each class name how its factory is made, and registers
// the rows that name no component. Three small templates supply the functions in the table, each
// instance serving one class or factory type. registerEngineFactories() walks the rows from top to
// bottom and calls a row's function just when it registers it, so registering again makes new
// factories. Rows with a component are passed over there but still appear in engineFactoryRows().
template <typename T> std::shared_ptr<SharedFactory> makeResource(LuaState* /*state*/)
{
    // The factory is given a function that makes an empty resource, so T needs a constructor
    // without arguments.
    return std::make_shared<ResourceFactory<T>>([] { return std::make_shared<T>(); });
}

// F is the factory class itself, whereas makeResource() takes the class to be made. The state goes
// unused, but the parameter must stay to match the row's function pointer.
template <typename F> std::shared_ptr<SharedFactory> makeShared(LuaState* /*state*/)
{
    return std::make_shared<F>();
}

// Finds the factory through the nested _Factory of the node class, so T must declare one.
template <typename T> std::shared_ptr<Factory> makeNode()
{
    return std::make_shared<typename T::_Factory>();
}

// A start-up row marked S must fill the fifth column and one marked N the sixth. Registration
// looks only at the one that fits the kind, so a row with the wrong one filled is passed over
// without a message.
constexpr FactoryKind S = FactoryKind::Shared;
constexpr FactoryKind N = FactoryKind::Node;

// A row whose class is still to come names it and stays off until its issue flips it on.
const EngineFactoryRow kRows[] = {
    {"AnimTree", S, nullptr, true, &makeShared<SharedFactoryOf<AnimTree>>, nullptr},
    {"Mask", S, nullptr, true, &makeResource<ResourceMask>, nullptr},
    {"Stream", S, nullptr, true, &makeResource<ResourceStream>, nullptr},
    {"Sound", S, nullptr, true, &makeResource<ResourceSound>, nullptr},
    {"Pyro", S, nullptr, true, &makeResource<ResourceParticle>, nullptr},
    {"DialogPainter", S, nullptr, true, &makeShared<DialogPainter::_Factory>, nullptr},
    {"CuvPainter", S, nullptr, true, &makeShared<CuvPainter::_Factory>, nullptr},
    {"Modifier", S, nullptr, true, &makeShared<ModifierFactory>, nullptr},
    {"ModifierGroup", S, nullptr, true, &makeShared<SharedFactoryOf<ModifierGroup>>, nullptr},
    {"ModifierAlpha", S, nullptr, true, &makeShared<SharedFactoryOf<ModifierAlpha>>, nullptr},
    {"ModifierFraction", S, nullptr, true, &makeShared<SharedFactoryOf<ModifierFraction>>, nullptr},
    {"ModifierFrame", S, nullptr, true, &makeShared<SharedFactoryOf<ModifierFrame>>, nullptr},
    {"ModifierDelay", S, nullptr, true, &makeShared<SharedFactoryOf<ModifierDelay>>, nullptr},
    // Made by the ModifierFraction factory, not one of its own.
    {"ModifierNumberSpinner", S, nullptr, true, &makeShared<SharedFactoryOf<ModifierFraction>>, nullptr},
    {"GameNode", N, nullptr, true, nullptr, &makeNode<GameNode>},
    {"SoundNode", N, nullptr, true, nullptr, &makeNode<SoundNode>},
    {"Sprite", N, nullptr, true, nullptr, &makeNode<Sprite>},
    {"Button", N, nullptr, true, nullptr, &makeNode<Button>},
    {"ButtonURL", N, nullptr, true, nullptr, &makeNode<ButtonURL>},
    {"Label", N, nullptr, true, nullptr, &makeNode<Label>},
    {"LabelInput", N, nullptr, true, nullptr, &makeNode<LabelInput>},
    {"LabelStyle", N, nullptr, true, nullptr, &makeNode<LabelStyle>},
    {"LabelLetters", N, nullptr, true, nullptr, &makeNode<LabelLetters>},
    {"ParticleEffect", N, nullptr, true, nullptr, &makeNode<ParticleEffect>},
    {"ScrollPanel", N, nullptr, true, nullptr, &makeNode<ScrollPanel>},
    {"Slider", N, nullptr, true, nullptr, &makeNode<Slider>},
    {"Switch", N, nullptr, true, nullptr, &makeNode<Switch>},
    {"ToolTipLabel", N, nullptr, true, nullptr, &makeNode<ToolTipLabel>},
    {"TheoraVideo", N, nullptr, true, nullptr, &makeNode<TheoraVideo>},
    // Registered by their components, which hold the context the factory needs.
    {"Tooltip", S, "GameTree", true, nullptr, nullptr},
    {"Dialog", N, "SceneManager", true, nullptr, nullptr},
    {"Scene", N, "SceneManager", true, nullptr, nullptr},
    {"SceneTransition", N, "SceneManager", true, nullptr, nullptr},
    {"Image", S, "Renderer", true, nullptr, nullptr},
    {"Font", S, "Renderer", true, nullptr, nullptr},
    {"Shader", S, "Renderer", true, nullptr, nullptr},
};

} // namespace

// The table has static storage, so the span stays valid for the whole run, and its length follows
// the rows.
std::span<const EngineFactoryRow> engineFactoryRows()
{
    return kRows;
}

void registerEngineFactories(ObjectFactory& factory, LuaState* state)
{
    for (const EngineFactoryRow& row : kRows) {
        // Rows with a component have no function to call here; their factories come from that
        // component.
        if (row.component || !row.available)
            continue;
        // Kind and pointer are tested together, so a null function is not called. "Sprite" fails
        // here on its kind, passes the second test and gets its factory from makeNode(), which
        // takes no state.
        if (row.kind == FactoryKind::Shared && row.makeShared)
            factory.registerSharedFactory(row.name, row.makeShared(state));
        else if (row.kind == FactoryKind::Node && row.makeNode)
            factory.registerFactory(row.name, row.makeNode());
    }
}

} // namespace Ovra
