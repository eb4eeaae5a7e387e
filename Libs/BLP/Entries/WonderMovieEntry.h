#pragma once
// The art of one wonder sequence: the wonder's landmark, its reveal and camera animations,
// the camera kit file and the behaviours of its animated decals. Stored as it lies in memory.
#include "BLP/Entries/LandmarkEntry.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

namespace Granny
{
struct PackageFile;
}

class WonderMoviePackageEntry : public LandmarkPackageEntry
{
public:
    WonderMoviePackageEntry() = default;
    // Destroys each decal behaviour; frees only what lies outside package memory.
    ~WonderMoviePackageEntry() override;
    BLP_ENTRY_NAMING

    // The first model of the camera kit file; null without a file, kit file or file information.
    const granny_model* GetCameraModel() const;

    // Indices into the package's m_Animations (0 in records built in memory).
    uint32_t m_nRevealAnimationBigDataID = 0;
    uint32_t m_nCameraAnimationBigDataID = 0;
    BLP::BLPPtr<Granny::PackageFile> m_pCameraFile;
    BLP::BLPVector<ZhqModelFramework::BehaviorDesc> m_DecalBehaviorDescs;
};

static_assert(sizeof(WonderMoviePackageEntry) == 336 && alignof(WonderMoviePackageEntry) == 8,
              "a wonder-movie entry is 336 bytes");
BLP_ASSERT_OFFSET(WonderMoviePackageEntry, m_nRevealAnimationBigDataID, 296)
BLP_ASSERT_OFFSET(WonderMoviePackageEntry, m_nCameraAnimationBigDataID, 300)
BLP_ASSERT_OFFSET(WonderMoviePackageEntry, m_pCameraFile, 304)
BLP_ASSERT_OFFSET(WonderMoviePackageEntry, m_DecalBehaviorDescs, 312)
