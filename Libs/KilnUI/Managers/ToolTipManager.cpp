#include "KilnUI/Managers/ToolTipManager.h"

namespace KilnUI
{
void ToolTipManager::Update(float)
{
    ++m_uUpdates;
}
} // namespace KilnUI
