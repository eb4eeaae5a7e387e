/*
 * Turns hashed effect names into small kind numbers and map plots into the hash of a material
 * name. Both lookups compare or return hashes from one shared set that is built on first use. For
 * a plot, a city decides the answer at once; otherwise the plot's type indices go through the game
 * context's name catalogue, the first type before the second. Interfaces are released in the
 * reverse order of being obtained.
 */
#include "App/GameCoreSupport/UI/ImpactEffects.h"

#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "GameCore/GameContext.h"
#include "Platform/TextHash.h"

namespace App
{
namespace
{
// Computed on first use, not at start-up: no static-initialisation order to rely on.
struct ImpactNameHashes
{
    uint32_t weapon = Platform::HashString("WeaponVFX");
    uint32_t terrain = Platform::HashString("TerrainVFX");
    uint32_t material = Platform::HashString("MaterialVFX");
    uint32_t city = Platform::HashString("CITY");
};

const ImpactNameHashes& NameHashes()
{
    // The language runs this initialisation once, even when several threads arrive together.
    static const ImpactNameHashes hashes;
    return hashes;
}

int32_t AsSigned(uint32_t hash)
{
    // Keeps the bit pattern for the signed result, so a hash of 0xFFFFFFFF is returned as -1.
    return static_cast<int32_t>(hash);
}

// The name of a type index through the catalogue's first (false) or second (true) lookup,
// hashed into hash; false when the catalogue gives no name.
bool TypeNameHash(int32_t index, bool second, int32_t& hash)
{
    GameCore::GameContext* context = GameCore::GetGameContext();
    if (!context)
        return false;
    bool found = false;
    if (GameCore::ITypeNames* names = context->GetTypeNames())
    {
        if (second)
        {
            if (const char* name = names->GetSecondTypeName(index))
            {
                // Hashed before the catalogue is released, so the name pointer is not used after
                // that.
                hash = AsSigned(Platform::HashString(name));
                found = true;
            }
        }
        else
        {
            // This lookup writes into a buffer of the caller, while the second one hands back a
            // pointer.
            char name[256];
            if (names->GetTypeName(static_cast<uint32_t>(index), name, sizeof name))
            {
                hash = AsSigned(Platform::HashString(name));
                found = true;
            }
        }
        names->Release();
    }
    context->Release();
    return found;
}
} // namespace

int32_t ImpactEffect_GetKind(uint32_t kindHash)
{
    const ImpactNameHashes& hashes = NameHashes();
    if (kindHash == hashes.weapon)
        return 1;
    if (kindHash == hashes.terrain)
        return 2;
    if (kindHash == hashes.material)
        return 3;
    return 0;
}

int32_t ImpactEffect_GetPlotMaterial(uint64_t plotKey)
{
    // A key of 0x0000000200000005 gives x 5 and y 2. Going through uint32_t first cuts out the 32
    // bits, and the signed cast then restores negative coordinates.
    const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(plotKey));
    const int32_t y = static_cast<int32_t>(static_cast<uint32_t>(plotKey >> 32));
    GameCore::IObject* object = GameCore::GetPlot(x, y);
    if (!object)
        return 0;
    auto* plot = static_cast<GameCore::IPlot*>(object);
    int32_t result = 0;
    if (plot->HasCity())
    {
        result = AsSigned(NameHashes().city);
    }
    else
    {
        const int32_t first = plot->GetFirstTypeIndex();
        // TypeNameHash writes result only on success, so a first type without a name leaves it 0
        // for the second try, and 0 is returned if that fails too.
        if (first == -1 || !TypeNameHash(first, false, result))
        {
            const int32_t second = plot->GetSecondTypeIndex();
            if (second != -1)
                TypeNameHash(second, true, result);
        }
    }
    object->Release();
    return result;
}
} // namespace App
