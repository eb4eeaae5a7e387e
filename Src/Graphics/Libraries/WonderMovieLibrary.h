#pragma once
// The wonder-movie library: each wonder sequence's landmark models, plus the camera model, the
// reveal and camera animations, the wonder's decals with their own behaviour bindings, its
// footprint and its attachment points.
#include <cstdint>

#include "BLP/Entries/ObstructionProfileGeometry.h"
#include "Graphics/Libraries/ModelLibrary.h"

struct AttachmentPointCookData;
struct LandmarkDecal;

class WonderMovieEntry final : public ModelEntry
{
public:
    // Frees the decals and their bindings, then what the model entry built.
    void Release(ModelLibrary& library) override;
    void FreeArrays();

    static WonderMovieEntry* FromHeader(BLP::PackageEntryRef* header)
    {
        return static_cast<WonderMovieEntry*>(ModelEntry::FromHeader(header));
    }

    const granny_model* m_pCameraModel = nullptr;
    const granny_animation* m_pRevealAnimation = nullptr;
    const granny_animation* m_pCameraAnimation = nullptr;
    LandmarkDecal* m_pDecals = nullptr;
    uint32_t m_nDecals = 0;
    ZhqModelFramework::BehaviorBinding* m_pDecalBindings = nullptr;
    uint32_t m_nDecalBindings = 0;
    ObstructionProfileGeometry::View m_Obstruction{};
    const AttachmentPointCookData* m_pAttachmentPoints = nullptr;
    uint32_t m_nAttachmentPoints = 0;
};

class WonderMovieLibrary final : public ModelLibrary
{
public:
    explicit WonderMovieLibrary(const char* name = "WonderMovies");
    // The program's one wonder-movie library.
    static WonderMovieLibrary& Get();

    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void FreeEntry(BLP::PackageEntryRef* entry) override;
    void BeforePackageUnload(BLP::PackageRecord*) override {}
    void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;
};
