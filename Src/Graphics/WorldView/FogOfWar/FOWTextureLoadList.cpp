/*
 * Gathers entries that lack a resident texture, then turns them into textures in one batch,
 * matching images to entries by index.
 */
#include "Graphics/WorldView/FogOfWar/FOWTextureLoadList.h"
#include "Graphics/WorldView/FogOfWar/FOWTextureImages.h"

#include "Graphics/Renderer.h"
#include "Platform/Log.h"

#include <algorithm>

void FOWTextureLoadList::Add(const void* entry, uint16_t residentHandle)
{
    if (entry == nullptr || residentHandle != 0 ||
        std::find(m_Entries.begin(), m_Entries.end(), entry) != m_Entries.end())
        return;
    m_Entries.push_back(entry);
}

bool FOWTextureLoadList::LoadAll(std::vector<Made>& made)
{
    made.clear();
    if (m_Entries.empty())
        return true;
    std::vector<FOWImage> images;
    // The counts must agree, since the loop below indexes images by entry position.
    const bool read = FOWGetImageReader()(m_Entries.data(), static_cast<uint32_t>(m_Entries.size()), images) &&
                      images.size() == m_Entries.size();
    if (!read)
        Platform::LogLinePrintf(u"Renderer.log",
                                "Fog of war: %zu texture(s) of the look did not read; drawn without\r\n",
                                m_Entries.size());
    // An entry whose texture comes back 0 is left out of made, while the result stays true.
    for (size_t i = 0; read && i < m_Entries.size(); ++i)
        if (const uint16_t texture = Graphics::Renderer::CreateTextureFromImage(images[i].image, "FOWTexture"))
            made.emplace_back(m_Entries[i], texture);
    // Runs after a failed read too, so those entries load later only if added again.
    m_Entries.clear();
    return read;
}
