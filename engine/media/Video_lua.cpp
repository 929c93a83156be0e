// The video's Lua class "Video": the playback properties and methods every player shares. A
// call without a video as self is reported through the bridge and changes nothing.
#include "media/Video.h"

#include "lua/LuaClass.h"
#include "lua/LuaState.h"
#include "lua/LuaWrapper.h"
#include "media/SoundStream.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"

namespace Ovra {

namespace {

template <typename F> void method(LuaVar& cls, const char* name, F function)
{
    requireSelf(bindMethod(cls, name, function));
}

template <typename F> void getter(LuaVar& cls, const char* property, F function)
{
    requireSelf(bindGetter(cls, property, nullptr, function));
}

template <typename F> void setter(LuaVar& cls, const char* property, F function)
{
    requireSelf(bindSetter(cls, property, nullptr, function));
}

void writeVolume(Video* video, LuaVar value)
{
    if (!video)
        return;
    if (!value.isNumber()) {
        LuaWrapperBase::reportHostError(2, "Expected a number.");
        return;
    }
    video->setVolume(static_cast<float>(value.toNumber()));
}

// The stream resource of that name; a name that finds none leaves no stream.
void writeCustomStream(Video* video, LuaVar value)
{
    if (!video)
        return;
    ResourceManager* resources = currentResourceManager();
    video->setCustomStream(resources && value.isString() ? resources->getStream(value.toString()) : nullptr);
}

utf8string readFileName(Video* video)
{
    return video ? video->getFileName() : utf8string();
}

} // namespace

void Video::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    LuaVar cls = createLuaClass("Video", state, "Sprite");
    if (cls.isNil())
        return;
    getter(cls, "playing", &Video::isPlaying);
    bindReadOnly(cls, "playing");
    getter(cls, "paused", &Video::isPaused);
    setter(cls, "paused", &Video::setPaused);
    getter(cls, "volume", &Video::getVolume);
    setter(cls, "volume", &writeVolume);
    getter(cls, "fileName", &readFileName);
    bindReadOnly(cls, "fileName");
    setter(cls, "looped", &Video::setLooped);
    setter(cls, "customStream", &writeCustomStream);
    method(cls, "open", &Video::open);
    method(cls, "play", &Video::play);
    // Capital S: the name scripts already call.
    method(cls, "Stop", &Video::stop);
    method(cls, "hide", &Video::hide);
    method(cls, "show", &Video::show);
}

} // namespace Ovra
