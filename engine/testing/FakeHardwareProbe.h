// FakeHardwareProbe: a hardware probe whose steps all pass unless a test makes them fail; it
// records the steps it was asked for.
#pragma once

#include "render/iHardwareProbe.h"

#include <map>
#include <string>
#include <vector>

namespace Ovra::Testing {

// Scripts the answers of a hardware probe and logs what it was asked. The named steps go through
// step(), which appends the name to calls and then looks it up in failures to pick the answer; the
// per-adapter queries answer from the entry of adapters at the given index. A test sets adapters,
// failures and modes32 before the probing runs, and reads calls and released afterwards.
struct FakeAdapter
{
    bool caps = true;
    int maxTexture = 2048;
    bool paletted = false;
    bool device = true;
    bool renderTargetFormat = true;
};

class FakeHardwareProbe : public iHardwareProbe
{
public:
    // Emptying it makes getAdapterCount() report 0. An index passed to the adapter queries must be
    // below its size.
    std::vector<FakeAdapter> adapters{FakeAdapter()};
    std::map<std::string, int> failures; // step name -> failures before it passes (-1: always)
    bool modes32 = true;
    std::vector<std::string> calls;
    int released = 0;

    bool step(const char* name)
    {
        // Logged before the outcome is known, so failed attempts and retries appear too.
        calls.push_back(name);
        auto found = failures.find(name);
        if (found == failures.end() || found->second == 0)
            return true;
        // With 2, the first two calls fail and the third passes; -1 is not counted down and so
        // fails for good.
        if (found->second > 0)
            --found->second;
        return false;
    }

    bool hasDisplayDriver() override { return step("driver"); }
    bool loadGraphicsLibrary() override { return step("library"); }
    bool hasEntryPoints() override { return step("entry"); }
    bool createInstance() override { return step("instance"); }
    int getAdapterCount() override { return static_cast<int>(adapters.size()); }
    bool getAdapterCaps(int adapter, AdapterCaps& caps) override
    {
        // The index is part of the name, "caps0" for the first adapter; failures is not consulted
        // here.
        calls.push_back("caps" + std::to_string(adapter));
        caps.maxTextureWidth = caps.maxTextureHeight = adapters[adapter].maxTexture;
        return adapters[adapter].caps;
    }
    bool has32BitMode() override { return modes32; }
    bool isPalettedDisplay(int adapter) override { return adapters[adapter].paletted; }
    bool createDevice(int adapter) override { return adapters[adapter].device; }
    bool supportsRenderTargetFormat(int adapter) override { return adapters[adapter].renderTargetFormat; }
    bool prepareDevice() override { return step("prepare"); }
    bool createRenderTarget() override { return step("rt"); }
    bool getRenderTargetSurface() override { return step("rtSurface"); }
    bool createStagingTexture() override { return step("staging"); }
    bool lockStagingTexture() override { return step("lockStaging"); }
    bool unlockStagingTexture() override { return step("unlockStaging"); }
    bool updateRenderTarget() override { return step("update"); }
    bool createTexture() override { return step("texture"); }
    bool lockTexture() override { return step("lockTexture"); }
    bool unlockTexture() override { return step("unlockTexture"); }
    bool drawAndReadBack() override { return step("draw"); }
    void releaseTestObjects() override { ++released; }
};

} // namespace Ovra::Testing
