// ResourceMask: a mask resource, an alpha mask ("alphaMask") or a bit mask ("bitMask").
#pragma once

#include "resources/ResourceObject.h"

#include <memory>

namespace Ovra {

class Mask;

class ResourceMask : public ResourceObject
{
public:
    ResourceMask() = default;
    ~ResourceMask() override;

    // "alphaMask" or "bitMask" give the file and the kind (bitMask wins),
    // "hitmaskThreshold" and "frames".
    void readSetup(const LuaVar& table) override;
    void load(ResourceManager* manager) override;
    void unload() override;
    bool hasData() const override;

    // The held mask only; never loads.
    std::shared_ptr<Mask> lockResourceContent() const { return m_mask; }

    int getMaskKind() const { return m_maskKind; }
    float getThreshold() const { return m_threshold; }
    int getFrames() const { return m_frames; }

    static void registerLuaClass(LuaState* state);

private:
    std::shared_ptr<Mask> m_mask;
    std::weak_ptr<Mask> m_weakMask;
    int m_maskKind = 0;
    float m_threshold = 0.5f;
    int m_frames = 1;
};

} // namespace Ovra
