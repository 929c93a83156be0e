// ScopedHeadlessPlatform: install and restore.
#include "testing/ScopedHeadlessPlatform.h"

#include "core/Assert.h"

namespace Ovra {

ScopedHeadlessPlatform::ScopedHeadlessPlatform() : m_services(std::make_shared<HeadlessPlatformServices>())
{
    setPlatformServices(m_services);
}

ScopedHeadlessPlatform::~ScopedHeadlessPlatform()
{
    setPlatformServices(nullptr);
    setAssertionDialog(nullptr);
}

} // namespace Ovra
