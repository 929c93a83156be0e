// OpenAlDevice: the output OpenAL Soft mixes into (a sound card, the null driver, or a
// loopback device that mixes only when asked) and its context; and the lock every AL call of
// the program runs under.
#pragma once

#include <AL/alc.h>

#include <mutex>
#include <string>

namespace Ovra {

// OpenAL has one current context per process, and two kits may live at once (a test's beside
// an application's). Every AL call runs under this lock with its kit's context made current.
class AlLock
{
public:
    explicit AlLock(ALCcontext* context);
    AlLock(const AlLock&) = delete;
    AlLock& operator=(const AlLock&) = delete;

private:
    std::unique_lock<std::mutex> m_lock;
};

class OpenAlDevice
{
public:
    OpenAlDevice() = default;
    ~OpenAlDevice() { close(); }
    OpenAlDevice(const OpenAlDevice&) = delete;
    OpenAlDevice& operator=(const OpenAlDevice&) = delete;

    // Opens the named output (empty: the system's default) mixing stereo at mixRate, with
    // room for that many sources, or a loopback device that mixes only in render(). False,
    // with the reason in getError(), when the device or its context cannot be made.
    bool open(bool loopback, const std::string& name, int mixRate, int sources);
    void close();

    ALCcontext* getContext() const { return m_context; }
    bool isLoopback() const { return m_loopback; }
    // The rate the device mixes at, Hz.
    int getRate() const { return m_rate; }
    // Which OpenAL and which device, for the log.
    const std::string& getDescription() const { return m_description; }
    const std::string& getError() const { return m_error; }

    // Loopback only: mixes frames of interleaved stereo floats into out. Takes the AL lock.
    bool render(float* out, int frames);

private:
    bool openLocked(bool loopback, const std::string& name, int mixRate, int sources);
    bool fail(const std::string& why);

    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    bool m_loopback = false;
    int m_rate = 0;
    std::string m_description;
    std::string m_error;
};

} // namespace Ovra
