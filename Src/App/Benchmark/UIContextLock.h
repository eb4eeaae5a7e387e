#pragma once
// Guards the creation of the debug context against the benchmark screen's: the benchmark's
// command-line start runs on the start-up job's thread while the debug context may be made.
namespace Platform
{
class SpinLock;
}

namespace App::DebugUI
{
Platform::SpinLock& ContextCreationLock();
} // namespace App::DebugUI
