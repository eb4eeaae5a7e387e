#pragma once
// The unit visuals hand their callback table to the seam they see; this turns each table into
// a handler set of the registry, so the registry's requests about members reach the visuals.
// Every slot the visuals fill is forwarded (an empty one stays absent and the registry's
// defaults answer). Main thread only, as the registry.
struct UnitVisualCallbacks;

namespace AppSimulation
{
// Registers a handler set forwarding to the table; a second attach of the same table changes
// nothing. Null is ignored.
void AttachUnitVisuals(const UnitVisualCallbacks* table);
// Unregisters the table's handler set, if any.
void DetachUnitVisuals(const UnitVisualCallbacks* table);
} // namespace AppSimulation
