// The platform-neutral part of the game window: coordinates, full-screen switching,
// the window's engine messages and the cursor requests.
#include "window/GameWindow.h"

#include "core/MessageData.h"
#include "core/MessageSender.h"
#include "input/InputMessages.h"

#include <algorithm>
#include <cstdlib>

namespace Ovra {

// Keeps the window's state and turns mouse positions, platform events and cursor requests into
// engine messages, leaving the platform work to virtual methods. A mouse position passes from
// client pixels through the letterbox to game pixels and then to units. Owners register cursor
// requests by type, and once per frame updateCursor picks the highest and passes it on for
// display. The on... methods take what the platform reports, change state where needed and send a
// message. The screen size has to be set before initialize, because centring uses it.
StandardCursor standardCursorOf(int cursorType)
{
    // Types 9 to 999, 0 and negative ones have no cursor of their own and fall through to the
    // arrow.
    switch (cursorType) {
    case 1:
    case 2:
        return CursorHand;
    case 3:
        return CursorTextBeam;
    case 4:
        return CursorWait;
    case 5:
        return CursorAppStarting;
    case 6:
        return CursorHelp;
    case 7:
        return CursorNotAllowed;
    case 8:
        return CursorHidden;
    default:
        return cursorType >= kFirstCustomCursorType ? CursorHidden : CursorArrow;
    }
}

namespace {

float clampToGame(float v, int size)
{
    // This test comes before the clamp: with a size of 800, 900 becomes 800 but 70000 becomes -1.
    if (v > 60000.0f || v < 0.0f)
        return -1.0f;
    return v >= static_cast<float>(size) ? static_cast<float>(size) : v;
}

} // namespace

PointF letterboxToGamePixels(float x, float y, float scaleX, float scaleY, float offsetX, float offsetY,
                             int width, int height)
{
    // The offset is subtracted after scaling, so it is in game pixels: x = 200 with scale 1.5 and
    // offset 100 gives 200.
    return {clampToGame(scaleX * x - offsetX, width), clampToGame(scaleY * y - offsetY, height)};
}

void scaleLetterboxToWindow(float& scaleX, float& scaleY, int frameWidth, int frameHeight, int windowWidth,
                            int windowHeight)
{
    if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return;
    // A 2560 pixel frame in a 1280 wide window doubles scaleX. The factor is multiplied in, so a
    // second call on the same scales would apply it twice.
    scaleX *= static_cast<float>(frameWidth) / static_cast<float>(windowWidth);
    scaleY *= static_cast<float>(frameHeight) / static_cast<float>(windowHeight);
}

GameWindow::GameWindow(MessageSender* sender, bool fullScreenAllowed)
    : m_fullScreenAllowed(fullScreenAllowed), m_messageSender(sender)
{}

GameWindow::~GameWindow() = default;

bool GameWindow::initialize(const utf8string& title, int width, int height, int unitWidth, int unitHeight,
                            int builtForWidth, int builtForHeight)
{
    setTitle(title);
    m_width = width;
    m_height = height;
    m_unitWidth = unitWidth;
    m_unitHeight = unitHeight;
    m_builtForWidth = builtForWidth;
    m_builtForHeight = builtForHeight;
    setFullscreenFlag(false);
    // Centring calls applyWindowRect before createWindow, so an override must cope with there
    // being no window yet.
    centerOnScreen();
    if (!createWindow())
        return false;
    show();
    return true;
}

void GameWindow::setMinimized(bool minimized)
{
    changeMinimized(minimized);
}

void GameWindow::changeMinimized(bool minimized)
{
    // An unchanged state sends nothing, so a request and the platform's later report of the same
    // change give one message.
    if (minimized == m_minimized)
        return;
    m_minimized = minimized;
    send(MsgMinimizedChanged, std::make_shared<TemplateMessageData<bool>>(minimized));
}

void GameWindow::setFullscreen(bool fullscreen)
{
    // A refused wish is turned into windowed before the comparison, so on a windowed window it
    // ends below without a message.
    if (fullscreen && !canGoFullscreen())
        fullscreen = false;
    if (fullscreen == m_fullscreen)
        return;
    setFullscreenFlag(fullscreen);
    // When full screen cannot be made, the flag is cleared first and the platform is then told to
    // return to windowed.
    if (!applyFullscreen(m_fullscreen) && m_fullscreen) {
        m_fullscreen = false;
        applyFullscreen(false);
    }
    show();
    send(MsgFullscreenChanged, std::make_shared<TemplateMessageData<bool>>(fullscreen));
}

PointF GameWindow::pixelsToUnits(float x, float y) const
{
    const float ppu = getPixelsPerUnit();
    return {x / ppu, y / ppu};
}

void GameWindow::setTitle(const utf8string& title)
{
    m_title = title;
}

bool GameWindow::fitsOnScreen() const
{
    return m_width < m_screenWidth && m_height < m_screenHeight;
}

bool GameWindow::canGoFullscreen() const
{
    // A game as large as the desktop in just one direction already counts as not fitting, which
    // permits full screen even when it is not allowed by the flag.
    return m_fullScreenAllowed || !fitsOnScreen();
}

void GameWindow::addCustomCursor(int cursorType, std::shared_ptr<const CursorImage> image, PointI hotSpot,
                                 int frameTime)
{
    // Replacing a type destroys the window's hold on the old cursor, so a pointer from
    // currentCustomCursor must not be kept across this call.
    m_customCursors[cursorType] = std::make_shared<CustomCursor>(std::move(image), hotSpot, frameTime);
    onCustomCursorsChanged();
    send(MsgCursorChanged);
}

void GameWindow::setCustomCursorsEnabled(bool enabled)
{
    // The current cursor stays as it is until updateCursor next runs with the mouse in the game
    // area.
    m_customCursorsEnabled = enabled;
}

bool GameWindow::isCustomCursorShown() const
{
    const CustomCursor* cursor = currentCustomCursor();
    return cursor && cursor->currentFrame() && isMouseInGameArea();
}

void GameWindow::animateCursor(int ms)
{
    CustomCursor* cursor = currentCustomCursor();
    // The animation stands still while the mouse is outside the game area, because advance is then
    // not called.
    if (cursor && isCustomCursorShown() && cursor->advance(ms))
        send(MsgCursorChanged);
}

CustomCursor* GameWindow::currentCustomCursor() const
{
    if (m_cursorType < kFirstCustomCursorType)
        return nullptr;
    auto it = m_customCursors.find(m_cursorType);
    return it == m_customCursors.end() ? nullptr : it->second.get();
}

void GameWindow::updateCursor()
{
    if (isMouseInGameArea()) {
        const int top = topCursorType();
        if (top != m_cursorType) {
            m_cursorType = top;
            // A custom cursor starts its animation when it becomes current, not on every
            // frame, or it would never leave its first frame.
            if (CustomCursor* cursor = currentCustomCursor())
                cursor->rewind();
            send(MsgCursorChanged);
        }
        m_classCursor = standardCursorOf(top);
    } else if (m_classCursor != CursorArrow) {
        // m_cursorType is left alone here, so a custom cursor still requested when the mouse
        // returns continues from the frame it had.
        m_classCursor = CursorArrow;
        send(MsgCursorChanged);
    }
    if (m_manageCursor)
        applyCursor();
}

Rectangle_t<int> GameWindow::getClientRect() const
{
    return {m_x, m_y, m_width, m_height};
}

void GameWindow::setFullscreenFlag(bool fullscreen)
{
    m_fullscreen = fullscreen && canGoFullscreen();
}

Rectangle_t<int> GameWindow::getWindowRect() const
{
    // Negative sizes are normalised: x = 100 with width -50 gives left 50 and width 50.
    return {std::min(m_x, m_x + m_width), std::min(m_y, m_y + m_height), std::abs(m_width),
            std::abs(m_height)};
}

float GameWindow::getPixelsPerUnit() const
{
    const float byWidth = m_unitWidth != 0 ? static_cast<float>(m_width) / m_unitWidth : 0.0f;
    const float byHeight = m_unitHeight != 0 ? static_cast<float>(m_height) / m_unitHeight : 0.0f;
    // The larger ratio wins. For 1280 x 720 pixels and 1024 x 768 units the ratios are 1.25 and
    // 0.9375, so 1.25 is used and 1024 x 576 units are visible.
    const float ppu = std::max(byWidth, byHeight);
    // A window without a size would divide by zero.
    return ppu > 0.0f ? ppu : 1.0f;
}

float GameWindow::getScale() const
{
    const float byWidth = m_unitWidth != 0 ? static_cast<float>(m_builtForWidth) / m_unitWidth : 0.0f;
    const float byHeight = m_unitHeight != 0 ? static_cast<float>(m_builtForHeight) / m_unitHeight : 0.0f;
    return std::max(byWidth, byHeight);
}

PointF GameWindow::toGamePixels(float x, float y) const
{
    return letterboxToGamePixels(x, y, m_scaleX, m_scaleY, m_offsetX, m_offsetY, m_width, m_height);
}

bool GameWindow::isMouseInGameArea() const
{
    const PointF p = getCursorPosition();
    // The -1 that toGamePixels gives for a coordinate out of range stays negative in units and
    // fails here.
    return p.x >= 0 && p.y >= 0 && p.x < static_cast<float>(m_unitWidth) &&
           p.y < static_cast<float>(m_unitHeight);
}

void GameWindow::centerOnScreen()
{
    const Rectangle_t<int> r = getWindowRect();
    // The position is shifted rather than set, because the window rectangle may be wider than the
    // client area. On a 1920 wide screen, r.x = -8 and r.width = 816 with m_x = 0 give 552 + 8 =
    // 560.
    m_x += (m_screenWidth - r.width) / 2 - r.x;
    m_y += (m_screenHeight - r.height) / 2 - r.y;
    applyWindowRect();
}

float GameWindow::getUnitWidth() const
{
    return static_cast<float>(m_width) / getPixelsPerUnit();
}

float GameWindow::getUnitHeight() const
{
    return static_cast<float>(m_height) / getPixelsPerUnit();
}

PointF GameWindow::getCursorPosition() const
{
    const PointF pixels = getMousePixels();
    const PointF game = toGamePixels(pixels.x, pixels.y);
    return pixelsToUnits(game.x, game.y);
}

void GameWindow::pushCursorRequest(int cursorType, const void* owner)
{
    // The owner serves only as a key for the later pop; it is not dereferenced here.
    m_cursorRequests[cursorType].pushBack(owner);
}

void GameWindow::popCursorRequest(int cursorType, const void* owner)
{
    auto it = m_cursorRequests.find(cursorType);
    if (it != m_cursorRequests.end())
        it->second.removeValue(owner);
}

int GameWindow::getCursorRequestCount(int cursorType) const
{
    auto it = m_cursorRequests.find(cursorType);
    return it == m_cursorRequests.end() ? 0 : it->second.size();
}

int GameWindow::topCursorType() const
{
    // The map is sorted by type, so walking it backwards meets the highest first. With requests
    // for 1, 4 and 1002 the answer is 1002, or 4 while custom cursors are disabled.
    for (auto it = m_cursorRequests.rbegin(); it != m_cursorRequests.rend(); ++it) {
        // Popping the last owner leaves an empty list in the map, which must not count as a
        // request.
        if (it->second.size() == 0)
            continue;
        if (it->first >= kFirstCustomCursorType && !m_customCursorsEnabled)
            continue;
        return it->first;
    }
    return 0;
}

void GameWindow::removeAllCustomCursors()
{
    m_customCursors.clear();
    onCustomCursorsChanged();
}

bool GameWindow::requestClose()
{
    setMinimized(false);
    auto cancel = std::make_shared<CancelMessage>();
    send(MsgCloseRequested, cancel);
    // The answer is read as soon as send returns, so a listener has to set the flag during the
    // call. Without a sender nothing can refuse.
    if (cancel->cancelled)
        return false;
    hide();
    m_closed = true;
    if (m_closeHandler)
        m_closeHandler();
    return true;
}

void GameWindow::onSystemMinimized()
{
    // The platform has already minimized the window, so only the state and its message follow;
    // setMinimized could ask the platform again.
    changeMinimized(true);
}

void GameWindow::onSystemRestored()
{
    changeMinimized(false);
    // This goes out even when the window was not marked as minimized.
    send(MsgWindowRestored);
}

void GameWindow::onSystemMaximized()
{
    setFullscreen(true);
}

void GameWindow::onActivation(bool active)
{
    if (active == m_active)
        return;
    // The flag is set before the calls below, so overrides and listeners already see the new
    // state.
    m_active = active;
    if (m_fullscreen && active)
        setMinimized(false);
    else if (m_fullscreen)
        minimizeOnFocusLoss();
    send(MsgActivationChanged, std::make_shared<TemplateMessageData<bool>>(active));
}

void GameWindow::onMouseLeftWindow()
{
    send(MsgMouseLeftWindow);
}

void GameWindow::onDisplayChanged()
{
    if (m_fullscreen)
        return;
    applyWindowRect();
    // The mode is still windowed; the message goes out although the flag did not change.
    send(MsgFullscreenChanged, std::make_shared<TemplateMessageData<bool>>(false));
}

void GameWindow::onFilesDropped(const OvVector<utf8string>& files, float x, float y)
{
    auto data = std::make_shared<DragDropMessageData>();
    data->value = files;
    // The drop point is sent in game pixels, not units, and a coordinate out of range arrives as
    // -1.
    const PointF p = toGamePixels(x, y);
    data->x = p.x;
    data->y = p.y;
    send(MsgFilesDropped, data);
}

void GameWindow::onEscapePressed()
{
    if (fitsOnScreen())
        setFullscreen(false);
}

void GameWindow::onSecondInstance(const utf8string& commandLine)
{
    bringToFront();
    send(MsgSecondInstance, std::make_shared<TemplateMessageData<utf8string>>(commandLine));
}

void GameWindow::setLetterbox(float offsetX, float offsetY, float scaleX, float scaleY)
{
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
}

void GameWindow::send(int32_t id, std::shared_ptr<Interface> data)
{
    if (m_messageSender)
        m_messageSender->send(Message(id, std::move(data)));
}

void GameWindow::setScreenSize(int width, int height)
{
    m_screenWidth = width;
    m_screenHeight = height;
}

void GameWindow::setPosition(int x, int y)
{
    // Only the record changes; the platform window is moved by applyWindowRect.
    m_x = x;
    m_y = y;
}

} // namespace Ovra
