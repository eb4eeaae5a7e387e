/*
 * Loads single DDS files as UI textures and keeps their records in pooled blocks. Load and Reload
 * take the same path: BuildFullName joins the name to the asset folder and refuses a result
 * outside the content folders, then ReadTexture creates the renderer texture and describes it in a
 * temporary record. The live record is written only after that succeeds, so a failed reload leaves
 * the old image in place. Blocks are freed only in the destructor, which keeps record addresses
 * stable while the loader exists.
 */
#include "KilnUI/Textures/UITextureFileLoader.h"

#include "Graphics/DDS.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "Platform/Allocator.h"
#include "Platform/FileOps.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/Utf.h"
#include "Platform/WholeFile.h"
#include "Texture/Texture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
constexpr char16_t kAssetPrefix[] = u"../../Assets/";
constexpr size_t kPathCapacity = UITextureInfo::kPathCapacity;
static_assert(sizeof(UITextureInfo) * UITextureFileLoader::kRecordsPerBlock + sizeof(void*) <=
                  UITextureFileLoader::kBlockBytes,
              "six records and a link fit a block");

size_t Length(const char16_t* text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

std::string Narrow(const char16_t* text)
{
    return Platform::Utf16ToUtf8(std::u16string_view(text, Length(text)));
}

// A drive letter or a leading separator: a name that means a place of its own.
bool IsAbsoluteName(const char16_t* path)
{
    if (path[0] == u'/' || path[0] == u'\\')
        return true;
    // A colon at any position counts, so "ui:a.dds" is refused like "C:/a.dds".
    for (size_t i = 0; path[i]; ++i)
    {
        if (path[i] == u':')
            return true;
    }
    return false;
}

// Reads "BC" and up to three hexadecimal digits; 0 otherwise.
uint32_t BlockCount(const char* typeName)
{
    // The tests run left to right, so an empty label stops at its first character and the second
    // is not read.
    if (typeName[0] != 'B' || typeName[1] != 'C')
        return 0;
    uint32_t value = 0;
    // "BC4" gives 4 and "BC10" gives 16, since the digits are hexadecimal. Reading stops at the
    // first other character; "BC" alone gives 0, which ReadTexture treats as a plain image.
    for (size_t i = 2; i < 5 && typeName[i]; ++i)
    {
        const char c = typeName[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = uint32_t(c - 'A' + 10);
        else
            break;
        value = value * 16 + digit;
    }
    return value;
}

void ReleaseHandles(UITextureInfo& texture)
{
    // A plain image has the same handle in both fields and must be released once, hence the
    // comparison. Zeroing both afterwards makes a second call do nothing.
    if (texture.drawHandle != 0 && texture.drawHandle != texture.ownHandle)
        Graphics::Renderer::ReleaseTexture(texture.drawHandle);
    if (texture.ownHandle != 0)
        Graphics::Renderer::ReleaseTexture(texture.ownHandle);
    texture.drawHandle = 0;
    texture.ownHandle = 0;
}

// The image fields of a freshly read texture, copied over a live record.
void CopyImageFields(UITextureInfo& to, const UITextureInfo& from)
{
    // Path, references, fileTime and the free flag are left alone on purpose: a reload must not
    // lose the users counted on the record or its state in the pool.
    to.drawHandle = from.drawHandle;
    to.ownHandle = from.ownHandle;
    to.uvSize[0] = from.uvSize[0];
    to.uvSize[1] = from.uvSize[1];
    to.width = from.width;
    to.height = from.height;
    to.uvOffset[0] = from.uvOffset[0];
    to.uvOffset[1] = from.uvOffset[1];
    to.extra = from.extra;
    to.memory = from.memory;
    to.compressed = from.compressed;
}
} // namespace

UITextureFileLoader::UITextureFileLoader() = default;

UITextureFileLoader::~UITextureFileLoader()
{
    // Must precede the loop, since Shutdown reads the records inside the blocks.
    Shutdown();
    for (void* block : m_Blocks)
        std::free(block);
}

// Roots are stored as full paths because IsInsideContentRoot compares them with full file names. A
// folder that cannot be resolved is not added.
void UITextureFileLoader::AddContentRoot(const char* folder)
{
    char full[1024];
    if (folder && Platform::GetFullPath(folder, full, sizeof(full)))
        m_Roots.emplace_back(full);
}

bool UITextureFileLoader::IsInsideContentRoot(const char16_t* fullName) const
{
    const std::string name = Narrow(fullName);
    char absolute[1024];
    if (!Platform::GetFullPath(name.c_str(), absolute, sizeof(absolute)))
        return false;
    const std::string file(absolute);
    auto inside = [&file](const std::string& root) {
        // With the root "/data/ui", "/data/ui/a.dds" is inside but "/data/ui2/a.dds" is not,
        // because a slash must follow the root. The size test also refuses the folder itself.
        return !root.empty() && file.size() > root.size() + 1 && file.compare(0, root.size(), root) == 0 &&
               (root.back() == '/' || file[root.size()] == '/');
    };
    // The standard asset folder counts without an AddContentRoot call.
    char assets[1024];
    if (Platform::GetFullPath("../../Assets", assets, sizeof(assets)) && inside(assets))
        return true;
    for (const std::string& root : m_Roots)
    {
        if (inside(root))
            return true;
    }
    return false;
}

bool UITextureFileLoader::BuildFullName(const char16_t* path, char16_t (&out)[260])
{
    const size_t prefix = Length(kAssetPrefix);
    const size_t length = Length(path);
    // The prefix is 13 characters and the capacity 260 with the terminator, so the longest
    // accepted path has 246.
    if (prefix + length >= kPathCapacity)
    {
        LogUI("UI texture name too long (%zu characters): not loaded\r\n", length);
        return false;
    }
    char16_t joined[kPathCapacity];
    std::memcpy(joined, kAssetPrefix, prefix * sizeof(char16_t));
    std::memcpy(joined + prefix, path, (length + 1) * sizeof(char16_t));
    RedirectPath(joined, out, kPathCapacity);
    // The absolute test looks at the caller's path, because behind the prefix a leading slash
    // would no longer show. The folder test looks at the redirected name, the one that will be
    // opened.
    if (IsAbsoluteName(path) || !IsInsideContentRoot(out))
    {
        LogUI("UI texture outside the content folders: [%s]\r\n", Narrow(path).c_str());
        return false;
    }
    return true;
}

// The fields of fresh are written only once the renderer texture exists, so after a false return
// the caller has nothing to release. The logFailure flag covers only an unreadable file: Load
// stays quiet about one, Reload reports it, and the later failures are logged for both.
bool UITextureFileLoader::ReadTexture(const char16_t* fullName, UITextureInfo& fresh, bool logFailure)
{
    Platform::MemoryBuffer file(Platform::GetDefaultAllocator(), 0);
    if (Platform::ReadCompleteFile(fullName, file) != 0)
    {
        if (logFailure)
            LogUI("UI texture cannot be read: [%s]\r\n", Narrow(fullName).c_str());
        return false;
    }
    Texture::ImageDesc image;
    if (!Graphics::ReadDDSHeader(image, file.Data(), size_t(file.Size())))
    {
        LogUI("UI texture is not a readable DDS image: [%s]\r\n", Narrow(fullName).c_str());
        return false;
    }
    if (image.format == 1001 || image.format == 1002)
        image.SwapRedBlue(); // now 28
    const std::string name = Narrow(fullName);
    const Graphics::TextureHandle handle = Graphics::Renderer::CreateTextureFromImage(image, name.c_str());
    if (handle == 0)
    {
        LogUI("UI texture could not be created: [%s]\r\n", name.c_str());
        return false;
    }
    fresh.ownHandle = handle;
    fresh.memory = file.Size();
    fresh.uvSize[0] = fresh.uvSize[1] = 1.0f;
    fresh.uvOffset[0] = fresh.uvOffset[1] = 0.0f;
    const uint32_t blocks = BlockCount(image.label);
    Graphics::TextureRecord record;
    // The renderer's size is scaled by the number from the label: with "BC4" and a 64x32 record
    // the image is 256x128. If the record cannot be read, the image is described as a plain one
    // below.
    if (blocks != 0 && Graphics::Renderer::GetTextureRecord(handle, record))
    {
        // Added to the file size set above, so memory covers both for these images.
        fresh.memory += record.byteSize;
        fresh.width = blocks * record.width;
        fresh.height = blocks * record.height;
        fresh.compressed = true;
        fresh.drawHandle = 0;
        fresh.extra = blocks;
    }
    else
    {
        fresh.width = image.mips[0].width;
        fresh.height = image.mips[0].height;
        fresh.compressed = false;
        fresh.drawHandle = handle;
        fresh.extra = 0;
    }
    return true;
}

UITextureInfo* UITextureFileLoader::Load(const char16_t* path)
{
    if (path == nullptr)
        return nullptr;
    char16_t fullName[kPathCapacity];
    if (!BuildFullName(path, fullName))
        return nullptr;
    UITextureInfo fresh;
    if (!ReadTexture(fullName, fresh, false))
        return nullptr;
    // Taken only after the read succeeded, so a missing or broken file uses up no record.
    UITextureInfo* record = TakeRecord();
    if (record == nullptr)
    {
        // No record refers to the new texture yet, so without this its handle would be lost.
        ReleaseHandles(fresh);
        return nullptr;
    }
    CopyImageFields(*record, fresh);
    // The full name is stored, not the caller's path; releasing by it still works because the
    // manager hashes only the base name.
    std::memcpy(record->path, fullName, sizeof(fullName));
    // Starts at zero because the manager's GetTexture adds the first reference itself.
    record->references = 0;
    // If no time is filled in, the 0 makes any later file time count as newer in Reload.
    uint64_t time = 0;
    Platform::GetFileWriteTime(fullName, time);
    record->fileTime = time;
    return record;
}

void UITextureFileLoader::Reload(UITextureInfo* texture, const char16_t* path)
{
    if (texture == nullptr || path == nullptr)
        return;
    char16_t fullName[kPathCapacity];
    if (!BuildFullName(path, fullName))
        return;
    uint64_t time = 0;
    // Only a strictly newer file is read, so repeated requests during a hot load cost one time
    // query each while the file is unchanged.
    if (Platform::GetFileWriteTime(fullName, time) != 0 || time <= texture->fileTime)
        return;
    // Stamped before the read, so a broken file is tried once per write and not again on every
    // request.
    texture->fileTime = time;
    UITextureInfo fresh;
    if (!ReadTexture(fullName, fresh, true))
    {
        LogUI("UI texture reload failed, the old image stays: [%s]\r\n", Narrow(fullName).c_str());
        return;
    }
    // Runs after the new image is complete and before the copy, which overwrites the old handles
    // and would leave them unreleased.
    ReleaseHandles(*texture);
    CopyImageFields(*texture, fresh);
}

void UITextureFileLoader::Unload(UITextureInfo* texture)
{
    if (texture != nullptr)
        ReleaseHandles(*texture);
}

// The free list is rebuilt from nothing: it is cleared, then every record of every block is pushed
// once. Only records not marked free still own handles. The blocks stay, so the loader can be used
// again, but earlier record pointers must be dropped because their records will be handed out
// anew.
void UITextureFileLoader::Shutdown()
{
    m_Free.clear();
    for (void* block : m_Blocks)
    {
        auto* records = static_cast<UITextureInfo*>(block);
        for (size_t i = 0; i < kRecordsPerBlock; ++i)
        {
            if (!records[i].free)
            {
                ReleaseHandles(records[i]);
                records[i].free = true;
            }
            m_Free.push_back(&records[i]);
        }
    }
    m_uInUse = 0;
}

// Copies the name unchanged. A longer one is cut at size - 1, the result is terminated, and a null
// path gives an empty string.
void UITextureFileLoader::RedirectPath(const char16_t* path, char16_t* out, size_t size)
{
    if (out == nullptr || size == 0)
        return;
    size_t i = 0;
    for (; path != nullptr && path[i] && i + 1 < size; ++i)
        out[i] = path[i];
    out[i] = 0;
}

UITextureInfo* UITextureFileLoader::TakeRecord()
{
    if (m_Free.empty())
    {
        void* block = std::aligned_alloc(8, kBlockBytes);
        if (block == nullptr)
            return nullptr;
        m_Blocks.push_back(block);
        auto* records = static_cast<UITextureInfo*>(block);
        // Built from last to first so that records[0] is taken first.
        for (size_t i = kRecordsPerBlock; i-- > 0;)
        {
            ::new (&records[i]) UITextureInfo();
            // Marked free at once, so a Shutdown before the record is taken finds nothing to
            // release.
            records[i].free = true;
            m_Free.push_back(&records[i]);
        }
    }
    UITextureInfo* record = m_Free.back();
    m_Free.pop_back();
    *record = UITextureInfo();
    // Set after the reset above, which overwrites the whole record, this flag included.
    record->free = false;
    ++m_uInUse;
    return record;
}

void UITextureFileLoader::GiveRecord(UITextureInfo* record)
{
    record->free = true;
    m_Free.push_back(record);
    --m_uInUse;
}
} // namespace KilnUI
