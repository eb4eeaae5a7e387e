/*
 * Maps type-name hashes to a pair of functions and a name. Registering, unregistering and querying
 * by name all go through HashTypeName, so two names with equal hashes act on one entry. Entries
 * live in an unordered_map, so references and pointers to them survive later insertions but not
 * their own removal.
 */
#include "AutoVariable/FAutoArchiveFactory.h"

#include "Platform/Log.h"
#include "Platform/TextHash.h"

FAutoArchiveFactory::~FAutoArchiveFactory() = default;

uint32_t FAutoArchiveFactory::HashTypeName(const char* typeName)
{
    return Platform::HashString(typeName);
}

void FAutoArchiveFactory::RegisterType(const char* typeName, Function first, Function second)
{
    const char* name = typeName ? typeName : "";
    const uint32_t hash = HashTypeName(name);
    auto found = m_Entries.find(hash);
    // Runs before the entry is overwritten, while the earlier name is still there to print.
    // Registering the same name twice is reported too, since only the hash is looked at.
    if (found != m_Entries.end())
    {
        Platform::LogLinePrintf(kLogName, " Auto-archive type hash collision 0x%08X: '%s' and '%s'\r\n", hash,
                                found->second.m_Name.c_str(), name);
    }
    Entry& entry = GetOrAddEntry(hash);
    entry.m_pfnFirst = first;
    entry.m_pfnSecond = second;
    entry.m_Name.Assign(name);
}

void FAutoArchiveFactory::UnregisterType(const char* typeName)
{
    const char* name = typeName ? typeName : "";
    const uint32_t hash = HashTypeName(name);
    if (m_Entries.erase(hash) == 0)
        Platform::LogLinePrintf(kLogName, " Auto-archive type '%s' (0x%08X) was not registered\r\n", name, hash);
}

bool FAutoArchiveFactory::IsTypeRegistered(String::BasicT<char> typeName) const
{
    return m_Entries.find(HashTypeName(typeName.c_str())) != m_Entries.end();
}

FAutoArchiveFactory::Entry& FAutoArchiveFactory::GetOrAddEntry(uint32_t hash)
{
    // try_emplace leaves an existing entry untouched, so the hash is filled in only for a new one.
    auto [position, inserted] = m_Entries.try_emplace(hash);
    if (inserted)
        position->second.m_uiHash = hash;
    return position->second;
}

const FAutoArchiveFactory::Entry* FAutoArchiveFactory::FindEntry(uint32_t hash) const
{
    auto found = m_Entries.find(hash);
    return found == m_Entries.end() ? nullptr : &found->second;
}
