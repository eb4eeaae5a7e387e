/*
 * Holds the process-wide log target in an atomic pointer, without owning it.
 */
#include "Database/DatabaseLogTarget.h"

#include <atomic>

namespace
{
std::atomic<DatabaseLogTarget*> g_target{nullptr};
}

void DatabaseLogTarget::Install(DatabaseLogTarget* target)
{
    g_target.store(target);
}

DatabaseLogTarget* DatabaseLogTarget::Get()
{
    return g_target.load();
}
