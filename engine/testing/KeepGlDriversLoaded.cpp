// Keeps Mesa's EGL and software GL driver loaded for the whole test run. SDL unloads them
// whenever a test closes its last window; the leak checker then reports the driver's own
// allocations from a module that is gone, where no suppression can name it. Loaded once for
// good, the driver's leaks carry its name and scripts/lsan.supp leaves them out.
#include <dlfcn.h>
#include <string>

namespace {

struct KeepGlDriversLoaded
{
    KeepGlDriversLoaded()
    {
        void* egl = dlopen("libEGL_mesa.so.0", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        if (!egl)
            return;
        Dl_info info{};
        void* symbol = dlsym(egl, "__egl_Main");
        if (!symbol || !dladdr(symbol, &info) || !info.dli_fname)
            return;
        std::string folder(info.dli_fname);
        folder.erase(folder.find_last_of('/') + 1);
        dlopen((folder + "dri/swrast_dri.so").c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
} keepGlDriversLoaded;

} // namespace
