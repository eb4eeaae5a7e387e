#pragma once
// The flat records the "Units" art is read into. Records refer to each other by 32-bit name
// hashes (Platform::HashString of the element name); pointers into the formation, movement and
// member-type tables stay valid until the next configure.
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BLP
{
struct PackageEntryRef;
}
struct UnitFormationType;
struct UnitMovementType;

// Fixed texts keep this many characters and a terminator.
constexpr uint32_t kUnitAssetNameLength = 63;
constexpr uint32_t kUnitModifierNameLength = 255;
// A unit type has room for this many member entries; later ones are ignored.
constexpr uint32_t kUnitMaxMemberEntries = 4;

struct UnitTintType
{
    uint32_t nameHash = 0;
    std::string name;
    std::vector<ZhqVector3> colors; // linear RGB: (channel / 255) ^ 2.2
};

struct UnitAttachmentAsset
{
    float scale = 0.0f;
    uint32_t nameHash = 0;
    uint32_t tintHash = 0; // the enclosing culture's "Tint"
    char name[kUnitAssetNameLength + 1] = {};
    const BLP::PackageEntryRef* asset = nullptr;
};

struct UnitAttachmentCulture
{
    std::string name;
    std::vector<UnitAttachmentAsset> assets;
};

struct UnitAttachmentGroup
{
    std::string name;
    std::vector<UnitAttachmentCulture> cultures;
};

struct UnitAttachmentBin
{
    std::string name;
    std::vector<UnitAttachmentGroup> groups;
};

struct UnitAttachmentPoint
{
    uint32_t pointHash = 0;
    uint32_t tintHash = 0;
    std::vector<std::string> binNames;
};

struct UnitVariation
{
    std::string name;
    float scale = 0.0f;
    bool isAttachment = false;
    std::vector<UnitAttachmentPoint> attachmentPoints;
};

struct UnitMemberCulture
{
    uint32_t nameHash = 0;
    std::string name;
    std::vector<UnitVariation> variations;
    std::vector<UnitVariation> attachmentVariations;
};

struct UnitMemberType
{
    uint32_t nameHash = 0;
    std::string name;
    const UnitMovementType* movement = nullptr;
    bool noDamage = false;
    bool diesLast = false;
    uint32_t weaponImpact = 0;
    uint32_t materialType = 0;
    // Filled once by the unit run time; emptied by the next configure.
    std::vector<ZhqVector3> hitLocations;
    std::vector<UnitMemberCulture> cultures;
};

struct UnitArtType
{
    uint32_t nameHash = 0;
    uint32_t lookupHash = 0;
    uint32_t proxyUnit = 0;
    uint32_t era = 0;
    uint32_t culture = 0;
    std::string name;
    const UnitFormationType* formation = nullptr;
    const UnitFormationType* escortFormation = nullptr;
    uint32_t embarkedUnit = 0;
    int32_t displayLevel = 0;
    bool displayCharges = true;
    bool playDeathOnDestroy = false;
    uint32_t memberEntryCount = 0;
    const UnitMemberType* memberTypes[kUnitMaxMemberEntries] = {};
    float memberScales[kUnitMaxMemberEntries] = {};
    int32_t memberCounts[kUnitMaxMemberEntries] = {};
};

struct UnitEraTag
{
    uint32_t eraHash = 0;
    std::string eraName;
    std::string tag;
};

struct UnitActivityAnimations
{
    std::string animation;
    std::string expendAnimation;
    std::string activationAnimation;
};

struct UnitActivityEntry
{
    uint32_t key = 0; // GameCore::MakeHash of the activity's name
    UnitActivityAnimations animations;
};

struct UnitModifier
{
    char name[kUnitModifierNameLength + 1] = {};
    uint32_t nameHash = 0;
    float scale = 0.0f;
};
