// ScopedHeadlessPlatform: installs fresh headless platform services for one test (the Lua
// layer's message boxes included) and restores the choice afterwards.
#pragma once

#include "platform/headless/HeadlessPlatformServices.h"

#include <memory>

namespace Ovra {

class ScopedHeadlessPlatform
{
public:
    ScopedHeadlessPlatform();
    ~ScopedHeadlessPlatform();
    ScopedHeadlessPlatform(const ScopedHeadlessPlatform&) = delete;
    ScopedHeadlessPlatform& operator=(const ScopedHeadlessPlatform&) = delete;

    HeadlessPlatformServices& services() { return *m_services; }
    HeadlessPlatformServices* operator->() { return m_services.get(); }

private:
    std::shared_ptr<HeadlessPlatformServices> m_services;
};

} // namespace Ovra
