// The current platform services and the assertion dialog that goes through them.
#include "platform/PlatformServices.h"

#include "platform/AssertionDialog.h"

#include <mutex>

namespace Ovra {

namespace {

std::mutex& servicesLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<PlatformServices>& servicesSlot()
{
    static std::shared_ptr<PlatformServices> services;
    return services;
}

} // namespace

std::shared_ptr<PlatformServices> getPlatformServices()
{
    // Held while choosing, so threads racing for the first use share one object. The mutex is not
    // recursive: neither the choice nor the dialog's installation may call back into this
    // function.
    std::lock_guard<std::mutex> guard(servicesLock());
    if (!servicesSlot()) {
        servicesSlot() = choosePlatformServices();
        installAssertionDialog();
    }
    // The caller's copy keeps the services alive even if others are installed meanwhile.
    return servicesSlot();
}

void setPlatformServices(std::shared_ptr<PlatformServices> services)
{
    std::lock_guard<std::mutex> guard(servicesLock());
    // Services replaced here may be destroyed under the lock, so their destructor must not ask for
    // the current services.
    servicesSlot() = std::move(services);
    if (servicesSlot())
        installAssertionDialog();
}

} // namespace Ovra
