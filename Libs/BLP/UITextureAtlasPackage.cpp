#include "BLP/UITextureAtlasPackage.h"

#include <cstring>
#include <vector>

#include "BLP/BigData/BigData.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/Renderer.h"
#include "Texture/Texture.h"

namespace BLP
{
namespace
{
// The block is valid only during the callback, which runs in a job: it is copied out, and the
// texture is made afterwards on the thread that asked.
struct BlockCopy
{
    std::vector<uint8_t> bytes;
    bool read = false;
};

void CopyBlock(void* context, BigDataEntry* entry, uint32_t result)
{
    auto& copy = *static_cast<BlockCopy*>(context);
    const auto* storage = static_cast<const uint8_t*>(entry->GetStorage());
    if (result != 0 || storage == nullptr)
        return;
    copy.bytes.assign(storage, storage + entry->m_nSize);
    copy.read = true;
}

uint16_t MakeTexture(TextureEntry& entry, PackageRecord* record, Platform::Allocator& allocator)
{
    BlockCopy copy;
    BigDataRequest request{&copy, &CopyBlock, &entry, record};
    BigDataReader reader;
    LoadBigData(reader, allocator, &request, 1);
    if (!copy.read)
        return 0;
    BigDataStorage::Set(entry, copy.bytes.data(), nullptr);
    Texture::ImageDesc image;
    uint16_t handle = 0;
    if (entry.GetImageDesc(0, image))
        handle = Graphics::Renderer::CreateTextureFromImage(image, entry.m_Name.c_str());
    BigDataStorage::Set(entry, nullptr, nullptr);
    return handle;
}
} // namespace

void UITextureAtlasPackage::LoadTexture(uint32_t record, Completion completion, void* user)
{
    uint16_t handle = 0;
    if (record < textures.size())
    {
        AtlasTextureRecord& texture = textures[record];
        if (texture.entry != nullptr && texture.record != nullptr)
            handle = MakeTexture(*texture.entry, texture.record, m_Allocator);
        ++loads;
    }
    if (completion)
        completion(user, handle);
}

uint64_t UITextureAtlasPackage::GetTextureBytes(uint32_t record) const
{
    return record < textures.size() && textures[record].entry != nullptr ? textures[record].entry->m_nSize : 0;
}
} // namespace BLP
