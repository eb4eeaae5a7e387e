#pragma once
// The named, typed parameters of a package entry: values in the order they were added, each
// of any value class. A set owns its values. Lookups scan in order and compare names byte for
// byte; the first match wins; null elements (values a package could not load) are skipped.
#include "BLP/Values/CollectionValue.h"
#include "BLP/Values/ValueKinds.h"

namespace BLP
{
class ValueSet
{
public:
    ValueSet() = default;
    ~ValueSet();
    ValueSet(const ValueSet&) = delete;
    ValueSet& operator=(const ValueSet&) = delete;

    const Value* FindValue(const char* name) const;
    // The value's datum when the name holds a value of the getter's kind, else the default.
    // A value is read as a class only when both its kind and its class (GetTypeInfo) are that
    // class's: callers of FindValue that cast check both too.
    bool GetBool(const char* name, bool fallback) const;
    float GetFloat(const char* name, float fallback) const;
    ZhqVector3 GetRGB(const char* name, const ZhqVector3& fallback) const;
    // The default also for a STRING value without text.
    const char* GetString(const char* name, const char* fallback) const;

    // Takes the value and owns it; false (the caller keeps it) when the vector cannot grow.
    bool AddValue(Value* value);
    void RemapStrings(const StringRemapDelegate& remap);

    ValuePtrVector m_Values;
};

static_assert(sizeof(ValueSet) == 24 && alignof(ValueSet) == 8, "a value set is one vector");
static_assert(offsetof(ValueSet, m_Values) == 0, "value set layout");

// Builds the descriptors of the set and of every value class, registering their names, so a
// package can name any of them. Cheap after the first call.
void RegisterValueDescriptors();
} // namespace BLP
