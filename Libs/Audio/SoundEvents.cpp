/*
 * Passes the name "Audio" to the given registration function, and does nothing when that function
 * is null.
 */
#include "Audio/SoundEvents.h"

namespace GameAudio
{
void RegisterArtDefConsumers(ConsumerRegistration registration, void* manager)
{
    if (registration)
        registration(manager, "Audio");
}
} // namespace GameAudio
