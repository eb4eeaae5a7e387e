#pragma once
// The hex-highlight overlay's library: no entries of its own; it only makes the renderer
// resources its packages' entries use, and gives them back when a package unloads.
#include "Graphics/ArtDefs/AssetLibrary.h"

class HexHighlightLibrary final : public AssetLibrary
{
public:
    explicit HexHighlightLibrary(const char* name = "HexHighlights") : AssetLibrary(name) {}

    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry*) override { return nullptr; }
    void LoadResources() override;
    void UnloadPackage(BLP::PackageRecord* record) override;
    void Clear() override {}
};
