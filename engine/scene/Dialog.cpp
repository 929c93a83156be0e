// The dialog: its description, showing and closing, the painted background and the cover,
// sizes, centring, dragging and the delivery of its components' commands.
#include "scene/Dialog.h"

#include "core/MathUtil.h"
#include "core/WeakRef.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "lua/LuaWrapper.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "scene/AbstractPainter.h"
#include "scene/SceneHost.h"
#include "window/GameWindow.h"

#include <algorithm>
#include <functional>

namespace Ovra {

namespace {

// A move must go further than this (squared, in game units) from the press to start a drag.
constexpr float kDragThresholdSquared = 18.0f;

// Keys the dialog reads itself with their own types: the class library's copy would assign
// them through the properties, which take other types too and come too early ("minWidth"
// must follow "painter"), or store values the dialog does not take ("onShow" that is not a
// function).
const char* const DialogKeys[] = {"inputActive",
                                  "selfInputActive",
                                  "childrenInputActive",
                                  "modal",
                                  "components",
                                  "autoCenter",
                                  "autoEnlarge",
                                  "coverColor",
                                  "background",
                                  "painter",
                                  "roundAllPositions",
                                  "minWidth",
                                  "minHeight",
                                  "onShow",
                                  "onClose",
                                  "onHide"};

const char* const CallbackKeys[] = {"onShow", "onClose", "onHide"};

std::shared_ptr<AbstractPainter> painterFrom(const LuaVar& desc)
{
    ObjectFactory* factory = hostObjectFactory();
    if (!factory)
        return nullptr;
    return std::dynamic_pointer_cast<AbstractPainter>(factory->createShared(desc));
}

} // namespace

SmartPtr<iRefCountImpl> Dialog::_Factory::create(const LuaVar& desc)
{
    SmartPtr<Dialog> dialog(new Dialog(m_sceneManager));
    dialog->setup(desc);
    return SmartPtr<iRefCountImpl>(dialog.get());
}

Dialog::Dialog(SceneManager* sceneManager) : m_sceneManager(sceneManager), m_components(new GameNode())
{
    modal = true;
    childrenInputActive = false;
    setLuaClass("Dialog");
}

Dialog::~Dialog()
{
    m_components = SmartPtr<GameNode>();
    m_painter.reset();
}

void Dialog::reset()
{
    Sprite::reset();
    iInputListener::resetFlags();
    m_dragState = DragIdle;
    m_dragShutComponents = false;
    m_pressPosition = PointF{};
    m_lastPointerPosition = PointF{};
    m_movable = false;
    m_autoEnlarge = true;
    m_autoCenter = false;
    m_minWidth = -1.0f;
    m_minHeight = -1.0f;
    m_coverColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    m_painter.reset();
}

// ----- Description -----------------------------------------------------------------------------

void Dialog::setup(const LuaVar& desc)
{
    {
        const OwnSetupKeys own(*this, DialogKeys);
        Sprite::setup(desc);
    }
    if (!desc.isTable())
        return;
    iInputListener::readInputSetup(desc);

    // After the children the node keys made, so the components are drawn above them.
    if (!m_components->getParent())
        addChild(m_components);

    const LuaVar components = LuaTableRef(desc, "components").toLuaVar();
    if (components.isTable()) {
        ObjectFactory* factory = hostObjectFactory();
        for (const LuaVarIterator& entry : components) {
            if (!factory || !entry.value().isTable())
                continue;
            const SmartPtr<GameNode> node = factory->createAs<GameNode>(entry.value());
            if (node)
                addComponent(node, true);
        }
    }

    desc.readBool("autoCenter", m_autoCenter);
    bool flag = false;
    if (desc.readBool("autoEnlarge", flag))
        setAutoEnlarge(flag);
    const LuaVar cover = LuaTableRef(desc, "coverColor").toLuaVar();
    if (cover.isNumber() || cover.isTable() || cover.isString()) {
        Color color = Color::White;
        colorFromLua(cover, color);
        color.updatePacked();
        m_coverColor = color;
    }
    LuaVar& table = getLuaObject();
    if (table.isTable())
        table.rawSet("__background", LuaTableRef(desc, "background").toLuaVar());
    readPainter(LuaTableRef(desc, "painter").toLuaVar());
    desc.readBool("roundAllPositions", m_roundAllPositions);

    float size = 0.0f;
    if (desc.readFloat("minWidth", size))
        setWidth(size);
    if (desc.readFloat("minHeight", size))
        setHeight(size);

    if (table.isTable()) {
        for (const char* key : CallbackKeys) {
            const LuaVar callback = LuaTableRef(desc, key).toLuaVar();
            if (callback.isCallable())
                table.rawSet(key, callback);
        }
    }
}

void Dialog::readPainter(const LuaVar& value)
{
    if (auto* painter = dynamic_cast<AbstractPainter*>(value.toCppObject())) {
        setPainter(painter->sharedFromThisAs<AbstractPainter>());
    } else if (value.isTable()) {
        setPainter(painterFrom(value));
    } else if (value.isString()) {
        LuaState* state = value.getState();
        LuaVar blueprints = state->getGlobal("blueprints").toLuaVar();
        if (!blueprints.isTable()) {
            blueprints = LuaVar::newTable(state);
            state->getGlobal("blueprints") = blueprints;
        }
        const LuaVar entry = LuaTableRef(blueprints, value).toLuaVar();
        if (entry.toBool())
            setPainter(painterFrom(entry));
    } else {
        setPainter(nullptr);
    }
}

void Dialog::writeSetup(LuaVar& desc)
{
    Sprite::writeSetup(desc);
    if (!desc.isTable())
        return;
    iInputListener::writeInputSetup(desc);
    if (m_autoCenter)
        desc["autoCenter"] = true;
    if (!m_autoEnlarge)
        desc["autoEnlarge"] = false;
    if (m_coverColor.a != 0.0f || m_coverColor.r != 0.0f || m_coverColor.g != 0.0f ||
        m_coverColor.b != 0.0f) {
        LuaVar color = LuaVar::newTable(desc.getState());
        colorToLua(m_coverColor, color);
        desc["coverColor"] = color;
    }
}

void Dialog::writeSetup(LuaVar& desc) const
{
    // Writing changes nothing of the dialog; the sprite's writer it builds on is not const.
    const_cast<Dialog*>(this)->writeSetup(desc);
}

void Dialog::writeInputSetup(LuaVar& desc) const
{
    writeSetup(desc);
}

// ----- Showing and closing ---------------------------------------------------------------------

void Dialog::show()
{
    dropDrag();
    const LuaVar& table = getLuaObject();
    if (table.isTable()) {
        const LuaVar background = table.rawGet("__background");
        if (background.isString())
            setImage(hostImage(background.toString()));
    }
    centerOnScreen();
    childrenInputActive = true;
    callHook("onShow");
    build();
    if (m_roundAllPositions)
        applyRoundPositions();
}

void Dialog::removeFromScene()
{
    if (m_sceneManager && sceneHost().removeDialogFromScene)
        sceneHost().removeDialogFromScene(m_sceneManager, this);
}

void Dialog::close()
{
    dropDrag();
    childrenInputActive = false;
    callHook("onClose");
    afterClose();
}

void Dialog::hide()
{
    dropDrag();
    childrenInputActive = false;
    callHook("onHide");
    afterHide();
}

// ----- Background, cover and drawing -----------------------------------------------------------

void Dialog::setPainter(std::shared_ptr<AbstractPainter> painter)
{
    if (painter == m_painter)
        return;
    m_painter = std::move(painter);
    if (m_painter)
        m_painter->setNeedsRepaint(true);
}

void Dialog::updateBackground()
{
    if (!m_painter)
        return;
    const std::shared_ptr<Image> image = getImage();
    if (image) {
        const std::shared_ptr<ImageFrame> frame = image->getFrame(0);
        if (!frame)
            return;
        const PointI size = frame->getSize();
        const bool matches =
            static_cast<float>(size.x) == getWidth() && static_cast<float>(size.y) == getHeight();
        // A frame without area waits (an image still to be loaded, say) only while the dialog
        // has that size too: a dialog painted before it was sized must get its background
        // once it is.
        if ((size.x == 0 || size.y == 0) && matches)
            return;
        if (!matches)
            m_painter->setNeedsRepaint(true);
    } else {
        m_painter->setNeedsRepaint(true);
    }
    if (!m_painter->needsRepaint())
        return;
    // The painter may replace itself from a script while painting: keep it for the call.
    const std::shared_ptr<AbstractPainter> painter = m_painter;
    const std::shared_ptr<Image> made = painter->createImage(getWidth(), getHeight());
    if (!made) {
        // No background this frame, but the dialog keeps its size: sized to the missing
        // image it would ask for an empty one from then on.
        const bool autoSize = isAutoSize();
        setAutoSize(false);
        setImage(nullptr);
        setAutoSize(autoSize);
        return;
    }
    setImage(made);
    if (const std::shared_ptr<ImageFrame> frame = made->getFrame(0))
        painter->paint(frame);
}

void Dialog::drawCover(Graphics& graphics)
{
    const GameWindow* window = hostWindow();
    // The render task draws the tree in game units scaled to the window's pixels; the cover
    // takes that scale alone, whatever the dialog's parents do.
    float scale = 1.0f;
    float width = graphics.getViewport().width;
    float height = graphics.getViewport().height;
    if (window) {
        scale = window->getPixelsPerUnit();
        width = window->getUnitWidth();
        height = window->getUnitHeight();
    }
    Color color = m_coverColor;
    // The dialog's own alpha, not what its parents pass down.
    color.a *= getAlpha();
    color.updatePacked();
    graphics.reset();
    graphics.setColor32(color);
    graphics.setFlag(GraphicsSettings::IgnoreParentsColor | GraphicsSettings::IgnoreParentsAlpha |
                         GraphicsSettings::IgnoreParentsTransform,
                     true);
    graphics.setScale(scale);
    graphics.fillRect(RectF{0.0f, 0.0f, width, height});
}

void Dialog::draw(Graphics* graphics)
{
    updateBackground();
    if (!graphics)
        return;
    if (m_coverColor.a > 0.0f)
        drawCover(*graphics);
    Sprite::draw(graphics);
}

// ----- Sizes and placement ---------------------------------------------------------------------

void Dialog::setWidth(float width)
{
    if (width == m_minWidth)
        return;
    m_minWidth = width;
    Sprite::setWidth(m_autoEnlarge && m_painter ? m_painter->fitWidth(width) : width);
}

void Dialog::setHeight(float height)
{
    if (height == m_minHeight)
        return;
    m_minHeight = height;
    Sprite::setHeight(m_autoEnlarge && m_painter ? m_painter->fitHeight(height) : height);
}

void Dialog::centerOnScreen()
{
    if (!m_autoCenter)
        return;
    float x = getAnchor().x;
    float y = getAnchor().y;
    if (const GameWindow* window = hostWindow()) {
        x += (window->getUnitWidth() - getWidth() * getScaleX()) * 0.5f;
        y += (window->getUnitHeight() - getHeight() * getScaleY()) * 0.5f;
    }
    if (const GameNode* parent = getParent()) {
        const PointF origin = parent->getScreenLocation();
        x -= origin.x;
        y -= origin.y;
    }
    setLocation(x, y);
}

void Dialog::applyRoundPositions()
{
    GameNode::findInSubtree(this, [](GameNode* node) {
        if (auto* sprite = dynamic_cast<Sprite*>(node))
            sprite->setFlag(GraphicsSettings::RoundPos, true);
        return VisitContinue;
    });
}

void Dialog::scaleToFillScreen()
{
    const GameWindow* window = hostWindow();
    const float width = getWidth();
    const float height = getHeight();
    if (!window || width == 0.0f || height == 0.0f)
        return;
    const float cover = std::max(safeDivide(static_cast<float>(window->getWidth()), width, 1.0f),
                                 safeDivide(static_cast<float>(window->getHeight()), height, 1.0f));
    setScale(safeDivide(cover, window->getPixelsPerUnit(), 1.0f));
}

// ----- Mouse -----------------------------------------------------------------------------------

bool Dialog::onMouseLeftDown(const MouseMessageData* data)
{
    if (!data)
        return false;
    callHook("onMouseLeftDown", data->x, data->y, data->doubleClick);
    if (!Sprite::isInside(data->x, data->y))
        return false;
    if (m_movable) {
        m_dragState = DragPressed;
        m_pressPosition = PointF{data->x, data->y};
        m_lastPointerPosition = m_pressPosition;
    }
    return true;
}

bool Dialog::onMouseMoved(const MouseMessageData* data)
{
    if (!data)
        return false;
    callHook("onMouseMoved", data->x, data->y);
    if (m_dragState == DragPressed) {
        const float dx = data->x - m_pressPosition.x;
        const float dy = data->y - m_pressPosition.y;
        if (dx * dx + dy * dy > kDragThresholdSquared) {
            m_dragShutComponents = childrenInputActive;
            childrenInputActive = false;
            m_dragState = DragMoving;
        }
    }
    if (m_dragState == DragMoving) {
        setLocation(getX() + data->x - m_lastPointerPosition.x, getY() + data->y - m_lastPointerPosition.y);
        m_lastPointerPosition = PointF{data->x, data->y};
    }
    return false;
}

bool Dialog::onMouseLeftUp(const MouseMessageData* data)
{
    if (!data)
        return false;
    callHook("onMouseLeftUp", data->x, data->y, data->doubleClick);
    switch (m_dragState) {
    case DragPressed:
        m_dragState = DragIdle;
        return Sprite::isInside(data->x, data->y);
    case DragMoving:
        resetInputState();
        return true;
    default:
        return false;
    }
}

void Dialog::resetInputState()
{
    // Only what the drag itself took is given back: a dialog closed, hidden or not yet shown
    // keeps its components shut out.
    if (m_dragState == DragMoving && m_dragShutComponents)
        childrenInputActive = true;
    dropDrag();
}

void Dialog::dropDrag()
{
    m_dragState = DragIdle;
    m_dragShutComponents = false;
}

// ----- Components and commands -----------------------------------------------------------------

void Dialog::addComponent(const SmartPtr<GameNode>& node, bool connect)
{
    if (!node)
        return;
    m_components->addChild(node);
    if (connect)
        connectCommands(node.get());
}

void Dialog::connectCommands(GameNode* node)
{
    if (!node)
        return;
    GameNode::findInSubtree(node, [this](GameNode* member) {
        const LuaVar& table = member->getLuaObject();
        if (!table.isTable())
            return VisitContinue;
        LuaTableRef entry = member->getCommandCallback();
        if (!entry.table().isTable() || !entry.isNil())
            return VisitContinue;
        // Weak both ways: the entry may outlive the dialog or the component, and a strong
        // reference from a script value would keep either alive.
        std::function<void()> deliver = [dialog = WeakRef<Dialog>(this), sender = WeakRef<GameNode>(member)] {
            const SmartPtr<Dialog> to = dialog.lock();
            const SmartPtr<GameNode> from = sender.lock();
            if (to && from)
                to->deliverCommand(from.get());
        };
        if (pushWrapper(table.getState(), std::move(deliver)))
            entry.popAssign();
        return VisitContinue;
    });
}

void Dialog::deliverCommand(GameNode* sender)
{
    if (!sender)
        return;
    utf8string command;
    if (const auto* sprite = dynamic_cast<const Sprite*>(sender))
        command = sprite->getCommand();
    if (command.empty())
        command = sender->getName();
    callHook("handleCommand", command, sender);
    handleCommand(command, sender);
}

} // namespace Ovra
