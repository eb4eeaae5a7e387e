#pragma once
// Stand-ins for what the gameplay library's host does not have yet, each replaced by its own
// part of the host: the saving layer (no save or load is ever
// in progress; start-up and shut-down do nothing) and colours. Each call is appended to the
// stand-in trace.
#include <cstdint>

namespace GameCore
{
bool IsSaveOrLoadInProgress();
} // namespace GameCore

// The saving layer's start-up and shut-down.
namespace GameCoreSerializer
{
void Startup();
void Shutdown();
} // namespace GameCoreSerializer

namespace Colors
{
void Load();
void Release();
} // namespace Colors

class GameCoreConfiguration;

namespace PlayerColors
{
void Load();
void Release();
// Stand-in: chooses nothing (records its call); the colour tables replace it.
void ChoosePlayerColor(GameCoreConfiguration& configuration, int slot);
} // namespace PlayerColors
