#pragma once
// Look-ups in a merged art-definition set that its own interface asks a template name for.
namespace AssetObjects
{
class ArtDefCollection;
class ArtDefSet;
}

// The first merged root collection of that name, of whichever template; null when none.
const AssetObjects::ArtDefCollection* FindRootCollection(const AssetObjects::ArtDefSet& set, const char* name);
