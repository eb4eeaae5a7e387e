#pragma once
// Copying and destroying user-data collections. Objects and element blocks that lie in a
// loaded package are destroyed in place and never freed; everything else is heap memory the
// collection owns.
#include <span>

#include "BLP/ExtensibleCollection/UserDataCollection.h"

namespace BLP::ExtensibleCollection
{
// Makes `destination` (whose contents are not looked at) a deep copy of `source`: a block of
// exactly the source's count and one heap object per source object, built by the object's
// descriptor and filled by CopyTo. Null source elements are left out. The copy is always on
// the heap, also of a loaded collection. False when memory ran out (what was copied stays).
bool Copy(ZhqModel::UserDataCollection& destination, const ZhqModel::UserDataCollection& source);
// Destroys every object (freeing those on the heap) and sets the count to 0; the block stays.
void Clear(ZhqModel::UserDataCollection& collection);
// Clear, then gives the block back unless it lies in package memory; the collection is empty.
void Destroy(ZhqModel::UserDataCollection& collection);
// Destroy of every collection of one record: an object that several of them point at (as a
// damaged package may) is destroyed once.
void DestroyAll(std::span<ZhqModel::UserDataCollection* const> collections);
// Every object's big-data dependencies, in index order.
void CollectBigDataDependencies(const ZhqModel::UserDataCollection& collection, ZhqModel::BigDataDependencyList& list);
// Builds the descriptors of the interface, the collection and its wrappers.
void RegisterDescriptors();
} // namespace BLP::ExtensibleCollection
