// The game dialog base: the fade-in timing and its input lock, the fade time's conversions,
// the flags, "onMouseDown", the double close and handlers outliving their dialog.
#include "frontend/dialogs/CuvDialog.h"

#include "core/WeakRef.h"
#include "files/ArchiveManager.h"
#include "media/ResourceSound.h"
#include "media/SoundManager.h"
#include "modifiers/ModifierGroup.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceSection.h"
#include "testing/RecordingAudioKit.h"
#include "testing/SceneTestSupport.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;

// A game dialog with the standard show, counting its after-hide hook.
class FadingDialog : public CuvDialog
{
public:
    // This hides the _Factory inherited from CuvDialog, which would create a plain CuvDialog
    // without the fade-in.
    class _Factory : public Ovra::Factory
    {
    public:
        explicit _Factory(Ovra::SceneManager* manager) : m_manager(manager) {}
        // Nothing to register: the class adds no script members and keeps the Lua class name set
        // by the CuvDialog constructor.
        void registerLuaClass(Ovra::LuaState*) override {}
        SmartPtr<Ovra::iRefCountImpl> create(const LuaVar& desc) override
        {
            SmartPtr<FadingDialog> dialog(new FadingDialog(m_manager));
            dialog->setup(desc);
            return SmartPtr<Ovra::iRefCountImpl>(dialog.get());
        }

    private:
        Ovra::SceneManager* m_manager;
    };
    explicit FadingDialog(Ovra::SceneManager* manager) : CuvDialog(manager) {}
    void build() override
    {
        // The base build comes first, as the header asks, so sound and darkening are in place when
        // the fade starts.
        CuvDialog::build();
        startShowFade();
    }
    void afterHide() override { ++afterHides; }
    // Static, so the count can still be read after the dialog is destroyed. SetUp sets it back to
    // zero for each test.
    static inline int afterHides = 0;
};

class CuvDialogTest : public Ovra::Testing::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        m_factory->registerFactory("CuvDialog", std::make_shared<CuvDialog::_Factory>(manager.get()));
        m_factory->registerFactory("FadingDialog", std::make_shared<FadingDialog::_Factory>(manager.get()));
        FadingDialog::afterHides = 0;
        // Each frame advances 50 ms, which is the unit behind the frame counts in the tests: 5
        // frames are 250 ms.
        m_runner->setStep(50);
        // Both blueprints go through logging, so their script callbacks turn up in takeCalls as
        // the blueprint's name and the event, such as "plain onShow".
        run("dialogs.fading = logging({ class = 'FadingDialog', width = 100, height = 50 })\n"
            "dialogs.plain = logging({ class = 'CuvDialog', width = 100, height = 50 })\n"
            "a = qvf.createScene({ class = 'Scene', name = 'a' }); qvf.gotoScene(a)");
        // A frame passes with the scene set before any dialog opens, and whatever was logged so
        // far is dropped, so each test starts with an empty log.
        frame();
        takeCalls();
    }
    void TearDown() override
    {
        // The script's references to dialogs are dropped while the Lua state still exists, and the
        // fade time must not leak into later code.
        run("DIALOG_FADE_TIME = nil; kept = nil; d = nil");
        SceneFixture::TearDown();
    }
    // The blueprint created and opened in the current scene, kept in d.
    CuvDialog* open(const char* blueprint)
    {
        // The cast gives null when the dialog was not created or is of another class, which is why
        // tests check the result before using it.
        run((std::string("d = a:createDialog('") + blueprint + "'); a:openDialog(d)").c_str());
        return dynamic_cast<CuvDialog*>(dialog());
    }
    Ovra::Scene* current() { return manager->getCurrentScene(); }
    bool listed(Ovra::Dialog* d)
    {
        // The pointer is only compared and never followed.
        for (const auto& each : current()->getDialogs())
            if (each.get() == d)
                return true;
        return false;
    }
};

TEST_F(CuvDialogTest, FadesInOverTheFadeTimeWithoutInput)
{
    // Set before opening, because the fade takes its duration when it starts.
    run("DIALOG_FADE_TIME = 500");
    CuvDialog* d = open("fading");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->getAlpha(), 0.0f);
    EXPECT_FALSE(d->selfInputActive);
    EXPECT_FALSE(d->childrenInputActive);
    ASSERT_TRUE(d->getFadeAnimation());
    EXPECT_EQ(d->getFadeAnimation()->getName(), "CuvDialog.Show");
    m_runner->frames(5);
    EXPECT_NEAR(d->getAlpha(), 0.5f, 0.01f) << "250 ms of 500";
    // The handler is in place and the press is real, so a count of zero can only come from the
    // input lock.
    run("clicks = 0; d.onMouseDown = function() clicks = clicks + 1 end");
    press(10, 10);
    frame();
    EXPECT_EQ(eval("clicks").toNumber(), 0.0) << "no input while fading in";
    // With the frame of the press this makes 11 frames, or 550 ms, just past the 500 ms fade.
    m_runner->frames(5);
    EXPECT_EQ(d->getAlpha(), 1.0f);
    EXPECT_TRUE(d->selfInputActive);
    EXPECT_TRUE(d->childrenInputActive);
    // The group is released only by onShowFadeFinished, so a null here shows that the last step
    // ran.
    EXPECT_FALSE(d->getFadeAnimation());
    run("clicks = nil");
}

TEST_F(CuvDialogTest, FadeTimeReadsNumbersOnlyAndNeverGoesBelowZero)
{
    const struct
    {
        const char* value;
        // Strings that hold a number are converted, fractions are cut off (120.9 gives 120), and a
        // negative number, a table, plain text or nil gives 0.
        int ms;
    } cases[] = {{"nil", 0}, {"'abc'", 0}, {"-50", 0}, {"'300'", 300}, {"120.9", 120}, {"{}", 0}};
    for (const auto& c : cases) {
        run((std::string("DIALOG_FADE_TIME = ") + c.value).c_str());
        CuvDialog* d = open("fading");
        ASSERT_TRUE(d);
        EXPECT_EQ(d->fadeTime(), c.ms) << c.value;
        if (c.ms == 0) {
            // Even a fade of 0 ms is a step in the animation tree, so it takes a frame to reach
            // full alpha and switch input on.
            frame();
            EXPECT_EQ(d->getAlpha(), 1.0f) << c.value << ": immediate";
            EXPECT_TRUE(d->selfInputActive) << c.value;
        }
        // The dialog is removed before the next case, in the 300 and 120 ms cases while it is
        // still fading in.
        run("a:removeDialog(d); d = nil");
    }
}

TEST_F(CuvDialogTest, PlainDialogShowsAtOnceYetFadesOutAndRemovesItself)
{
    run("DIALOG_FADE_TIME = 100");
    CuvDialog* d = open("plain");
    ASSERT_TRUE(d);
    // No frame has run yet: the plain class never calls startShowFade, so alpha and input are as
    // they were from the start.
    EXPECT_EQ(d->getAlpha(), 1.0f);
    EXPECT_TRUE(d->selfInputActive);
    EXPECT_TRUE(d->childrenInputActive);
    EXPECT_EQ(d->getCoverColor().a, 0.5f) << "darkened";
    EXPECT_EQ(takeCalls(), "plain onShow");
    // The global kept holds a reference, so the raw pointer d stays valid for the checks after the
    // removal.
    run("kept = d; d:close()");
    EXPECT_EQ(takeCalls(), "plain onClose");
    // Input goes off in the close call itself, before the fade has moved.
    EXPECT_FALSE(d->selfInputActive);
    // The 100 ms fade takes two frames of 50 ms; the third leaves room for the removal chained to
    // it.
    m_runner->frames(3);
    EXPECT_EQ(takeCalls(), "plain onHide");
    EXPECT_FALSE(listed(d));
}

TEST_F(CuvDialogTest, DarkeningFollowsItsFlagAtEachShow)
{
    CuvDialog* d = open("plain");
    ASSERT_TRUE(d);
    EXPECT_TRUE(eval("d.doDarkenBackground and d.playShowHideSound").toBool());
    run("d.doDarkenBackground = false; d.playShowHideSound = false");
    EXPECT_FALSE(d->doDarkenBackground);
    EXPECT_FALSE(d->playShowHideSound);
    EXPECT_EQ(d->getCoverColor().a, 0.5f) << "a flag cleared after the show undoes nothing";
    // Here the flag is cleared between creating and opening. The build runs on opening, so it
    // already sees the new value and sets no cover.
    run("e = a:createDialog('plain'); e.doDarkenBackground = false; a:openDialog(e)");
    EXPECT_EQ(dialog("e")->getCoverColor().a, 0.0f);
    run("e = nil");
}

TEST_F(CuvDialogTest, OnMouseDownGetsThePointFirstAndItsErrorsDoNotStopThePress)
{
    CuvDialog* d = open("plain");
    ASSERT_TRUE(d);
    // The script's onMouseDown is called without self, so x is its first argument, while
    // onMouseLeftDown comes from the base handling and does get self. The order of the entries
    // shows which ran first.
    run("got = {}\n"
        "d.onMouseDown = function(x, y) got[#got + 1] = x .. ',' .. y end\n"
        "d.onMouseLeftDown = function(self) got[#got + 1] = 'left' end");
    press(10, 20);
    frame();
    EXPECT_EQ(eval("table.concat(got, ' ')").toString().bytes(), "10,20 left");
    // The failing handler adds no entry, and "left" alone proves that the press went on to the
    // base class after the error.
    run("got = {}; d.onMouseDown = function() error('broken') end");
    press(10, 20);
    frame();
    EXPECT_EQ(eval("table.concat(got, ' ')").toString().bytes(), "left");
    run("got = nil");
}

TEST_F(CuvDialogTest, SecondCloseRunsOnCloseAgainButRemovesOnce)
{
    run("DIALOG_FADE_TIME = 200");
    CuvDialog* d = open("fading");
    // Five frames are 250 ms, enough to end the 200 ms fade-in, so the closes below meet a dialog
    // that is fully shown.
    m_runner->frames(5);
    takeCalls();
    run("kept = d; d:close()");
    frame();
    // One frame into the first fade-out, this starts a second sequence with a removal step of its
    // own.
    run("d:close()");
    EXPECT_EQ(takeCalls(), "fading onClose, fading onClose");
    // 500 ms let both 200 ms fade-outs reach their removal. The first one takes the dialog off the
    // scene's list, so the second finds it missing and onHide is logged once.
    m_runner->frames(10);
    EXPECT_EQ(takeCalls(), "fading onHide");
    EXPECT_EQ(FadingDialog::afterHides, 1);
    EXPECT_FALSE(listed(d));
}

TEST_F(CuvDialogTest, StoredHandlerOutlivingItsDialogDoesNothing)
{
    run("dialogs.withButton = { class = 'FadingDialog', components = { { class = 'TestButton', name = 'OK' } "
        "} }");
    CuvDialog* d = open("withButton");
    ASSERT_TRUE(d);
    // A missing child is answered with null and nothing is bound.
    EXPECT_FALSE(bindButtonHandler(d, "MISSING", &CuvDialog::fadeOutAndRemove));
    Ovra::GameNode* ok = bindButtonHandler(d, "OK", &CuvDialog::close);
    ASSERT_TRUE(ok);
    // The function is copied from the button's table into a global, so it can still be called when
    // button and dialog are gone.
    m_state->getGlobal("handler") = Ovra::LuaTableRef(ok->getLuaObject(), "onClick").toLuaVar();
    ASSERT_TRUE(eval("handler ~= nil").toBool());
    run("handler()");
    // This blueprint is not wrapped in logging, so an empty log is expected although close did
    // run.
    EXPECT_EQ(takeCalls(), "") << "close runs, the dialog logs nothing";
    EXPECT_FALSE(d->selfInputActive) << "fading out";
    Ovra::WeakRef<CuvDialog> weak(d);
    // Gone: removed from the scene and no longer referenced.
    run("a:removeDialog(d); d = nil; collectgarbage(); collectgarbage()");
    // The fade steps were given counted pointers to the dialog, so these frames let them finish
    // before the dialog is expected to be gone.
    m_runner->frames(2);
    EXPECT_FALSE(weak.lock()) << "destroyed";
    // There is no result to compare: the lock fails, the action is skipped, and the call simply
    // has to return.
    run("handler()");
    run("handler = nil");
}

TEST_F(CuvDialogTest, WithoutACurrentSceneShowAndCloseActAtOnce)
{
    // A long fade time makes the difference visible: with a scene, alpha would still be 0 right
    // after the show.
    run("DIALOG_FADE_TIME = 500");
    // A manager that never went to a scene.
    auto other = std::make_shared<Ovra::SceneManager>(SmartPtr<Ovra::GameNode>(&m_runner->root()),
                                                      m_runner->animTree(), m_state.get(), m_factory.get());
    // The fixture's own manager does have a current scene, but the dialog asks the manager it was
    // built with, which has none.
    SmartPtr<FadingDialog> d(new FadingDialog(other.get()));
    d->setup(eval("{ width = 100, height = 50 }"));
    d->show();
    EXPECT_EQ(d->getAlpha(), 1.0f);
    EXPECT_TRUE(d->selfInputActive);
    EXPECT_TRUE(d->childrenInputActive);
    // With neither scene nor group, the fade-out goes straight to hide, so the after-hide hook has
    // run by the time close returns.
    d->close();
    EXPECT_EQ(FadingDialog::afterHides, 1) << "hidden at once";
    EXPECT_FALSE(d->selfInputActive);
    // The dialog goes before the manager it was built with, since it may still ask for that
    // manager.
    d.reset();
    other.reset();
}

// The show and hide sounds as resources of the section "default", played on a recording kit.
class CuvDialogSounds : public CuvDialogTest, public Ovra::ArchiveManager, public Ovra::iResourceHost
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the resource and sound managers below need its Lua
        // state.
        CuvDialogTest::SetUp();
        // The host is global, so the one found here is put back in TearDown.
        m_previousHost = Ovra::resourceHost();
        Ovra::setResourceHost(this);
        addArchive("test", m_folder.path(), false);
        m_resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
        for (const char* name : {"SOUND_DIALOG_SHOW", "SOUND_DIALOG_HIDE"}) {
            // The file's content is its own name behind "RIFF", so a played sample can be
            // recognised by its data alone.
            m_folder.write(std::string(name) + ".wav", std::string("RIFF") + name);
            auto resource = std::make_shared<Ovra::ResourceSound>();
            resource->setName(name);
            resource->setFile(std::string(name) + ".wav");
            m_resources->obtainSection("default")->add(resource);
        }
        m_sounds = std::make_unique<Ovra::SoundManager>(m_state.get(), m_kit);
        m_kit->takeCalls();
    }
    void TearDown() override
    {
        // The dialogs and the scene go first, while this host and its managers still exist, and
        // the former host comes back last.
        CuvDialogTest::TearDown();
        m_resources.reset();
        m_sounds.reset();
        Ovra::setResourceHost(m_previousHost);
    }
    const Ovra::ArchiveManager* getResourceArchives() const override { return this; }
    Ovra::ResourceManager* getCurrentResourceManager() const override { return m_resources.get(); }

    // The sounds started so far, by name.
    std::vector<std::string> played() const
    {
        std::vector<std::string> names;
        // The walk ends at the first channel without a sample. Cutting four characters turns
        // "RIFFSOUND_DIALOG_SHOW" back into the resource's name.
        for (int channel = 0; m_kit->channel(channel).sample != 0; ++channel)
            names.push_back(m_kit->sampleData(m_kit->channel(channel).sample).substr(4));
        return names;
    }

    Ovra::testing::TempFolder m_folder;
    std::shared_ptr<Ovra::RecordingAudioKit> m_kit = std::make_shared<Ovra::RecordingAudioKit>();
    std::unique_ptr<Ovra::SoundManager> m_sounds;
    std::unique_ptr<Ovra::ResourceManager> m_resources;
    Ovra::iResourceHost* m_previousHost = nullptr;
};

TEST_F(CuvDialogSounds, ShowAndHideSoundsFollowTheirFlag)
{
    const struct
    {
        bool play;
        std::vector<std::string> sounds;
    } cases[] = {{true, {"SOUND_DIALOG_SHOW", "SOUND_DIALOG_HIDE"}}, {false, {}}};
    for (const auto& c : cases) {
        run("d = a:createDialog('fading')");
        // The flag has to be set before opening, as the build that plays the show sound runs then.
        dynamic_cast<CuvDialog*>(dialog())->playShowHideSound = c.play;
        // The kit keeps the sounds of earlier cases, so each case compares only what was added
        // after this count: the first starts at 0, the second at 2.
        const std::size_t before = played().size();
        run("a:openDialog(d)");
        // No fade time is set, so the fades last 0 ms and these few frames cover the show, the
        // removal and the sound chained to it.
        m_runner->frames(2);
        run("kept = d; d:close()");
        m_runner->frames(3);
        const std::vector<std::string> all = played();
        EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), c.sounds) << c.play;
        run("kept = nil; d = nil");
    }
}

} // namespace
} // namespace Cuv
