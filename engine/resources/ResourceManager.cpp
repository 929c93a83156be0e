// ResourceManager: lookups by reference, on-demand loading, decoder sharing and the
// worker that loads queued sections.
#include "resources/ResourceManager.h"

#include "core/DebugLog.h"
#include "core/FileNames.h"
#include "core/MessageSender.h"
#include "core/ScopedLock.h"
#include "files/FileSystem.h"
#include "files/ScriptLoading.h"
#include "lua/LuaState.h"
#include "lua/LuaWrapper.h"
#include "lua/ObjectFactory.h"
#include "render/BitmapFont.h"
#include "resources/Loader.h"
#include "resources/ResourceContent.h"
#include "resources/ResourceFont.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceImage.h"
#include "resources/ResourceMask.h"
#include "resources/ResourceObject.h"
#include "resources/ResourceSection.h"
#include "window/GameWindow.h"

#include <chrono>
#include <thread>

namespace Ovra {

namespace {

// Finds resources by reference, loads them when they are asked for, and runs a worker that loads
// queued sections in the background. A request goes from findResource to ensureLoaded and
// loadResource in the caller's thread, while list files fill the sections through readListEntry.
// The sections, the queue, the list files and the loader cache share one member mutex. Methods
// holding it call others that lock it again, so it must stay re-entrant. The worker takes the
// thread mutex first and the member mutex second.
constexpr int64_t kIdleSleepMs = 10;

// Expects the value on top of the Lua stack, where pushFunction has just left it, and takes it off
// again. It must therefore directly follow the push.
void storeEngineEntry(LuaState& state, const char* name)
{
    LuaVar value(&state);
    value.popFromStack();
    LuaVar engine = state.getEngineTable();
    engine[name] = value;
}

} // namespace

ResourceManager::ResourceManager(LuaState* luaState)
    : OvThread("ovra-resources"), m_luaState(luaState), m_memberMutex(Mutex::create("Ovra::ResourceManager::m_MemberAccessMutex"))
{
    // The member mutex is made in the initializer list because the worker locks it in its first
    // pass.
    start();
    registerLuaFunctions();
}

ResourceManager::~ResourceManager()
{
    // The worker reaches into this object's members until it returns, also one given up
    // on in the middle of a load: it ends its pass, sees the stop and is joined here.
    stopAndJoin();
    {
        ScopedLock lock(*m_memberMutex);
        m_sections.clear();
        m_resourceListFiles.clear();
        m_loadQueue.clear();
        m_loaderCache.clear();
    }
    // The host may have been removed before the manager, and then there is nothing to leave.
    if (MessageSender* sender = resourceHost() ? resourceHost()->getResourceMessageSender() : nullptr)
        sender->removeListener(this);
}

void ResourceManager::registerLuaFunctions()
{
    // A manager without a Lua state still finds and loads resources; it just offers nothing to
    // scripts.
    if (!m_luaState || !m_luaState->interpreter())
        return;
    // Sections are loaded on demand; scripts asking for background loading get false.
    pushFunction(m_luaState, std::function<void()>([] {}));
    storeEngineEntry(*m_luaState, "clearLoadProgress");
    pushFunction(m_luaState, std::function<bool(LuaVar)>([](LuaVar) { return false; }));
    storeEngineEntry(*m_luaState, "startLoading");
    pushFunction(m_luaState, std::function<bool(LuaVar)>([](LuaVar) { return false; }));
    storeEngineEntry(*m_luaState, "waitingFor");
}

// The wake ends an idle wait so that the worker sees the request soon. The wait here has a limit,
// so a worker in the middle of a long load can still be running on return; the destructor joins
// it.
void ResourceManager::stop()
{
    requestStop();
    wake();
    waitForEnd(StopWaitMs);
}

void ResourceManager::onMessage(const Message& /*message*/)
{}

// Loads at most one resource in each pass and lets go of both locks in between, so that other
// threads get their turn even while a long queue is worked off.
int ResourceManager::run()
{
    Mutex& threadMutex = getMutex();
    while (!isStopRequested()) {
        {
            ScopedLock threadLock(threadMutex);
            // The stop may have come while this thread was waiting for the lock.
            if (isStopRequested())
                break;
            ScopedLock memberLock(*m_memberMutex);
            bool busy = false;
            if (!m_loadQueue.empty()) {
                if (std::shared_ptr<ResourceSection> section = nextSectionToLoad()) {
                    if (std::shared_ptr<ResourceObject> resource = section->firstUnloaded()) {
                        loadResource(resource);
                        busy = true;
                    }
                }
            }
            // Without work, the pass clears dead loaders away and sets the idle sleep.
            if (!busy) {
                pruneLoaders();
                pauseWhenIdle();
            }
        }
        // Waits outside the block above, since holding the locks here would shut out lookups and
        // queueSection() for the whole wait.
        waitWhileIdle();
        if (!isStopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

void ResourceManager::pauseWhenIdle()
{
    setIdleSleep(kIdleSleepMs);
}

// A reference is a name, or a name and a section: "logo:menu" looks for "logo" in the section
// "menu" only. The first colon divides them, so "a:b:c" means "a" in the section "b:c". Without a
// colon the sections are searched in the order of the map and the first match wins. Nothing is
// loaded here.
std::shared_ptr<ResourceObject> ResourceManager::findResource(const utf8string& reference)
{
    ScopedLock lock(*m_memberMutex);
    const std::string& bytes = reference.bytes();
    const std::size_t colon = bytes.find(':');
    if (colon == std::string::npos) {
        for (const auto& [name, section] : m_sections)
            if (std::shared_ptr<ResourceObject> resource = section->find(reference))
                return resource;
        return nullptr;
    }
    const auto found = m_sections.find(utf8string(bytes.substr(colon + 1)));
    if (found == m_sections.end())
        return nullptr;
    return found->second->find(utf8string(bytes.substr(0, colon)));
}

bool ResourceManager::hasResource(const utf8string& reference)
{
    return findResource(reference) != nullptr;
}

// Null stands for an unknown reference as well as for a load that failed; hasResource() tells the
// two apart.
std::shared_ptr<ResourceObject> ResourceManager::getResource(const utf8string& reference)
{
    std::shared_ptr<ResourceObject> resource = findResource(reference);
    return ensureLoaded(resource) ? resource : nullptr;
}

std::shared_ptr<Image> ResourceManager::getImage(const utf8string& reference)
{
    return contentOf<ResourceImage>(getResource(reference));
}

std::shared_ptr<Font> ResourceManager::getFont(const utf8string& reference)
{
    return contentOf<ResourceFont>(getResource(reference));
}

std::shared_ptr<Mask> ResourceManager::getMask(const utf8string& reference)
{
    return contentOf<ResourceMask>(getResource(reference));
}

std::shared_ptr<ResourceSection> ResourceManager::findSection(const utf8string& name)
{
    ScopedLock lock(*m_memberMutex);
    const auto found = m_sections.find(name);
    return found == m_sections.end() ? nullptr : found->second;
}

// Never returns null: a new name gets an empty slot in the map, which is filled through the
// reference under the same lock.
std::shared_ptr<ResourceSection> ResourceManager::obtainSection(const utf8string& name)
{
    ScopedLock lock(*m_memberMutex);
    std::shared_ptr<ResourceSection>& section = m_sections[name];
    if (!section)
        section = std::make_shared<ResourceSection>(name);
    return section;
}

// Returns a copy of the pointers, which the caller can walk without the lock.
OvVector<std::shared_ptr<ResourceSection>> ResourceManager::getSections()
{
    ScopedLock lock(*m_memberMutex);
    OvVector<std::shared_ptr<ResourceSection>> sections;
    for (const auto& [name, section] : m_sections)
        sections.pushBack(section);
    return sections;
}

// Goes by hasData() because a failed load may still mark the resource as loaded. Data alone is not
// enough either: a status other than StatusNone also gives false.
bool ResourceManager::ensureLoaded(const std::shared_ptr<ResourceObject>& resource)
{
    if (!resource)
        return false;
    if (!resource->hasData()) {
        loadResource(resource);
        // load() returns nothing, so its success is read from the resource.
        if (!resource->hasData())
            return false;
    }
    return resource->getStatus() == ResourceObject::StatusNone;
}

void ResourceManager::loadResource(const std::shared_ptr<ResourceObject>& resource)
{
    if (!resource)
        return;
    // The process's current folder stays as it is: another thread may be opening files
    // at the same time. Relative files are looked for in the folder instead.
    utf8string folder = resource->getWorkDir();
    // The resource's own work folder comes before the host's data folder. Without either, the
    // folder stays empty.
    if (folder.empty() && resourceHost())
        folder = resourceHost()->getResourceDataFolder();
    resource->setLoadFolder(folder);
    resource->load(this);
    // The folder holds for this one load only.
    resource->setLoadFolder(utf8string());
}

// Gives back the live loader of the same source, or the one passed in after noting it. Searching
// and adding happen under one lock, so two threads cannot both enter a loader for one source. The
// cache holds weak pointers and keeps no loader alive; the users do that.
std::shared_ptr<Loader> ResourceManager::shareLoader(const std::shared_ptr<Loader>& loader)
{
    if (!loader)
        return loader;
    ScopedLock lock(*m_memberMutex);
    for (const std::weak_ptr<Loader>& cached : m_loaderCache) {
        std::shared_ptr<Loader> live = cached.lock();
        if (live && live->isSameSource(*loader))
            return live;
    }
    m_loaderCache.pushBack(loader);
    return loader;
}

// Rebuilds the list from the entries still alive. shareLoader() skips dead entries but leaves them
// in place, so without this the cache would keep growing.
void ResourceManager::pruneLoaders()
{
    ScopedLock lock(*m_memberMutex);
    OvVector<std::weak_ptr<Loader>> kept;
    for (const std::weak_ptr<Loader>& cached : m_loaderCache)
        if (!cached.expired())
            kept.pushBack(cached);
    m_loaderCache = std::move(kept);
}

void ResourceManager::clearLoadQueue()
{
    ScopedLock lock(*m_memberMutex);
    m_loadQueue.clear();
}

// A name may be queued twice; both entries leave the queue once the section is loaded.
void ResourceManager::queueSection(const utf8string& name)
{
    {
        ScopedLock lock(*m_memberMutex);
        m_loadQueue.pushBack(name);
    }
    // Called after the lock is released, so the woken worker does not run straight into it.
    wake();
}

std::shared_ptr<ResourceSection> ResourceManager::nextSectionToLoad()
{
    ScopedLock lock(*m_memberMutex);
    // The index moves on only when nothing was erased. If "a" is erased from a, b, c, then b moves
    // to index 0 and must be looked at there.
    for (int i = 0; i < m_loadQueue.size();) {
        const auto found = m_sections.find(m_loadQueue[i]);
        if (found != m_sections.end() && found->second->isLoaded())
            m_loadQueue.eraseAt(i);
        else
            ++i;
    }
    if (m_loadQueue.empty())
        return nullptr;
    const auto found = m_sections.find(m_loadQueue[0]);
    return found == m_sections.end() ? nullptr : found->second;
}

bool ResourceManager::isDoneLoading()
{
    // With nothing queued there is nothing to wait for, worker or not: a caller that waits
    // for loading (a fade through black) must not wait for ever on a stopped worker.
    wake();
    // Asking also removes finished sections from the queue.
    return nextSectionToLoad() == nullptr;
}

// An unknown section name does nothing. Resources without data are passed over before their type
// is tested.
void ResourceManager::unloadSectionResources(const utf8string& sectionName, TypeTest isOfType)
{
    ScopedLock lock(*m_memberMutex);
    const auto found = m_sections.find(sectionName);
    if (found == m_sections.end())
        return;
    for (const std::shared_ptr<ResourceObject>& resource : found->second->getResources())
        if (resource->hasData() && isOfType(*resource))
            resource->unload();
}

void ResourceManager::unloadAllOfType(TypeTest isOfType)
{
    ScopedLock lock(*m_memberMutex);
    // Locks the mutex a second time inside the loop. The outer lock keeps the map unchanged during
    // the walk.
    for (const auto& [name, section] : m_sections)
        unloadSectionResources(name, isOfType);
}

void ResourceManager::unloadAllImages()
{
    unloadAllOfType(&isResourceOf<ResourceImage>);
}

void ResourceManager::unloadAllMasks()
{
    unloadAllOfType(&isResourceOf<ResourceMask>);
}

void ResourceManager::addResourceList(const utf8string& file)
{
    utf8string chosen = file;
    if (usesDoubleSizeImages()) {
        const utf8string variant = removeExtension(file) + "@2x." + getFileExtension(file);
        if (fileExists(variant))
            chosen = variant;
    }
    ScopedLock lock(*m_memberMutex);
    m_resourceListFiles.pushBack(chosen);
}

bool ResourceManager::usesDoubleSizeImages() const
{
    const GameWindow* shown = resourceHost() ? resourceHost()->getResourceWindow() : nullptr;
    if (!shown)
        return false;
    const GameWindow& window = *shown;
    // Either answer is enough: the window allows the large images or its screen is a double-size
    // one.
    return window.allowsDoubleSizeImages() || window.isDoubleSizeScreen();
}

ObjectFactory* ResourceManager::objectFactory() const
{
    return resourceHost() ? resourceHost()->getResourceObjectFactory() : nullptr;
}

void ResourceManager::loadResourceLists()
{
    ScopedLock lock(*m_memberMutex);
    // A list script could add lists while they are read.
    const OvVector<utf8string> files = m_resourceListFiles;
    for (const utf8string& file : files)
        loadResourceList(file);
}

// Runs the file, which is expected to leave its entries in the global "resourceList", and enters
// them in the sections. Without a table there, or without a factory, no entry is read.
void ResourceManager::loadResourceList(const utf8string& file)
{
    if (!m_luaState || !m_luaState->interpreter())
        return;
    ScopedLock lock(*m_memberMutex);
    LuaVar ignored(m_luaState);
    runFile(*m_luaState, ignored, file, true, true);
    const LuaVar list = m_luaState->getGlobal("resourceList");
    ObjectFactory* factory = objectFactory();
    if (list.isTable() && factory) {
        // Taken apart first: creating resources runs scripts, which must not disturb the walk.
        OvVector<std::pair<LuaVar, LuaVar>> entries;
        for (const auto& item : list)
            entries.pushBack({item.key(), item.value()});
        for (const auto& [key, entry] : entries)
            readListEntry(key, entry, *factory);
    }
    // Emptied so that a later file that sets no list does not have these entries read a second
    // time.
    m_luaState->getGlobal("resourceList") = LuaVar(m_luaState);
}

// Drops the entries that are not for this program to load, then creates the resource and adds it
// to its sections. The checks come before the factory call, so a dropped entry creates nothing.
void ResourceManager::readListEntry(const LuaVar& key, const LuaVar& entry, ObjectFactory& factory)
{
    if (!entry.isTable() || LuaVar(entry["ignored"]).toBool())
        return;
    const LuaVar className = entry["class"];
    if (!className.isString())
        return;
    for (const char* notResource : {"ResourceFolder", "ResourceFile", "Lua", "Video"})
        if (className == notResource)
            return;
    if (LuaVar(entry["onlyCopy"]).toBool())
        return;
    const LuaVar skipSkus = entry["skipSkus"];
    // With "demo" as m_sku, an entry whose "skipSkus" holds "full" and "demo" is left out. An
    // empty m_sku leaves nothing out.
    if (!m_sku.empty() && skipSkus.isTable())
        for (const auto& item : skipSkus)
            if (item.value() == m_sku)
                return;
    // An entry without "file" takes its key as the file: ["images/logo.png"] = {...} gets file =
    // "images/logo.png". Number keys name no file and are not used. The copy refers to the same
    // Lua table, so the factory called below sees the new value.
    if (!LuaVar(entry["file"]).toBool() && key.isString()) {
        LuaVar writable = entry;
        writable["file"] = key;
    }

    const auto resource = std::dynamic_pointer_cast<ResourceObject>(factory.createShared(entry));
    const LuaVar sections = entry["sections"];
    // An entry without a "sections" string belongs nowhere, and its resource is let go here.
    if (!resource || !sections.isString())
        return;
    // "menu|game|menu" adds the resource to "menu" and "game" once each. Both hold the same
    // object, so loading it for one section loads it for the other.
    OvVector<utf8string> names;
    for (const utf8string& name : sections.toString().split("|", false)) {
        if (names.contains(name))
            continue;
        names.pushBack(name);
        obtainSection(name)->add(resource);
    }
}

// Blocks the caller until the queue is done or the worker has stopped, asking about every 10 ms.
// The pump, which may be empty, runs once in each round so that the caller can go on with its own
// work meanwhile.
void waitForLoading(ResourceManager& manager, const std::function<void()>& pump)
{
    // A stopped worker loads nothing more of the queue; waiting for it would hang.
    while (!manager.isDoneLoading()) {
        if (!manager.isRunning())
            return;
        if (pump)
            pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace Ovra
