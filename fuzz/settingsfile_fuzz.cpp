// The settings store's key files of any bytes: read from disk as the game reads them, loaded
// into a settings table, and written and read again without change.
#include "lua/LuaState.h"
#include "platform/Registry.h"
#include "platform/RegistryKeyFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace Ovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::shared_ptr<LuaState> state = std::make_shared<LuaState>();
    // A folder of its own, removed when the program ends.
    static const struct Folder
    {
        Folder()
        {
            char pattern[] = "/tmp/ovra-settings-fuzz-XXXXXX";
            if (const char* made = mkdtemp(pattern))
                path = made;
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::string path;
    } folder;
    const std::string& root = folder.path;
    if (root.empty())
        return 0;
    setRegistryRootFolder(RegistryRoot::CurrentUser, utf8string(root));
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (FILE* out = std::fopen((root + "/" + RegistryKeyFile::ValuesFileName).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }

    RegistryKeyFile key;
    if (!key.load(utf8string(root)))
        std::abort();
    // What the store writes reads back as the same values, in the same order.
    const std::string written = key.serialize();
    RegistryKeyFile again;
    again.parse(written);
    if (again.getValues().size() != key.getValues().size() || again.serialize() != written)
        std::abort();
    for (const RegistryKeyFile::Value& value : key.getValues()) {
        const utf8string* read = again.find(value.name);
        if (read == nullptr || !(*read == value.text))
            std::abort();
    }

    LuaVar table(state.get());
    loadTableFromRegistry(table, "", RegistryRoot::CurrentUser);
    table = LuaVar();
    return 0;
}
