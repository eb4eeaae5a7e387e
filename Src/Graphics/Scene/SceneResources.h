#pragma once
// Stand-in for the game view's sky box, replaced by scene rendering support: it records its
// calls in Platform::StandInTrace.

namespace SkyBox
{
void Load();
void Unload();
} // namespace SkyBox
