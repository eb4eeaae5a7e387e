#pragma once
// Registers every graphics package-entry type with the type registry: called once while the
// game view is set up, before the first graphics package loads. Later calls change nothing.
void RegisterGraphicsPackageTypes();
