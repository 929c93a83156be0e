// Image files of any bytes: the header, the decode, the copy into texture data and the
// mask bytes, through the image loader and the mask.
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
    // Large pictures are legal but only cost memory here.
    if (!loader.getSize(width, height) || width > 1024 || height > 1024)
        return 0;
    if (loader.decode()) {
        PixelImageData texture(ImageData::KindTexture, "fuzz", width, height, width + 1, height, nullptr);
        loader.copyPixels(width, height, texture);
        (void)loader.extractMaskBytes();
    }
    Mask mask(path, Mask::BitMask);
    if (mask.load(0.5f) == -1)
        (void)mask.isSet(width - 1, height - 1);
    return 0;
}
