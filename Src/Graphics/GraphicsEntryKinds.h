#pragma once
// Stand-in for the registration of the graphics asset entry kinds, replaced by the asset
// objects: registering records the call in Platform::StandInTrace, then registers the
// animation and state graph types (DDT::RegisterGraphTypes), which the replacement keeps.
namespace GraphicsEntryKinds
{
void RegisterAll();
}
