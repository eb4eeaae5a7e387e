#include "App/Benchmark/UIContextLock.h"

#include "Platform/SpinLock.h"

namespace App::DebugUI
{
namespace
{
// Guards context creation against the benchmark screen's.
constinit Platform::SpinLock s_contextLock;
} // namespace

Platform::SpinLock& ContextCreationLock()
{
    return s_contextLock;
}
} // namespace App::DebugUI
