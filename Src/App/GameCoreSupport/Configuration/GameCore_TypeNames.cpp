/*
 * Fetches the type-name interface from the game context, passes the value to the converter for its
 * kind and returns the result. Both objects are released on every path that obtained them, the
 * context as soon as the interface has been requested.
 */
#include "App/GameCoreSupport/Configuration/GameCore_TypeNames.h"

#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "GameCore/GameContext.h"

namespace GameCore
{
uint32_t ConvertTypeValue(TypeKind kind, uint32_t value)
{
    GameContext* context = GetGameContext();
    if (!context)
        return value;
    ITypeNames* names = context->GetTypeNames();
    context->Release();
    if (!names)
        return value;
    uint32_t converted = value;
    switch (kind)
    {
    case TypeKind::TurnTimer:
        converted = names->ConvertTurnTimerType(value);
        break;
    case TypeKind::Difficulty:
        converted = names->ConvertDifficultyType(value);
        break;
    case TypeKind::GameSpeed:
        converted = names->ConvertGameSpeedType(value);
        break;
    case TypeKind::Era:
        converted = names->ConvertEraType(value);
        break;
    }
    names->Release();
    return converted;
}
} // namespace GameCore
