#pragma once
// The records of dependency documents (root "AssetObjects::GameDependencyData") and the
// version record of art-definition sets.
#include <cstdint>

#include "BLP/AssetObjects/Container.h"
#include "BLP/AssetObjects/String.h"

namespace Reflection
{
struct TypeInfo;
}

namespace AssetObjects
{
struct GameArtID
{
    String name;
    String id;
    uint64_t m_nHash = 0; // 0: not computed yet

    // The cached hash of `name`, computed by `hash` while it is 0.
    uint64_t GetHash(uint32_t (*hash)(const char* text));
};

struct ArtDefDependencyData
{
    String ArtDefPath;
    Container<String> ArtDefDependencyPaths;
};

struct ConsumerDependencyData
{
    String ConsumerName;
    Container<String> ArtDefDependencyPaths;
    Container<String> LibraryDependencies;
    bool LoadsLibraries = false;
};

struct LibraryData
{
    String LibraryName;
    Container<String> PackageDependencies;
};

struct GameDependencyData
{
    GameArtID ID;
    Container<GameArtID> RequiredGameArtIDs;
    Container<ConsumerDependencyData> SystemDependencies;
    Container<ArtDefDependencyData> ArtDefDependencies;
    Container<LibraryData> LibraryDependencies;
};

struct VersionInfo
{
    int32_t major = 1;
    int32_t minor = 0;
    int32_t build = 0;
    int32_t revision = 0;
};

static_assert(sizeof(GameArtID) == 56 && sizeof(ArtDefDependencyData) == 88 && sizeof(LibraryData) == 88 &&
                  sizeof(ConsumerDependencyData) == 160,
              "record sizes fix the records per chunk");

const Reflection::TypeInfo* GetGameDependencyDataTypeInfo();
const Reflection::TypeInfo* GetVersionInfoTypeInfo();
} // namespace AssetObjects
