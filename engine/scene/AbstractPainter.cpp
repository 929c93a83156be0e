// The painter base: its description, the resolving of its pieces, the choice of painting
// path and its Lua class.
#include "scene/AbstractPainter.h"

#include "core/DebugLog.h"
#include "lua/LuaClass.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/iRenderTarget.h"
#include "scene/SceneHost.h"
#include "window/GameWindow.h"

#include <cmath>

namespace Ovra {

namespace {

// full × (region / size), each step in single precision, rounded up. A frame without a size
// has no pixels to scale from.
int scaledPixels(int full, int region, int size)
{
    if (size == 0)
        return 0;
    const float quotient = static_cast<float>(region) / static_cast<float>(size);
    const float product = static_cast<float>(full) * quotient;
    return static_cast<int>(std::ceil(product));
}

} // namespace

AbstractPainter::AbstractPainter()
{
    setLuaClass("AbstractPainter");
}

void AbstractPainter::readSetup(const LuaVar& desc)
{
    utf8string section;
    if (desc.readString("section", section))
        setSection(section);

    const LuaVar images = LuaTableRef(desc, "images").toLuaVar();
    if (images.isTable()) {
        m_imageNames = OvVector<utf8string>();
        for (const auto& entry : images)
            m_imageNames.pushBack(entry.value().toString());
        // New names must be resolved again, or the old pieces would go on being drawn.
        m_imagesLoaded = false;
        m_needsRepaint = true;
    }
}

void AbstractPainter::setSection(const utf8string& section)
{
    m_section = section;
    m_needsRepaint = true;
    m_imagesLoaded = false;
}

void AbstractPainter::loadImages()
{
    if (m_imagesLoaded)
        return;
    m_pieces.resize(m_imageNames.size());
    for (int i = 0; i < m_imageNames.size(); ++i) {
        m_pieces[i].reset();
        if (m_imageNames[i].empty())
            continue;
        const utf8string reference = m_imageNames[i] + ":" + m_section;
        const std::shared_ptr<Image> image = hostImage(reference);
        if (image)
            m_pieces[i] = image->getFrame(0);
        // A content error: the piece stays empty and the rest of the background is painted.
        else if (m_reportedMissing.insert(reference).second)
            debugLog("Painter", "no image \"" + reference + "\": the piece stays empty");
    }
    m_imagesLoaded = true;
}

AbstractPainter::FramePtr AbstractPainter::getPiece(int index)
{
    loadImages();
    if (index < 0 || index >= m_pieces.size())
        return nullptr;
    return m_pieces[index];
}

bool AbstractPainter::paint(const FramePtr& target)
{
    if (!target || !target->getData())
        return false;
    const std::shared_ptr<ImageData>& data = target->getData();
    if (auto renderTarget = std::dynamic_pointer_cast<iRenderTarget>(data)) {
        const std::shared_ptr<Graphics> graphics = renderTarget->createGraphics();
        if (!graphics || !graphics->beginFrame())
            return false;
        paintHardware(*graphics);
        if (!graphics->endFrame())
            return false;
    } else {
        if (!data->lock(Lockable::LockWrite))
            return false;
        paintSoftware(target);
        if (!data->unlock())
            return false;
    }
    m_needsRepaint = false;
    return true;
}

int AbstractPainter::logicalWidth(const FramePtr& piece)
{
    return piece ? piece->getFullSize().x : 0;
}

int AbstractPainter::logicalHeight(const FramePtr& piece)
{
    return piece ? piece->getFullSize().y : 0;
}

int AbstractPainter::pixelWidth(const FramePtr& piece)
{
    return piece ? scaledPixels(piece->getFullSize().x, piece->getRect().width, piece->getSize().x) : 0;
}

int AbstractPainter::pixelHeight(const FramePtr& piece)
{
    return piece ? scaledPixels(piece->getFullSize().y, piece->getRect().height, piece->getSize().y) : 0;
}

float AbstractPainter::windowScale()
{
    const GameWindow* window = hostWindow();
    return window ? window->getScale() : 1.0f;
}

void AbstractPainter::registerLuaClass(LuaState* state)
{
    LuaVar cls = createLuaClass("AbstractPainter", state, utf8string());
    if (cls.isNil())
        return;
    // Writing useSoftwarePainting sets the flag; reading it finds the method that answers it.
    const LuaVar setter = bindMethod(cls, "setUseSoftwarePainting", &AbstractPainter::setUseSoftwarePainting);
    cls.getSetters()["useSoftwarePainting"] = setter;
    bindMethod(cls, "useSoftwarePainting", &AbstractPainter::useSoftwarePainting);
    bindGetter(cls, "softwarePainting", nullptr, &AbstractPainter::useSoftwarePainting);
    bindReadOnly(cls, "softwarePainting");
}

} // namespace Ovra
