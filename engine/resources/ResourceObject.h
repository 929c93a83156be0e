// ResourceObject: the registry entry of one loadable thing (an image, a mask, a sound...):
// its name, file and working folder, its content loaded on request and dropped again,
// and a status text saying what happened.
#pragma once

#include "core/Interface.h"
#include "core/ToStringable.h"
#include "core/utf8string.h"

namespace Ovra {

class LuaState;
class LuaVar;
class ResourceManager;

class ResourceObject : public BaseObject, public ToStringable
{
public:
    enum Status
    {
        StatusNone = -1,
        StatusUnspecified = 0,
        StatusOutOfMemory = 1,
        StatusPrerequisites = 2,
        StatusFileNotFound = 3,
        StatusEmptyFileName = 4,
        StatusInvalidFormat = 5,
        StatusSubResource = 6,
        StatusTooBig = 7,
    };

    ResourceObject() = default;
    ~ResourceObject() override = default;

    // Reads "id", "workDir" and "file" (a string only); absent keys change nothing.
    virtual void readSetup(const LuaVar& table);
    virtual void prepare(ResourceManager* manager);
    // Loads the content; the manager may be null.
    virtual void load(ResourceManager* manager) = 0;
    // Drops the held content, clears loaded and the status.
    virtual void unload();
    // Whether the other resource names the same file, byte for byte.
    virtual bool isSameResource(const ResourceObject& other) const;
    // The content is held, or still alive elsewhere and reachable again.
    virtual bool hasData() const = 0;
    // The file in double quotes, " Loaded." once loaded, and the error part when the
    // status is not -1.
    virtual utf8string getStatusText() const;
    virtual void setLoaded() { m_loaded = true; }
    virtual void setStatus(int status) { m_status = status; }

    // The common text followed by the status text.
    utf8string toString() const override;

    const utf8string& getName() const { return m_name; }
    const utf8string& getFile() const { return m_file; }
    const utf8string& getWorkDir() const { return m_workDir; }
    bool isLoaded() const { return m_loaded; }
    int getStatus() const { return m_status; }
    void setName(const utf8string& name) { m_name = name; }
    // Stores the path normalized.
    void setFile(const utf8string& file);
    void setWorkDir(const utf8string& folder) { m_workDir = folder; }

    // The folder relative files are looked for in first during one load; the manager sets
    // it in place of making the folder current for the whole process.
    void setLoadFolder(const utf8string& folder) { m_loadFolder = folder; }
    const utf8string& getLoadFolder() const { return m_loadFolder; }
    // The path to open for a data file: inside the load folder when the file is there,
    // otherwise the path as given, for the archives to find.
    utf8string resolvePath(const utf8string& path) const;

    // The text of a status code; "Unknown." for codes without one.
    static const char* statusCodeText(int status);

    // "ResourceObject", without a parent, once per state.
    static void registerLuaClass(LuaState* state);

protected:
    // Registers a resource class under its name with parent "ResourceObject".
    static void registerResourceClass(LuaState* state, const char* className);
    void clearLoaded() { m_loaded = false; }

private:
    utf8string m_name;
    utf8string m_file;
    utf8string m_workDir;
    utf8string m_loadFolder;
    bool m_loaded = false;
    int m_status = StatusNone;
};

} // namespace Ovra
