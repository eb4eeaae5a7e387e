#pragma once
// Making the package entries behind a list of counted references resident before their
// owner reads them. The loader installs whole packages, so an entry is resident once its
// package is: the references are grouped by package (one look-up of each package's entry
// table per group) and each must find its entry there.
#include <cstdint>

namespace BLP
{
struct PackageEntryRef;
}
namespace Platform
{
class Allocator;
}

namespace ModelFramework
{
// True when every non-null reference finds its entry in its installed package; the scratch
// that sorts the references by package comes from the allocator (false when it cannot).
bool ResolveEntries(Platform::Allocator& allocator, const BLP::PackageEntryRef* const* references, uint32_t count);
} // namespace ModelFramework
