// The installed filler of each face, one atomic slot a face: read from the game-core, content
// and job threads while the main thread installs it.
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/ModdingServices.h"
#include "App/GameCoreSupport/Context/NetworkServices.h"
#include "App/GameCoreSupport/Context/ScriptingServices.h"

#include <atomic>

namespace App
{
namespace
{
// Each face type instantiates its own slot, so installing one filler leaves the others alone.
// Being constinit, a slot is already null before dynamic initialisers run, and an early Get()
// reads null rather than garbage.
template <class Face> constinit std::atomic<Face*> g_slot{nullptr};
} // namespace

// The release store pairs with the acquire load: a thread that gets the new pointer also sees what
// the installer wrote to the filler beforehand. The slot doesn't own the filler and deletes
// nothing on replacement.
#define APP_FACE_SLOT(Face)                                                                                            \
    Face* Face::Get()                                                                                                  \
    {                                                                                                                  \
        return g_slot<Face>.load(std::memory_order_acquire);                                                           \
    }                                                                                                                  \
    void Face::Install(Face* services)                                                                                 \
    {                                                                                                                  \
        g_slot<Face>.store(services, std::memory_order_release);                                                       \
    }

// A face declares Get and Install in its class and gets both bodies from its line here.
APP_FACE_SLOT(ApplicationServices)
APP_FACE_SLOT(ModdingServices)
APP_FACE_SLOT(NetworkServices)
APP_FACE_SLOT(ScriptingServices)

#undef APP_FACE_SLOT
} // namespace App
