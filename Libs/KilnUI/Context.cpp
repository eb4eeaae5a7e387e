#include "KilnUI/Context.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "KilnUI/Core/UIObjectCache.h"
#include "KilnUI/Manager/UIManager.h"

#include <new>
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"

#include <mutex>

namespace KilnUI
{
} // namespace KilnUI
