#include "BLP/UITextureAtlasPackage.h"

#include "Graphics/Renderer.h"
#include "Texture/Texture.h"

namespace BLP
{
void UITextureAtlasPackage::LoadTexture(uint32_t record, Completion completion, void* user)
{
    uint16_t handle = 0;
    if (record < textures.size())
    {
        AtlasTextureRecord& texture = textures[record];
        Texture::ImageDesc image;
        if (!texture.pixels.empty() &&
            Texture::CanDescribe(0, texture.format, texture.width, texture.height, 1, 1))
        {
            image.Init(texture.pixels.data(), 0, texture.format, texture.width, texture.height, 1, 1);
            handle = Graphics::Renderer::CreateTextureFromImage(image, texture.name.c_str());
        }
        ++loads;
    }
    if (completion)
        completion(user, handle);
}

uint64_t UITextureAtlasPackage::GetTextureBytes(uint32_t record) const
{
    return record < textures.size() ? textures[record].pixels.size() : 0;
}
} // namespace BLP
