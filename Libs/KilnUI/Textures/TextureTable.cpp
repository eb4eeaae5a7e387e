// The UI manager's texture table: textures asked for by path, keyed by the file's base name,
// counted, loaded through the texture loader, reloaded during a hot load and unloaded on
// request or when unreferenced.
#include "KilnUI/Manager/UIManager.h"

#include "KilnUI/Core/UILog.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace KilnUI
{
namespace
{
// Counts the terminator: the longest path that fits is 259 UTF-16 units, and a character outside
// the basic plane takes two of them.
constexpr size_t kMaxPathCharacters = 260;

// UTF-8 to UTF-16 into out; false (nothing to load) when it does not fit.
bool Widen(const char* path, char16_t (&out)[kMaxPathCharacters])
{
    // Terminated before the first return, so a refused path leaves an empty string behind and not
    // uninitialised characters.
    out[0] = 0;
    if (path == nullptr)
        return false;
    const std::u16string wide = Platform::Utf8ToUtf16(path);
    if (wide.size() >= kMaxPathCharacters)
    {
        LogUI("UI texture name too long (%zu characters): not loaded\r\n", wide.size());
        return false;
    }
    // The size check above leaves one unit free, so copying size + 1 units brings the terminator
    // along without passing the end of out.
    std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return true;
}

// Debug output (the debugger's channel on the desktop build; standard error here).
__attribute__((format(printf, 1, 2))) void DebugText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

std::string Narrow(const char16_t* path)
{
    size_t length = 0;
    while (path[length])
        ++length;
    return Platform::Utf16ToUtf8(std::u16string_view(path, length));
}
} // namespace

// The key is the text after the last slash or backslash and before the last dot. For
// "ui/icons/sword.v2.dds", start is 9, end is 21 and stop is 17, which hashes "sword.v2". Folder
// and extension do not count, so "a/x.dds" and "b/x.tga" share one table entry. A null path hashes
// as empty text.
uint32_t KilnUI_UIManager::GetFilenameHash(const char16_t* path)
{
    if (path == nullptr)
        return Platform::HashWideN(u"", 0);
    size_t start = 0;
    size_t end = 0;
    for (size_t i = 0; path[i]; ++i)
    {
        if (path[i] == u'/' || path[i] == u'\\')
            start = i + 1;
        end = i + 1;
    }
    size_t stop = end;
    // The search begins after the last separator, so a dot in a folder name is not taken for an
    // extension. With no dot, stop stays at the end of the name.
    for (size_t i = start; i < end; ++i)
    {
        if (path[i] == u'.')
            stop = i;
    }
    return Platform::HashWideN(path + start, stop - start);
}

// Writes hash on a miss as well, so GetTexture can store a new entry without hashing the path
// again.
UITextureInfo* KilnUI_UIManager::GetTextureInfo(const char16_t* path, uint32_t& hash)
{
    hash = GetFilenameHash(path);
    for (const TextureEntry& entry : m_Textures)
    {
        if (entry.hash == hash)
            return entry.texture;
    }
    return nullptr;
}

// Each successful call adds one reference, the first load included, and must be matched by one
// release. A failed load is not remembered, so the next request for that path tries the loader
// again.
UITextureInfo* KilnUI_UIManager::GetTexture(const char16_t* path, ControlBase* requester)
{
    (void)requester;
    if (path == nullptr || path[0] == 0 || m_pTextureLoader == nullptr)
        return nullptr;
    uint32_t hash = 0;
    if (UITextureInfo* texture = GetTextureInfo(path, hash))
    {
        // The loader refreshes the record in place, so controls that already hold this pointer see
        // the new image.
        if (IsHotLoad())
            m_pTextureLoader->Reload(texture, path);
        ++texture->references;
        return texture;
    }
    UITextureInfo* texture = m_pTextureLoader->Load(path);
    if (texture == nullptr)
        return nullptr;
    m_Textures.push_back(TextureEntry{hash, texture});
    ++texture->references;
    return texture;
}

UITextureInfo* KilnUI_UIManager::GetTexture(const char* path, ControlBase* requester)
{
    char16_t wide[kMaxPathCharacters];
    return Widen(path, wide) ? GetTexture(wide, requester) : nullptr;
}

// Lowers the count but does not unload: at zero the texture stays in the table, ready for the next
// GetTexture, until UnloadUnreferencedTextures or an unload request removes it. The count stops at
// zero, and an unknown name is ignored.
void KilnUI_UIManager::ReleaseTextureByName(const char16_t* path)
{
    if (path == nullptr || path[0] == 0)
        return;
    uint32_t hash = 0;
    UITextureInfo* texture = GetTextureInfo(path, hash);
    if (texture != nullptr && texture->references > 0)
        --texture->references;
}

void KilnUI_UIManager::ReleaseTextureByName(const char* path)
{
    char16_t wide[kMaxPathCharacters];
    if (Widen(path, wide))
        ReleaseTextureByName(wide);
}

// The record's path may carry a folder prefix the caller never passed; the lookup still finds the
// entry because only the base name is hashed.
void KilnUI_UIManager::ReleaseTexture(UITextureInfo* texture)
{
    if (texture != nullptr)
        ReleaseTextureByName(texture->path);
}

// Drops one reference and unloads only if none is left. With two references the count becomes 1
// and the texture stays; with none already, it is unloaded without lowering the count further.
void KilnUI_UIManager::ReleaseAndUnloadTextureByName(const char16_t* path)
{
    if (path == nullptr || path[0] == 0)
        return;
    const uint32_t hash = GetFilenameHash(path);
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        if (m_Textures[i].hash != hash)
            continue;
        UITextureInfo* texture = m_Textures[i].texture;
        if (texture->references > 0)
            --texture->references;
        if (texture->references > 0)
        {
            DebugText("KilnUI_UIManager unload request on texture failed. [%d] references remain on: [%s]\n",
                      texture->references, Narrow(path).c_str());
            return;
        }
        // The text is written before Unload because path can point into the texture itself, as it
        // does when ReleaseAndUnloadTexture is the caller.
        DebugText("KilnUI_UIManager unloading texture: [%s] [%d]\n", Narrow(path).c_str(), texture->references);
        if (m_pTextureLoader)
            m_pTextureLoader->Unload(texture);
        m_Textures.erase(m_Textures.begin() + std::ptrdiff_t(i));
        return;
    }
    DebugText("KilnUI_UIManager unload cannot find texture: [%s]\n", Narrow(path).c_str());
}

void KilnUI_UIManager::ReleaseAndUnloadTextureByName(const char* path)
{
    char16_t wide[kMaxPathCharacters];
    if (Widen(path, wide))
        ReleaseAndUnloadTextureByName(wide);
}

void KilnUI_UIManager::ReleaseAndUnloadTexture(UITextureInfo* texture)
{
    if (texture != nullptr)
        ReleaseAndUnloadTextureByName(texture->path);
}

void KilnUI_UIManager::UnloadUnreferencedTextures()
{
    // The index moves on only when nothing was erased: erasing shifts the next entry into slot i,
    // and advancing then would skip it.
    for (size_t i = 0; i < m_Textures.size();)
    {
        UITextureInfo* texture = m_Textures[i].texture;
        if (texture != nullptr && texture->references == 0)
        {
            if (m_pTextureLoader)
                m_pTextureLoader->Unload(texture);
            m_Textures.erase(m_Textures.begin() + std::ptrdiff_t(i));
        }
        else
            ++i;
    }
}
} // namespace KilnUI
