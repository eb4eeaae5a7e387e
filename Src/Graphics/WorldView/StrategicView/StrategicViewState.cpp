/*
 * Carries one state object through set-up, load, frame updates and release. A load clears the last
 * game before the grid is resized, and map width above 0 is what marks it loaded. While the
 * switched-off flag is set, load, update and both releases return at once.
 */
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"

namespace StrategicView
{
void StrategicViewState::Init(int32_t availableViews)
{
    m_bDisabled = availableViews == kWorldViewOnly;
}

bool StrategicViewState::Load(const StrategicViewLoadRecord& record)
{
    if (m_bDisabled)
        return true;
    // Releasing first leaves the size at 0 until the resize succeeds, so Update stays idle after a
    // refusal.
    ReleaseGame();
    m_Random.Seed(kSeed);
    // The grid refuses a bad size itself (one line) and frees the last game's cells, so a
    // refused map draws nothing.
    if (!m_Grid.Resize(record.mapWidth, record.mapHeight))
        return false;
    m_nMapWidth = record.mapWidth;
    m_nMapHeight = record.mapHeight;
    m_CubeToWorld = record.cubeToWorld;
    // With either table missing both stay empty, and the getters return zeros, alpha included.
    if (record.primaryColors && record.secondaryColors)
    {
        m_PrimaryColors.assign(record.primaryColors, record.primaryColors + record.colorCount);
        m_SecondaryColors.assign(record.secondaryColors, record.secondaryColors + record.colorCount);
    }
    return true;
}

void StrategicViewState::Update(uint32_t modeBit)
{
    if (m_bDisabled || !IsLoaded())
        return;
    m_Grid.Update(modeBit & 1u);
}

void StrategicViewState::ReleaseGame()
{
    if (m_bDisabled)
        return;
    m_PrimaryColors = {};
    m_SecondaryColors = {};
    m_Sprites.ClearAll();
    m_nMapWidth = 0;
    m_nMapHeight = 0;
}

void StrategicViewState::Shutdown()
{
    if (m_bDisabled)
        return;
    ReleaseGame();
    m_Grid.Release();
}

uint32_t StrategicViewState::PickVariant(float draw, uint32_t count)
{
    // The negated test also sends NaN to 0.
    if (count == 0 || !(draw > 0.0f))
        return 0;
    // A draw of 0.5 over 5 entries gives 2.5, so variant 2; a draw of 1 gives 5, clamped to 4.
    const double scaled = double(draw) * count;
    return scaled >= double(count) ? count - 1 : uint32_t(scaled);
}

ZhqVector4 StrategicViewState::GetPrimaryColor(int32_t player) const
{
    if (player < 0 || uint32_t(player) >= m_PrimaryColors.size())
        return {0.0f, 0.0f, 0.0f, 0.0f};
    return m_PrimaryColors[size_t(player)];
}

ZhqVector4 StrategicViewState::GetSecondaryColor(int32_t player) const
{
    if (player < 0 || uint32_t(player) >= m_SecondaryColors.size())
        return {0.0f, 0.0f, 0.0f, 0.0f};
    return m_SecondaryColors[size_t(player)];
}
} // namespace StrategicView
