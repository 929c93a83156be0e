// SceneSplash: the branding timings, the logo's fade chain and the switch to the calendar.
#include "frontend/scenes/SceneSplash.h"

#include "app/Application.h"
#include "core/FileNames.h"
#include "core/LowerCase.h"
#include "files/ScriptLoading.h"
#include "lua/LuaClass.h"
#include "lua/LuaState.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierGroup.h"
#include "platform/SystemInfo.h"
#include "render/GraphicsSettings.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceImage.h"
#include "scene/SceneHost.h"
#include "scene/Sprite.h"
#include "screens/SceneManager.h"
#include "window/GameWindow.h"

namespace Cuv {

namespace {

// Shows the queued images one after another and then switches scenes once. Initialization takes
// the fade and hold times from an optional script, queues one image name and starts the first
// show; the end of a show calls showNextImage again. When the queue yields no image, m_Finished is
// set, and tick then spends m_SwitchPending on a single switch. The times must be read before the
// first show, because the modifiers take them when they are built.
const char* const BrandingScript = "branding/branding.lua";

} // namespace

Ovra::SmartPtr<Ovra::iRefCountImpl> SceneSplash::_Factory::create(const Ovra::LuaVar& desc)
{
    Ovra::SceneManager* manager = m_sceneManager;
    if (!manager && Ovra::theApplication)
        manager = Ovra::theApplication->getSceneManager().get();
    Ovra::SmartPtr<SceneSplash> scene(new SceneSplash(manager));
    scene->setup(desc);
    // The returned pointer is taken while the local one still holds the scene, so the reference
    // count does not drop to zero in between.
    return Ovra::SmartPtr<Ovra::iRefCountImpl>(scene.get());
}

SceneSplash::SceneSplash(Ovra::SceneManager* sceneManager) : CuvScene(sceneManager)
{
    setLuaClass("SceneSplash");
    if (const Ovra::GameWindow* window = Ovra::hostWindow()) {
        setWidth(window->getUnitWidth());
        setHeight(window->getUnitHeight());
    }
    setDrawStyle(Ovra::GraphicsSettings::DrawColor);
    // Only the three colour channels are zeroed; the alpha the scene already had is kept.
    Ovra::Color black = getColor();
    black.r = black.g = black.b = 0.0f;
    setColor(black);
}

void SceneSplash::onInitialize()
{
    if (Ovra::LuaState* state = getLuaObject().getState(); state && Ovra::checkFile(*state, BrandingScript)) {
        // The package's own script: it runs with the engine's globals and is not run again on reloads.
        const Ovra::LuaVar branding = Ovra::runFile(*state, BrandingScript, false);
        if (branding.toBool()) {
            // The members go in holding their defaults of 500 and 1700 ms, so a key that is not
            // read leaves its default in force.
            branding.readInt("SPLASH_FADE_TIME", m_FadeTime);
            branding.readInt("SPLASH_DISPLAY_TIME", m_DisplayTime);
        }
    }
    // Appended at the end, so names already in the queue are shown before this one.
    m_ImageNames.pushBack(Ovra::utf8string(Ovra::getLocaleCode() == "en_US"
                                               ? "branding/ios_publisher_qv.jpg"
                                               : "branding/ios_publisher_vantu.jpg"));
    showNextImage();
}

void SceneSplash::showNextImage()
{
    std::shared_ptr<Ovra::Image> image;
    // Each pass removes the front name whether or not it loaded, so the loop ends. With
    // "logo.jpeg" and "LOGO.PNG" queued, the first is dropped for its extension and the second is
    // tried as "png".
    while (!m_ImageNames.empty() && !image) {
        const Ovra::utf8string name = m_ImageNames[0];
        const Ovra::utf8string extension = Ovra::toLower(Ovra::getFileExtension(name));
        if (extension == "png" || extension == "jpg") {
            std::shared_ptr<Ovra::Renderer> renderer = m_renderer;
            if (!renderer && Ovra::theApplication)
                renderer = Ovra::theApplication->getRenderer();
            auto resource = std::make_shared<Ovra::ResourceImage>(name, renderer, 1);
            resource->load(Ovra::currentResourceManager());
            if (resource->getStatus() == Ovra::ResourceObject::StatusNone)
                image = resource->lockResourceContent();
        }
        m_ImageNames.eraseAt(0);
    }
    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addAnimationGroup(this, Ovra::utf8string());
    m_Finished = !image;
    if (!image)
        return;
    const Ovra::SmartPtr<Ovra::Sprite> logo(new Ovra::Sprite(0.0f, 0.0f, image));
    logo->setAlpha(0.0f);
    const Ovra::SmartPtr<Ovra::GameNode> node(logo.get());
    // Each step is added to the one before, so they run in turn: with the defaults the logo is
    // opaque at 500 ms, starts fading at 2200 and is gone at 2700.
    Ovra::ModifierPtr cursor = group->add(Ovra::makeModifierAlpha(node, 1.0f, m_FadeTime));
    cursor = cursor->add(Ovra::makeModifierDelay(m_DisplayTime));
    cursor = cursor->add(Ovra::makeModifierAlpha(node, 0.0f, m_FadeTime));
    cursor = cursor->add(Ovra::makeModifierObsolete(node));
    addComponent(node, true);
    // The callback holds the scene weakly and does nothing if the scene is gone by then.
    Ovra::WeakRef<SceneSplash> weak(this);
    cursor->add(Ovra::ModifierFunction::create(
        [weak] {
            if (const Ovra::SmartPtr<SceneSplash> scene = weak.lock())
                scene->showNextImage();
        },
        Ovra::SmartPtr<Ovra::GameNode>(this)));
}

void SceneSplash::tick(int elapsedMs)
{
    CuvScene::tick(elapsedMs);
    if (!m_Finished || !m_SwitchPending)
        return;
    // Cleared before the switch, so later ticks return early until a command sets it again.
    m_SwitchPending = false;
    enterScene("calendar", "splashTransition");
}

void SceneSplash::handleCommand(const Ovra::utf8string& command, Ovra::GameNode* /*sender*/)
{
    if (command == "NEW_PLAYER")
        m_SwitchPending = true;
}

void SceneSplash::onDeactivate()
{
    CuvScene::onDeactivate();
}

void SceneSplash::registerLuaClass(Ovra::LuaState* state)
{
    // The parent class must exist before a class can be derived from it by name.
    if (!Ovra::hasLuaClass("CuvScene", state))
        CuvScene::registerLuaClass(state);
    Ovra::createLuaClass("SceneSplash", state, "CuvScene");
}

} // namespace Cuv
