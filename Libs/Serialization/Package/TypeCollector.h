#pragma once
// The set of types a package holds, closed over field types, turned into a type-info stripe.
#include <cstdint>

#include "Serialization/Linker/KeyedArray.h"

struct TypeInfoStripe;
namespace Reflection
{
struct TypeInfo;
}

namespace Serialization
{
class TypeCollector
{
public:
    // Adds the type, its bases and every type their fields (or, without fields, their
    // underlying type) reach. Null is ignored.
    void AddType(const Reflection::TypeInfo* type);
    // The stripe's own record types, PackageAllocation and char.
    void AddStripeTypes();
    // Empties the stripe, fills it from the collected set and empties the collector.
    void BuildStripe(TypeInfoStripe& stripe, bool includeStripeTypes);
    uint32_t Count() const { return m_set.Count(); }

private:
    struct Entry
    {
        const char* name;
        uint32_t key;
        uint32_t padding;
    };
    // True when newly inserted.
    bool Insert(KeyedArray<Entry, 64, NameKeyLess>& set, const Reflection::TypeInfo* type);

    KeyedArray<Entry, 64, NameKeyLess> m_set;
};
} // namespace Serialization
