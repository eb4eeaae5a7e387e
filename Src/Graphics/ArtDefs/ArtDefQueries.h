#pragma once
// Look-ups in a merged art-definition set that its own interface asks a template name for.
namespace AssetObjects
{
class ArtDefCollection;
class ArtDefSet;
} // namespace AssetObjects

// The first merged root collection of that name, of whichever template; null when none.
const AssetObjects::ArtDefCollection* FindRootCollection(const AssetObjects::ArtDefSet& set, const char* name);

namespace AssetObjects
{
class ArtDefElement;
class ValueSet;
} // namespace AssetObjects

// The collection's first element; null for none.
const AssetObjects::ArtDefElement* FirstElement(const AssetObjects::ArtDefCollection* collection);
// The name of the element an ARTDEF_REF value names: the bound element's, else the name the
// value wrote (its target may lie in art this set did not load); null when absent or empty.
const char* FindReferencedName(const AssetObjects::ValueSet& fields, const char* valueName);
