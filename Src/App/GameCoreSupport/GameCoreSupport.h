#pragma once
// Stand-ins for what the gameplay library's host does not have yet, each replaced by its own
// part of the host: script contexts, tuner hooks and colours. Each call is appended to the
// stand-in trace.
#include <cstdint>

namespace GameCore
{
void CloseScriptContexts();
void PrepareTunerHooks();
} // namespace GameCore

namespace Colors
{
void Load();
void Release();

struct PlayerColor
{
    uint32_t m_uiPrimary;
    uint32_t m_uiSecondary;
};
// The colour entry of a player colour type. Stand-in: always the default entry
// {0xFFFFFFFF, 0}; the colour tables replace it.
const PlayerColor& FindPlayerColor(uint32_t colorType);
} // namespace Colors

class GameCoreConfiguration;

namespace PlayerColors
{
void Load();
void Release();
// Stand-in: chooses nothing (records its call); the colour tables replace it.
void ChoosePlayerColor(GameCoreConfiguration& configuration, int slot);
} // namespace PlayerColors
