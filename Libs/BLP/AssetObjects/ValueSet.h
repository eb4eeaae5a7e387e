#pragma once
// The parameters of an art-definition element, looked up by name: a linear scan comparing
// names byte for byte, the first match wins, and a value of another type gives the default
// (and is told to the thread's mistyped-read visitor, when one is set).
#include "BLP/AssetObjects/Values.h"

namespace AssetObjects
{
class ValueSet;

// Told of a typed read that found the name holding a value of another type.
struct MistypedReadVisitor
{
    void (*visit)(void* user, const ValueSet& set, const Value& stored, ValueType expected) = nullptr;
    void* user = nullptr;
};

// Sets this thread's mistyped-read visitor for the object's life; the one before comes back.
class ScopedMistypedReads
{
public:
    explicit ScopedMistypedReads(const MistypedReadVisitor& visitor);
    ~ScopedMistypedReads();
    ScopedMistypedReads(const ScopedMistypedReads&) = delete;
    ScopedMistypedReads& operator=(const ScopedMistypedReads&) = delete;

private:
    const MistypedReadVisitor* m_pPrevious;
};

// What a typed read of `set` calls when `stored` is not of the `expected` type.
void ReportMistypedRead(const ValueSet& set, const Value& stored, ValueType expected);

class ValueSet
{
public:
    ValueSet() = default;
    ValueSet(const ValueSet&) = delete;
    ValueSet& operator=(const ValueSet&) = delete;

    Value* FindValue(const char* name) const;
    float GetFloat(const char* name, float fallback) const;
    int32_t GetInt(const char* name, int32_t fallback) const;
    bool GetBool(const char* name, bool fallback) const;
    ZhqVector3& GetRGB(ZhqVector3& out, const char* name, const ZhqVector3& fallback) const;
    ZhqVector2& GetCoord2D(ZhqVector2& out, const char* name, const ZhqVector2& fallback) const;
    ZhqVector3& GetCoord3D(ZhqVector3& out, const char* name, const ZhqVector3& fallback) const;
    const char* GetString(const char* name, const char* fallback) const;
    const void* GetBLPEntry(const char* name) const;
    ArtDefElement* GetArtDefReference(const char* name) const;
    CollectionValue* GetCollection(const char* name) const;

    uint32_t Count() const { return m_Values.Count(); }

    // A copy of `value` in this set's own arena, named `name`; null without memory.
    Value* AddCopy(const char* name, const Value& value);
    // Destroys the value (its memory stays) and moves the last value into its place.
    void Remove(Value* value);
    void Clear();
    // Destroys the target's values and blocks, then hands this set's arena and chunks over.
    void TakeValues(ValueSet& target);
    // Merges this (incoming) set into `target`: see Merge.cpp.
    void MergeAppend(ValueSet& target) const;
    // Values of `type`, and the members of collections whose member type is `type`.
    template <class F> void ForEachOfType(ValueType type, F function) const
    {
        m_Values.ForEach([&](Value* value) {
            if (value == nullptr)
                return;
            if (value->m_eType == type)
                function(*value);
            else if (value->m_eType == ValueType::COLLECTION)
            {
                auto* collection = static_cast<CollectionValue*>(value);
                if (collection->m_eValueType == type)
                    collection->m_Values.ForEach([&](Value* member) {
                        if (member != nullptr)
                            function(*member);
                    });
            }
        });
    }

    Container<Value> m_Values;
};

const Reflection::TypeInfo* GetValueSetTypeInfo();
} // namespace AssetObjects
