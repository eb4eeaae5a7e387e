#pragma once
// One compile at a time per process: the parser, the shader cache and the worker contexts
// are process-wide while a compile runs.
namespace VYK
{

// True when the caller may compile; false while another compile runs.
bool TryBeginCompile();
void EndCompile();

} // namespace VYK
