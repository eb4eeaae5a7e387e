#include "Graphics/WorldView/TerrainStandIns.h"

#include "Graphics/WorldView/WorldView.h"

#include <cstring>

namespace WorldViewStandIn
{
void WaterContext::Update(float elapsed)
{
    (void)elapsed;
    updates.fetch_add(1, std::memory_order_relaxed);
}
} // namespace WorldViewStandIn
