#pragma once
// The sequence's descriptions of wonder-movie library entries, kept while sequences use them.
// A model is its bounds, its draw model (the vis draws it by) and its meshes: each mesh of the
// model's container is named by the model's kit model (the reveal's track group of that name
// switches it), bound to that kit model's bones in order (the bones whose "visibility" tracks
// show it), with a submesh per primitive group (its bit of the draw model's mesh mask, the
// model's draw batch). An entry without its package's description has models of bounds alone.
// Its decal behaviours are the decal models the decals ride, so a decal follows its mesh's
// visibility in the reveal.
// The reveal and camera animations and the camera model come as the entry holds them, so a
// reveal lasts as long as its animations and flies the camera path.
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieAsset.h"

#include <memory>
#include <unordered_map>

namespace BLP
{
struct PackageEntryRef;
}
class WonderMovieEntry;

namespace WonderMovies
{
class WonderMovieEntryAssets
{
public:
    // The entry must be a wonder-movie library entry; null gives null.
    const WonderMovieAsset* Describe(const BLP::PackageEntryRef* entry);
    // Draw models from `drawModels` (null: none, the models are not drawn).
    static std::unique_ptr<WonderMovieAsset> Build(const WonderMovieEntry& entry,
                                                   Graphics::ModelVisDrawDataModels* drawModels = nullptr);

    // Before the art is read again: the descriptions live on (the sequences still point at
    // them while they are released) until DropRetired; new ones are built from the entries.
    void Retire();
    void DropRetired() { m_Retired.clear(); }
    void Clear()
    {
        m_Assets.clear();
        m_Retired.clear();
    }
    // The draw models, once no vis draws them any more (the world view's unload).
    void ClearDrawModels() { m_DrawModels.Clear(); }
    size_t Count() const { return m_Assets.size(); }

private:
    using Map = std::unordered_map<const BLP::PackageEntryRef*, std::unique_ptr<WonderMovieAsset>>;
    Map m_Assets;
    Map m_Retired;
    Graphics::ModelVisDrawDataModels m_DrawModels;
};
} // namespace WonderMovies
