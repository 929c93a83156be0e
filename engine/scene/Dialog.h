// Dialog: the engine's window-like node, a sprite that takes input. It owns a container for
// its components, may darken everything drawn before it with a cover over the visible area,
// shows a background that a painter makes at its size, can centre itself and be dragged, and
// routes its components' commands to its script and native command handlers. Scenes and
// every dialog of the game derive from it.
#pragma once

#include "core/Color.h"
#include "core/Point.h"
#include "core/SmartPtr.h"
#include "input/iInputListener.h"
#include "scene/Sprite.h"

#include <memory>

namespace Ovra {

class AbstractPainter;
class SceneManager;

class Dialog : public Sprite, public iInputListener
{
public:
    // Makes dialogs for one scene manager, which each dialog keeps.
    class _Factory : public Factory
    {
    public:
        explicit _Factory(SceneManager* sceneManager = nullptr) : m_sceneManager(sceneManager) {}
        void registerLuaClass(LuaState* state) override { Dialog::registerLuaClass(state); }
        SmartPtr<iRefCountImpl> create(const LuaVar& desc) override;
        SceneManager* getSceneManager() const { return m_sceneManager; }

    private:
        SceneManager* m_sceneManager;
    };

    // Drag states.
    enum DragState
    {
        DragIdle = 0,
        // Pressed inside a movable dialog: a move far enough starts the drag.
        DragPressed = 1,
        DragMoving = 2,
    };

    // Modal, with its components shut out until it is shown; the manager is not owned.
    explicit Dialog(SceneManager* sceneManager = nullptr);
    ~Dialog() override;

    // The sprite's reset, then the listener's defaults (not modal, both input flags on), no
    // drag, not movable, autoEnlarge on, no centring, no minimum sizes, no cover and no
    // painter. roundAllPositions and the components stay. Also the listener's resetFlags.
    void reset() override;
    void resetFlags() override { reset(); }
    // The sprite keys (so "width" and "height" ask for minimum sizes before the painter is
    // read), the input keys, then "components", "autoCenter", "autoEnlarge", "coverColor",
    // "background", "painter", "roundAllPositions", "minWidth", "minHeight" and the callbacks
    // "onShow", "onClose", "onHide". A description without "painter" removes the painter and
    // one without "background" clears the background name. Also the settings' and the
    // listener's readers. The components container becomes the last child on the first call.
    void setup(const LuaVar& desc) override;
    void readInputSetup(const LuaVar& desc) override { setup(desc); }
    // The sprite's keys, the input flags, then "autoCenter" when set, "autoEnlarge" when off
    // and "coverColor" when any channel is non-zero. Also the settings' and listener's writers.
    void writeSetup(LuaVar& desc) override;
    void writeSetup(LuaVar& desc) const override;
    void writeInputSetup(LuaVar& desc) const override;

    // The background brought up to date, the cover, then the dialog as a sprite.
    void draw(Graphics* graphics) override;
    bool isInputListener() const override { return true; }
    // Forgets the drag; a drag that had shut the components out gives their input back.
    void resetInputState() override;

    // A request for a minimum size: the same value as the last request does nothing, even
    // when the size changed since; with autoEnlarge and a painter the painter fits it.
    void setWidth(float width) override;
    void setHeight(float height) override;

    // The script callbacks come first; then presses inside are consumed (a movable dialog
    // arms its drag), moves drag a pressed movable dialog once they went more than about
    // 4.24 units and are never consumed, and a release ends the drag.
    bool onMouseMoved(const MouseMessageData* data) override;
    bool onMouseLeftDown(const MouseMessageData* data) override;
    bool onMouseLeftUp(const MouseMessageData* data) override;

    // The background name ("__background") as the image, centring, the components' input on,
    // the script's "onShow", build, and round positions when asked. Any drag ends first.
    virtual void show();
    // Any drag ends, the components are shut out, the script's "onClose", afterClose.
    virtual void close();
    // Any drag ends, the components are shut out, the script's "onHide", afterHide.
    virtual void hide();
    // Lets the painter make and paint a new background when it needs to: the dialog has no
    // image, its size no longer matches the image, or the painter changed.
    virtual void updateBackground();
    // The node becomes the last component; with connect, its subtree's commands come here.
    virtual void addComponent(const SmartPtr<GameNode>& node, bool connect);
    // Asks the manager's current scene (a transition while one runs) to remove the dialog;
    // nothing without a manager or a scene.
    void removeFromScene();
    // Hooks for derived dialogs, at the end of show, close and hide.
    virtual void build() {}
    virtual void afterClose() {}
    virtual void afterHide() {}

    // A different painter is stored and set to repaint; the size is not fitted again.
    void setPainter(std::shared_ptr<AbstractPainter> painter);
    const std::shared_ptr<AbstractPainter>& getPainter() const { return m_painter; }
    // Takes effect with the next size asked for.
    void setAutoEnlarge(bool autoEnlarge) { m_autoEnlarge = autoEnlarge; }
    bool isAutoEnlarge() const { return m_autoEnlarge; }
    void setAutoCenter(bool autoCenter) { m_autoCenter = autoCenter; }
    bool isAutoCenter() const { return m_autoCenter; }
    void setMovable(bool movable) { m_movable = movable; }
    bool isMovable() const { return m_movable; }
    void setRoundAllPositions(bool round) { m_roundAllPositions = round; }
    bool isRoundAllPositions() const { return m_roundAllPositions; }
    // No cover is drawn while its alpha is 0.
    void setCoverColor(const Color& color) { m_coverColor = color; }
    const Color& getCoverColor() const { return m_coverColor; }
    // The sizes last asked for, -1 for none.
    float getMinWidth() const { return m_minWidth; }
    float getMinHeight() const { return m_minHeight; }
    int getDragState() const { return m_dragState; }
    SceneManager* getSceneManager() const { return m_sceneManager; }
    GameNode* getComponents() const { return m_components.get(); }

    // Every node of the subtree (the node first) that has a script table and an empty command
    // entry gets a function that delivers its command to this dialog; set entries stay.
    void connectCommands(GameNode* node);
    // The command of a component: its sprite command, or its name when that is empty, goes to
    // the script's "handleCommand" when there is one and then always to the native one.
    void deliverCommand(GameNode* sender);
    // With autoCenter, places the dialog in the middle of the visible area.
    void centerOnScreen();
    // The dialog and every sprite below it snap their positions to whole pixels.
    void applyRoundPositions();
    // Scales the dialog uniformly so it covers the whole window, cropping one axis.
    void scaleToFillScreen();

    static void registerLuaClass(LuaState* state);

private:
    // Painter from a description value: a painter object, a description, a blueprint name
    // (a missing entry keeps the painter) or anything else, which removes it.
    void readPainter(const LuaVar& value);
    // Ends a drag without giving the components anything back.
    void dropDrag();
    // Fills the visible area with the cover colour under the screen's own transform.
    void drawCover(Graphics& graphics);

    SceneManager* m_sceneManager;
    PointF m_lastPointerPosition;
    PointF m_pressPosition;
    int m_dragState = DragIdle;
    // Whether the drag took the components' input away (they had it when it began).
    bool m_dragShutComponents = false;
    Color m_coverColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_minWidth = -1.0f;
    float m_minHeight = -1.0f;
    bool m_autoEnlarge = true;
    bool m_autoCenter = false;
    bool m_movable = false;
    bool m_roundAllPositions = false;
    std::shared_ptr<AbstractPainter> m_painter;
    SmartPtr<GameNode> m_components;
};

} // namespace Ovra
