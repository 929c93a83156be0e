// ResourceManager: the registry of every loadable resource, by section and name. Lookups
// load a resource on the calling thread the first time it is asked for; the manager's own
// worker thread loads the resources of queued sections in the background.
#pragma once

#include "core/Mutex.h"
#include "core/OvThread.h"
#include "core/OvVector.h"
#include "core/iMessageListener.h"
#include "core/utf8string.h"

#include <functional>
#include <memory>
#include <unordered_map>

namespace Ovra {

class Font;
class Image;
class Loader;
class LuaState;
class LuaVar;
class Mask;
class ObjectFactory;
class ParticleLibrary;
class ResourceObject;
class ResourceSection;
class Sound;
class SoundStream;

class ResourceManager : public OvThread, public iMessageListener
{
public:
    // Starts the worker and stores qvf.clearLoadProgress, qvf.startLoading and
    // qvf.waitingFor in the state when there is one.
    explicit ResourceManager(LuaState* luaState);
    ~ResourceManager() override;

    // Ends the worker: asks it to stop and waits up to StopWaitMs, after which it is given up.
    void stop();
    // The worker sees a stop between two resources, an idle one as soon as it runs again; at quit
    // it is idle (nothing of the game queues sections). Giving up kills nothing: the destructor
    // joins the body without limit all the same, so the limit only decides when a slow stop is
    // reported. It leaves room for a loaded machine (dozens of runnable threads per core), where
    // a woken worker waited past 100 ms for a processor and was reported at every few quits.
    static constexpr int64_t StopWaitMs = 2000;

    void onMessage(const Message& message) override;

    // A reference is a name, or a name, a colon and a section (the first colon splits).
    // Never loads.
    std::shared_ptr<ResourceObject> findResource(const utf8string& reference);
    bool hasResource(const utf8string& reference);
    // Found and loaded without error, else empty.
    std::shared_ptr<ResourceObject> getResource(const utf8string& reference);
    // Empty when the name is unknown, of another type or failed to load.
    std::shared_ptr<Image> getImage(const utf8string& reference);
    std::shared_ptr<Font> getFont(const utf8string& reference);
    std::shared_ptr<Mask> getMask(const utf8string& reference);
    // The media getters are defined in media/, beside the resource types that hold them.
    std::shared_ptr<ParticleLibrary> getParticle(const utf8string& reference);
    std::shared_ptr<Sound> getSound(const utf8string& reference);
    std::shared_ptr<SoundStream> getStream(const utf8string& reference);
    std::shared_ptr<ResourceSection> findSection(const utf8string& name);
    // The section of that name, made empty when there is none yet.
    std::shared_ptr<ResourceSection> obtainSection(const utf8string& name);
    // Every section, in no particular order: a snapshot taken under the members' lock.
    OvVector<std::shared_ptr<ResourceSection>> getSections();

    // Loads the resource when it has no data; true when it then has data and no error.
    bool ensureLoaded(const std::shared_ptr<ResourceObject>& resource);
    // Loads one resource with its relative files looked up in its working folder (the
    // data folder when it names none).
    void loadResource(const std::shared_ptr<ResourceObject>& resource);
    // The live loader of the same file when there is one, else the given one, remembered.
    std::shared_ptr<Loader> shareLoader(const std::shared_ptr<Loader>& loader);
    void clearLoadQueue();
    // True when no queued section is left to load, whether the worker runs or not.
    bool isDoneLoading();

    void unloadAllImages();
    void unloadAllMasks();
    void unloadAllStreams();
    void unloadAllSounds();

    // Resource list files, in the order added. With double-size images the list's "@2x"
    // variant (a.lua -> a@2x.lua) is taken instead when it exists as a plain file on disk.
    void addResourceList(const utf8string& file);
    // Runs every list file added and files each accepted entry of its resourceList table
    // under the sections it names; the global resourceList is nil afterwards.
    virtual void loadResourceLists();
    // One list file, the same way.
    void loadResourceList(const utf8string& file);
    const OvVector<utf8string>& getResourceListFiles() const { return m_resourceListFiles; }

    void setSku(const utf8string& sku) { m_sku = sku; }
    const utf8string& getSku() const { return m_sku; }

    // Idle sleep of the worker: 10 ms steps.
    virtual void pauseWhenIdle();

protected:
    int run() override;
    // The window asks for double-size images; the application's window decides.
    virtual bool usesDoubleSizeImages() const;
    // The factory list entries are created with: the application's.
    virtual ObjectFactory* objectFactory() const;
    // Appends a section name for the worker to load.
    void queueSection(const utf8string& name);
    // Drops names of fully loaded sections from the queue; the section of its first
    // remaining name, empty when there is none.
    std::shared_ptr<ResourceSection> nextSectionToLoad();
    void pruneLoaders();

private:
    using TypeTest = bool (*)(const ResourceObject&);
    // Unloads the section's resources of that type that have data; nothing when there is no
    // such section. The caller holds the members' lock.
    void unloadSectionResources(const utf8string& sectionName, TypeTest isOfType);
    void unloadAllOfType(TypeTest isOfType);
    void registerLuaFunctions();
    // Creates the entry's resource and files it under its sections; skipped entries give nothing.
    void readListEntry(const LuaVar& key, const LuaVar& entry, ObjectFactory& factory);

    LuaState* m_luaState;
    std::unordered_map<utf8string, std::shared_ptr<ResourceSection>> m_sections;
    OvVector<utf8string> m_resourceListFiles;
    OvVector<utf8string> m_loadQueue;
    OvVector<std::weak_ptr<Loader>> m_loaderCache;
    std::unique_ptr<Mutex> m_memberMutex;
    utf8string m_sku;
};

// Waits until the worker has loaded every queued section, calling pump between checks;
// returns at once when the worker is not running.
void waitForLoading(ResourceManager& manager, const std::function<void()>& pump);

} // namespace Ovra
