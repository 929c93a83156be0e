// ResourceMask: reading a mask file at the entry's threshold.
#include "resources/ResourceMask.h"

#include "lua/LuaVar.h"
#include "resources/Mask.h"

namespace Ovra {

ResourceMask::~ResourceMask() = default;

// The base reads the common keys first, so a mask key found afterwards replaces the path that
// "file" gave.
void ResourceMask::readSetup(const LuaVar& table)
{
    ResourceObject::readSetup(table);
    utf8string file;
    if (table.readString("alphaMask", file)) {
        setFile(file);
        m_maskKind = Mask::AlphaMask;
    }
    // Read after "alphaMask", so an entry with both keys keeps the bit mask's file and kind
    // together.
    if (table.readString("bitMask", file)) {
        setFile(file);
        m_maskKind = Mask::BitMask;
    }
    table.readFloat("hitmaskThreshold", m_threshold);
    table.readInt("frames", m_frames);
}

void ResourceMask::load(ResourceManager* /*manager*/)
{
    if (!m_mask)
        m_mask = m_weakMask.lock();
    if (m_mask) {
        setLoaded();
        return;
    }
    // The mask is held whatever its load returns: after a failure hasData() is true and the error
    // stays in the status, so another load() takes the early return above until unload() drops the
    // mask.
    m_mask = std::make_shared<Mask>(resolvePath(getFile()), m_maskKind);
    setStatus(m_mask->load(m_threshold));
    setLoaded();
}

void ResourceMask::unload()
{
    ResourceObject::unload();
    m_mask.reset();
}

bool ResourceMask::hasData() const
{
    return m_mask != nullptr || !m_weakMask.expired();
}

void ResourceMask::registerLuaClass(LuaState* state)
{
    registerResourceClass(state, "ResourceMask");
}

} // namespace Ovra
