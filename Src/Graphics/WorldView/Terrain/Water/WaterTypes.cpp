/*
 * Finds textures by pointer in a linear search; entries are only appended, so an index holds until
 * Clear.
 */
#include "Graphics/WorldView/Terrain/Water/WaterTypes.h"

#include "BLP/Package/ResourceEntries.h"

uint32_t WaterTextureList::Add(std::vector<WaterTextureRequest>& requests, BLP::TextureEntry* texture,
                               BLP::PackageRecord* package)
{
    if (texture == nullptr)
        return 0;
    // Adding A, B, A returns 0, 1, 0 and queues two requests.
    for (uint32_t i = 0; i < m_Textures.size(); ++i)
        if (m_Textures[i] == texture)
            return i; // shared, never loaded twice
    m_Textures.push_back(texture);
    requests.push_back({texture, package});
    return static_cast<uint32_t>(m_Textures.size() - 1);
}
