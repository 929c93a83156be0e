// Image files of any bytes: the header, the decode, the copy into texture data and the
// mask bytes, through the image loader and the mask, for pictures up to the decoding cap.
#include "FuzzSupport.h"
#include "render/PixelImageData.h"
#include "resources/ImageLoader.h"
#include "resources/Mask.h"

#include <string>

using namespace Ovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static OvraFuzz::InputFile input;
    const utf8string path(input.write(data, size));

    ImageLoader loader(path);
    int width = 0;
    int height = 0;
    if (!loader.getSize(width, height))
        return 0;
    // The loader itself refuses pictures past its cap; anything it decodes is copied.
    if (loader.decode()) {
        if (!ImageLoader::canDecode(width, height))
            __builtin_trap();
        PixelImageData texture(ImageData::KindTexture, "fuzz", width, height, width + 1, height, nullptr);
        loader.copyPixels(width, height, texture);
        (void)loader.extractMaskBytes();
    }
    Mask mask(path, Mask::BitMask);
    if (mask.load(0.5f) == -1)
        (void)mask.isSet(width - 1, height - 1);
    return 0;
}
