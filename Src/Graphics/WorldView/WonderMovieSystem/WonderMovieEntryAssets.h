#pragma once
// The sequence's descriptions of wonder-movie library entries, kept while sequences use them.
// Our kit meshes carry no bone bindings, so a model is described by its bounds alone: it has
// no meshes (a mesh without visibility tracks always shows) and no draw model of its own. The
// reveal and camera animations and the camera model come as the entry holds them, so a reveal
// lasts as long as its animations and flies the camera path.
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
    static std::unique_ptr<WonderMovieAsset> Build(const WonderMovieEntry& entry);

    // Before the art is read again: the descriptions live on (the sequences still point at
    // them while they are released) until DropRetired; new ones are built from the entries.
    void Retire();
    void DropRetired() { m_Retired.clear(); }
    void Clear()
    {
        m_Assets.clear();
        m_Retired.clear();
    }
    size_t Count() const { return m_Assets.size(); }

private:
    using Map = std::unordered_map<const BLP::PackageEntryRef*, std::unique_ptr<WonderMovieAsset>>;
    Map m_Assets;
    Map m_Retired;
};
} // namespace WonderMovies
