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
namespace
{
void Trace(const char* who, const std::string& what)
{
    Platform::StandInTrace::Record(who, what.c_str());
}
} // namespace

void TutorialManager::SetState(int32_t state)
{
    m_iState = state;
    Trace("TutorialManager", "SetState " + std::to_string(state));
}
} // namespace KilnUI
