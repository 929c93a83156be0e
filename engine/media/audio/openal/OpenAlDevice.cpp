// OpenAlDevice: opening an output or loopback device with its context, and the AL lock.
#include "media/audio/openal/OpenAlDevice.h"

#include <AL/al.h>
#include <AL/alext.h>

namespace Ovra {

namespace {

// Opens and closes OpenAL devices and serialises work on them through one mutex shared by the
// whole process. Opening first closes what was held, then builds device, context and description
// in turn; a failure at any step leaves a reason behind and lets close() free whatever was already
// made. The mutex is not recursive, so nothing that holds it may call close() or render(), which
// take it themselves. Mixing on request works only for a loopback device.
std::mutex g_alMutex;

// The loopback functions, looked up at run time as the extension asks.
struct LoopbackFunctions
{
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT isFormatSupported = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;

    // Runs on each loopback open, under the AL mutex. render() doesn't look the functions up
    // again: it relies on the open that gave it its device.
    bool load()
    {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
            return false;
        open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        isFormatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        return open && isFormatSupported && render;
    }
};

LoopbackFunctions& loopbackFunctions()
{
    static LoopbackFunctions functions;
    return functions;
}

} // namespace

// The mutex is taken before the current context is looked at, since another thread could otherwise
// switch it in between. A null context gives the lock alone. The context stays current after the
// lock is released.
AlLock::AlLock(ALCcontext* context) : m_lock(g_alMutex)
{
    if (context && alcGetCurrentContext() != context)
        alcMakeContextCurrent(context);
}

bool OpenAlDevice::fail(const std::string& why)
{
    m_error = why;
    return false;
}

bool OpenAlDevice::open(bool loopback, const std::string& name, int mixRate, int sources)
{
    close();
    bool opened;
    {
        // The scope ends before the close() below, which locks the same mutex and would otherwise
        // deadlock.
        std::lock_guard<std::mutex> lock(g_alMutex);
        opened = openLocked(loopback, name, mixRate, sources);
    }
    if (!opened)
        close();
    return opened;
}

// The caller holds g_alMutex. On failure m_device and m_context may stay set; open() then releases
// them, and the reason survives because close() leaves m_error alone.
bool OpenAlDevice::openLocked(bool loopback, const std::string& name, int mixRate, int sources)
{
    m_loopback = loopback;
    m_error.clear();
    if (loopback) {
        LoopbackFunctions& functions = loopbackFunctions();
        if (!functions.load())
            return fail("this OpenAL has no loopback device");
        m_device = functions.open(name.empty() ? nullptr : name.c_str());
        if (!m_device)
            return fail("the loopback device did not open");
        if (!functions.isFormatSupported(m_device, mixRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT))
            return fail("the loopback device does not mix stereo floats at that rate");
    } else {
        m_device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
        if (!m_device)
            return fail(name.empty() ? "there is no default output device"
                                     : "the device \"" + name + "\" did not open");
    }
    // No HRTF: pan must place a sound between the two speakers, not around the head.
    const ALCint attributes[] = {ALC_FREQUENCY, mixRate, ALC_MONO_SOURCES, sources, ALC_STEREO_SOURCES,
                                 sources, ALC_HRTF_SOFT, ALC_FALSE,
                                 // Read only by a loopback device.
                                 ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT, 0};
    m_context = alcCreateContext(m_device, attributes);
    if (!m_context)
        return fail("the device gave no context");
    if (!alcMakeContextCurrent(m_context))
        return fail("the context could not be made current");
    // The device may settle on another rate than the one asked for: with 48000 asked and 44100
    // reported, m_rate is 44100. The asked rate stands in only when the query yields nothing above
    // zero.
    ALCint rate = 0;
    alcGetIntegerv(m_device, ALC_FREQUENCY, 1, &rate);
    m_rate = rate > 0 ? rate : mixRate;
    // These strings belong to the current context, so they can be read only after it was made
    // current.
    const char* renderer = alGetString(AL_RENDERER);
    const char* version = alGetString(AL_VERSION);
    // The full name ("No Output" for the null driver) where the plain one is only the library's.
    const char* device = alcGetString(m_device, alcIsExtensionPresent(m_device, "ALC_ENUMERATE_ALL_EXT")
                                                    ? ALC_ALL_DEVICES_SPECIFIER
                                                    : ALC_DEVICE_SPECIFIER);
    m_description = std::string(renderer ? renderer : "OpenAL") + " " + (version ? version : "") + ", " +
                    (loopback ? "loopback device" : "device \"" + std::string(device ? device : "") + "\"");
    return true;
}

// Undone in reverse order: a context must not be current when destroyed, and a device cannot close
// while it still has contexts. Nulling both pointers makes a second call harmless.
void OpenAlDevice::close()
{
    std::lock_guard<std::mutex> lock(g_alMutex);
    if (m_context) {
        if (alcGetCurrentContext() == m_context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        m_context = nullptr;
    }
    if (m_device) {
        alcCloseDevice(m_device);
        m_device = nullptr;
    }
    m_rate = 0;
}

bool OpenAlDevice::render(float* out, int frames)
{
    // m_loopback keeps its value after close(), so the device must be tested as well.
    if (!m_loopback || !m_device || !out || frames <= 0)
        return false;
    AlLock lock(m_context);
    // out needs room for two floats a frame: 480 frames fill 960 floats.
    loopbackFunctions().render(m_device, out, frames);
    return true;
}

} // namespace Ovra
