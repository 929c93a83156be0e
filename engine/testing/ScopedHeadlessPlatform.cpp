// ScopedHeadlessPlatform: install and restore.
#include "testing/ScopedHeadlessPlatform.h"

#include "core/Assert.h"
#include "lua/LuaHost.h"
#include "platform/SystemServices.h"

namespace Ovra {

ScopedHeadlessPlatform::ScopedHeadlessPlatform() : m_services(std::make_shared<HeadlessPlatformServices>())
{
    setPlatformServices(m_services);
    luaHost().showMessageBox = &showMessageBox;
}

// Each setting goes to null, not to its earlier value, so an instance nested inside another also
// undoes the outer one's setup.
ScopedHeadlessPlatform::~ScopedHeadlessPlatform()
{
    setPlatformServices(nullptr);
    // The constructor sets no dialog; this drops one installed during the test.
    setAssertionDialog(nullptr);
    luaHost().showMessageBox = nullptr;
}

} // namespace Ovra
