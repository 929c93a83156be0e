// The base notifications of an observed file: accept and keep nothing.
#include "core/ObservedFile.h"

namespace Ovra {

// Copies the three texts into const members, so they stay unchanged for the object's whole life.
ObservedFile::ObservedFile(const utf8string& fileName, const utf8string& filePath,
                           const utf8string& extraText)
    : m_fileName(fileName), m_filePath(filePath), m_extraText(extraText)
{}

ObservedFile::~ObservedFile() = default;

bool ObservedFile::contentChanged(const void*, std::size_t, int)
{
    return true;
}

bool ObservedFile::firstQuery()
{
    return true;
}

// The one default answer that depends on its argument; the other notifications return true
// whatever they are given.
bool ObservedFile::countQuery(int count)
{
    return count > 0;
}

bool ObservedFile::contentVersionChanged(int, const void*, std::size_t, int)
{
    return true;
}

bool ObservedFile::lastQuery()
{
    return true;
}

} // namespace Ovra
