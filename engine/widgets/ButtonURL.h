// ButtonURL: a button that opens a web address in the browser when it fires, just before its
// "onClick" runs; it may take its image straight from an image file.
#pragma once

#include "widgets/Button.h"

namespace Ovra {

class ButtonURL : public Button
{
public:
    using _Factory = NodeFactory<ButtonURL>;

    // The number of frames of a "file" image when "frames" is not given.
    static constexpr int DefaultFileFrames = 4;

    ButtonURL();

    // The button's reset, then no address.
    void reset() override;
    // The button's keys, then "url|URL" (a string: the whole key, then "url", then "URL") and
    // "file" with "frames": the image file loaded at once, which becomes the button's image
    // when it loads without error. Also what the other bases' readers do.
    void setup(const LuaVar& desc) override;
    // The button's keys, then "URL" when there is an address.
    void writeSetup(LuaVar& desc) override;
    void writeSetup(LuaVar& desc) const override;
    // Hands the address to the platform, which opens only http and https addresses (never
    // through a shell) and logs what it refuses; then the button's fire, so "onClick" runs
    // whatever became of the address.
    void fire() override;

    const utf8string& getUrl() const { return m_url; }
    void setUrl(const utf8string& url) { m_url = url; }
    // The image file with its frames stacked in one column; false when it does not load, and
    // the button keeps its image.
    bool loadImageFile(const utf8string& file, int frames);

    // Binds nothing of its own.
    static void registerLuaClass(LuaState* state);

private:
    utf8string m_url;
};

} // namespace Ovra
