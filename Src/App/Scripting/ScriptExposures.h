#pragma once
// The one start-up registration list of native functions and type callbacks for scripts.
// Explicit calls, made before the VM starts: no static initialisers, and nothing the linker
// could drop from a static archive.
namespace App
{
// Registers every entry once per process (later calls do nothing).
void RegisterScriptExposures();
} // namespace App
