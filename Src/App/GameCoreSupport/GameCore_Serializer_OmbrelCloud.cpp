/*
 * Answers each cloud save operation with a fixed result, and lets a test delay the end of a
 * listing through two shared flags: hold asks for the delay, held records that a listing is
 * waiting.
 */
#include "App/GameCoreSupport/GameCore_Serializer_OmbrelCloud.h"

#include "App/GameCoreSupport/GameCore_SaveListQueries.h"
#include "App/GameCoreSupport/GameCore_SaveStream.h"

#include <atomic>

namespace GameCoreSerializer
{
namespace
{
struct CloudState
{
    std::atomic<bool> hold{false};
    std::atomic<bool> held{false};
};

CloudState& Cloud()
{
    static CloudState state;
    return state;
}
} // namespace

int SaveToCloud()
{
    return kResultCannotOpen;
}

int OpenFromCloud()
{
    return kResultCannotOpen;
}

int DeleteFromCloud()
{
    return kResultUnsupportedDelete;
}

uint64_t GetCloudModificationTime()
{
    return 0;
}

bool StartCloudListing()
{
    if (!Cloud().hold.load())
        return true;
    // Returning false leaves the query open until ReleaseCloudListingForTests finishes it.
    Cloud().held.store(true);
    return false;
}

void HoldCloudListingsForTests(bool hold)
{
    Cloud().hold.store(hold);
}

void ReleaseCloudListingForTests()
{
    // The exchange clears the flag, so a second release does not finish the query twice.
    if (Cloud().held.exchange(false))
        FinishQuery();
}
} // namespace GameCoreSerializer
