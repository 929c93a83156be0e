// ResourceObject: the keys every resource reads, its status texts and path resolution.
#include "resources/ResourceObject.h"

#include "core/FileNames.h"
#include "files/FileSystem.h"
#include "lua/LuaClass.h"
#include "lua/LuaVar.h"

namespace Ovra {

namespace {

// Indexed by status + 1, so the order must follow the Status enum from StatusNone (-1, index 0) to
// StatusTooBig (7, index 8). A status added to the enum needs its text at the matching place and
// the upper bound in statusCodeText moved.
const char* const kStatusTexts[] = {
    "None.",
    "Unspecified.",
    "Out of memory.",
    "Prerequisites not fulfilled.",
    "File not found.",
    "Filename is empty.",
    "Invalid format.",
    "A sub-resource didn't load.",
    "The file or the dimensions is too big.",
};

} // namespace

const char* ResourceObject::statusCodeText(int status)
{
    if (status < -1 || status > StatusTooBig)
        return "Unknown.";
    return kStatusTexts[status + 1];
}

void ResourceObject::readSetup(const LuaVar& table)
{
    table.readString("id", m_name);
    table.readString("workDir", m_workDir);
    // Only a string is taken: any other type under "file" leaves the path as it was.
    const LuaVar file = table["file"];
    if (file.isString())
        setFile(file.toString());
}

void ResourceObject::prepare(ResourceManager* /*manager*/)
{}

void ResourceObject::unload()
{
    m_loaded = false;
    m_status = StatusNone;
}

bool ResourceObject::isSameResource(const ResourceObject& other) const
{
    // Both paths were normalized by setFile, but the case of letters still counts.
    return m_file.bytes() == other.m_file.bytes();
}

utf8string ResourceObject::getStatusText() const
{
    utf8string text = "\"" + m_file + "\"";
    if (m_loaded)
        text += " Loaded.";
    // Independent of the loaded part, so a text can carry both. File "gone.png", not loaded, with
    // status 0 gives "gone.png" in its quotes, then Error: Unspecified. [0].
    if (m_status != StatusNone)
        text +=
            utf8string(" Error: ") + statusCodeText(m_status) + " [" + std::to_string(m_status).c_str() + "]";
    return text;
}

utf8string ResourceObject::toString() const
{
    return ToStringable::toString() + getStatusText();
}

void ResourceObject::setFile(const utf8string& file)
{
    m_file = normalizeRelativePath(file);
}

utf8string ResourceObject::resolvePath(const utf8string& path) const
{
    // The empty test has to come before the look at the first byte. An absolute path is never put
    // under the load folder.
    if (m_loadFolder.empty() || path.empty() || path.bytes()[0] == '/')
        return path;
    // With load folder "levels/one" and path "tile.png" this builds "levels/one/tile.png"; the
    // slash is added only when the folder lacks one. The folder is not empty here, so back() is
    // valid.
    utf8string inFolder = m_loadFolder;
    if (inFolder.bytes().back() != '/')
        inFolder += "/";
    inFolder += path;
    return fileExists(inFolder) ? inFolder : path;
}

void ResourceObject::registerLuaClass(LuaState* state)
{
    createLuaClass("ResourceObject", state, utf8string());
}

void ResourceObject::registerResourceClass(LuaState* state, const char* className)
{
    // The parent class must exist before a child names it, and the first resource class registered
    // in a state brings it in.
    if (!hasLuaClass("ResourceObject", state))
        registerLuaClass(state);
    createLuaClass(className, state, "ResourceObject");
}

} // namespace Ovra
