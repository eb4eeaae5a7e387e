#pragma once
// Stand-in for the audio cross-reference consumer's registration with the art-definition
// manager; replaced by the audio cross-reference tables.
#include <cstdint>

namespace GameAudio
{
// Registers "Audio" through the art-definition manager's registration (manager, name).
using ConsumerRegistration = uint32_t (*)(void* manager, const char* name);
void RegisterArtDefConsumers(ConsumerRegistration registration, void* manager);
} // namespace GameAudio
