/*
 * Loads an entry's data from a separate file that bears the entry's name, taken from the first
 * folder in the list that has it. LoadFile and ReloadFile both go through Read, which checks the
 * name, reads the file whole, lets the entry accept its header and lends it the bytes while the
 * callback runs. The item remembers the file's write time and folder, by which a reload recognises
 * an unchanged file. When no folder has the file, or a reload finds it unchanged, no callback
 * runs.
 */
#include "BLP/BigData/SharedDataLoadJob.h"

#include <cstring>

#include "BLP/Package/BigDataHeader.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/ResourceEntries.h"
#include "Platform/Allocator.h"
#include "Platform/File.h"
#include "Platform/FileOps.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/Utf.h"
#include "Platform/WholeFile.h"

namespace BLP
{
// Accepts one plain file name, so that appending it to a folder cannot lead elsewhere: ".." is
// refused, while "..a" passes. The length counts bytes, not characters.
bool ConvertSharedDataName(const char* name, uint32_t length, FileSystem::PathBuffer& out)
{
    if (name == nullptr || length == 0)
        return false;
    if ((length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.'))
        return false;
    for (uint32_t i = 0; i < length; ++i)
    {
        // Unsigned, so that bytes from 0x80 up, as in multi-byte characters, are not negative and
        // refused as control characters.
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    char16_t wide[FileSystem::PathBuffer::kCapacity];
    size_t units = 0;
    if (Platform::ConvertString(wide, FileSystem::PathBuffer::kCapacity, name, length, &units) != Platform::kConvertOk)
        return false;
    return out.Assign(wide, uint32_t(units));
}

void SharedDataLoadJob::LoadFile()
{
    Read(false);
}

void SharedDataLoadJob::ReloadFile()
{
    Read(true);
}

void SharedDataLoadJob::Callback(uint32_t result) const
{
    if (m_pfnCallback != nullptr)
        m_pfnCallback(m_pContext, m_pEntry, result);
}

namespace
{
// Where the data starts: the header the file announces, when it is one the entry accepts and
// the data it declares fits in the file; 0 when the file is refused.
uint32_t CheckedHeaderSize(BigDataEntry& entry, const uint8_t* bytes, uint64_t size)
{
    // Must come first, as the word at byte 12 is read before the header is checked.
    if (size < sizeof(BigDataHeader))
        return 0;
    uint32_t word = 0;
    std::memcpy(&word, bytes + 12, sizeof(word));
    // Only the low 16 bits count: a word of 0x00010094 gives 148.
    const uint32_t headerSize = word & 0xFFFF;
    if (!IsBigDataHeader(bytes, size_t(size), headerSize) || !entry.ApplyBigDataHeader(bytes, size_t(size)))
        return 0;
    // Tested after the header was applied, and in 64 bits so that the sum cannot wrap. A header of
    // 148 and a size of 1,000 need at least 1,148 bytes; more is accepted.
    if (uint64_t(headerSize) + entry.m_nSize > size)
        return 0;
    return headerSize;
}
} // namespace

void SharedDataLoadJob::Read(bool reload)
{
    // A name that is not one plain file name is treated as found nowhere.
    FileSystem::PathBuffer name;
    if (!ConvertSharedDataName(m_pEntry->m_Name.c_str(), uint32_t(m_pEntry->m_Name.Length()), name))
        return;
    const ArenaArray<SharedDataFolder>& folders = *m_pFolders;
    for (uint32_t index = 0; index < folders.Size(); ++index)
    {
        FileSystem::PathBuffer path;
        // A path that cannot be built rules out this folder only.
        if (!path.Assign(folders[index].text, folders[index].length) || !path.Append(name.c_str()))
            continue;
        if (!Platform::FileExists(path.c_str()))
            continue;
        Platform::FileInfo info{};
        Platform::GetFileInfo(path.c_str(), info);
        // The folder counts too: an older file that now turns up in an earlier folder is still
        // loaded.
        if (reload && info.m_uiLastWriteTime <= m_pItem->lastWriteTime && index == m_pItem->folderIndex)
            return; // unchanged, in the same folder
        Platform::MemoryBuffer bytes(Platform::GetDefaultAllocator(), 0);
        const int result = Platform::ReadCompleteFile(path.c_str(), bytes);
        if (result != Platform::IO_OK)
        {
            Callback(uint32_t(result));
            return;
        }
        // Recorded after a successful read but before the header check. A failed read is therefore
        // tried again on reload, while a refused file waits until its time or folder changes.
        m_pItem->lastWriteTime = info.m_uiLastWriteTime;
        m_pItem->folderIndex = uint16_t(index);
        const uint32_t headerSize = CheckedHeaderSize(*m_pEntry, bytes.Data(), bytes.Size());
        if (headerSize == 0)
        {
            BigDataStorage::Set(*m_pEntry, nullptr, nullptr);
            Callback(Platform::IO_FAIL);
            return;
        }
        // The entry points into the local buffer, so the callback must use or copy the data before
        // it returns. Release follows before the buffer goes and before the other users copy the
        // entry.
        BigDataStorage::Set(*m_pEntry, bytes.Data() + headerSize, nullptr);
        Callback(0);
        BigDataStorage::Release(*m_pEntry);
        if (reload)
        {
            for (BigDataEntry* user : *m_pItem->users)
            {
                if (user != m_pEntry)
                    user->CopyFrom(*m_pEntry);
            }
        }
        return;
    }
}
} // namespace BLP
