#pragma once
// Stand-in for the registration of the graphics asset entry kinds, replaced by the asset
// objects: registering records the call in Platform::StandInTrace.
namespace GraphicsEntryKinds
{
void RegisterAll();
}
