// The graphics context of an image: drawing into a frame whose data is a render target without
// the caller reaching for the target itself.
#include "render/Graphics.h"

#include "render/Image.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/iRenderTarget.h"

namespace Ovra {

std::shared_ptr<Graphics> Graphics::createForImage(const Image& image)
{
    const std::shared_ptr<ImageFrame> frame = image.getFrame(0);
    const std::shared_ptr<ImageData> data = frame ? frame->getData() : nullptr;
    std::shared_ptr<iRenderTarget> target = std::dynamic_pointer_cast<iRenderTarget>(data);
    if (!target)
        return std::make_shared<Graphics>(nullptr, nullptr);
    // Through the target, so a graphics layer that installed its own maker is used.
    if (std::shared_ptr<Graphics> graphics = target->createGraphics())
        return graphics;
    return std::make_shared<Graphics>(std::move(target), data->getRenderer());
}

} // namespace Ovra
