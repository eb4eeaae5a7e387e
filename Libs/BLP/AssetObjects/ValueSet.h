#pragma once
// The parameters of an art-definition element, looked up by name: a linear scan comparing
// names byte for byte, the first match wins, and a value of another type gives the default
// (and is told to the thread's mistyped-read visitor, when one is set).
#include "BLP/AssetObjects/Values.h"

namespace AssetObjects
{
class ValueSet;

// Told of a typed read that found the name holding a value of another type, and of a read in
// a range that found a value outside it (read as the nearer bound).
struct MistypedReadVisitor
{
    void (*visit)(void* user, const ValueSet& set, const Value& stored, ValueType expected) = nullptr;
    void* user = nullptr;
    void (*clamped)(void* user, const ValueSet& set, const Value& stored, int32_t low, int32_t high) = nullptr;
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
// What a read in [low, high] calls when `stored` lies outside.
void ReportClampedRead(const ValueSet& set, const Value& stored, int32_t low, int32_t high);

// One value as the set's field index holds it: what readers take from a value, beside the
// others of its set, so a read of an element's fields touches one small block instead of each
// value record and its name text.
struct IndexedValue
{
    const char* name;   // the interned name (InternName); null when the pool was full
    const Value* value; // never null
    union
    {
        const void* target; // ARTDEF_REF: the bound element; BLP_ENTRY: the entry; STRING: the text
        float f;
        int32_t i;
        bool b;
    };
    // ARTDEF_REF: the hash of the bound element's name, or of the named one while unbound (0 for
    // no name); BLP_ENTRY: the entry name's hash.
    uint32_t targetHash;
    ValueType type;
};
static_assert(sizeof(IndexedValue) == 32, "an indexed value is four words");
// What the index holds for `value` (its name left null).
IndexedValue MakeIndexedValue(const Value& value);

class ValueSet
{
public:
    ValueSet() = default;
    ValueSet(const ValueSet&) = delete;
    ValueSet& operator=(const ValueSet&) = delete;

    Value* FindValue(const char* name) const;
    float GetFloat(const char* name, float fallback) const;
    int32_t GetInt(const char* name, int32_t fallback) const;
    // GetInt within [low, high]: a count the art may give far beyond what its reader takes is
    // read as the nearer bound, and told to the thread's visitor. The fallback is not clamped.
    int32_t GetIntInRange(const char* name, int32_t fallback, int32_t low, int32_t high) const;
    bool GetBool(const char* name, bool fallback) const;
    ZhqVector3& GetRGB(ZhqVector3& out, const char* name, const ZhqVector3& fallback) const;
    ZhqVector2& GetCoord2D(ZhqVector2& out, const char* name, const ZhqVector2& fallback) const;
    ZhqVector3& GetCoord3D(ZhqVector3& out, const char* name, const ZhqVector3& fallback) const;
    const char* GetString(const char* name, const char* fallback) const;
    const void* GetBLPEntry(const char* name) const;
    ArtDefElement* GetArtDefReference(const char* name) const;
    CollectionValue* GetCollection(const char* name) const;

    uint32_t Count() const { return m_Values.Count(); }

    // The field index: every value in order (null items left out) as IndexedValue. Built by
    // BuildIndex (the resolves of an art set build it for each element they bind); null when
    // none was built or a value was added, removed or replaced since. A value changed in place
    // afterwards (its payload or name) needs BuildIndex again.
    const IndexedValue* Indexed(uint32_t& count) const
    {
        if (m_pIndex == nullptr || m_nIndexedChanges != m_Values.Changes())
            return nullptr;
        count = m_nIndexed;
        return m_pIndex;
    }
    // False without memory (the set then has no index).
    bool BuildIndex();

    // A copy of `value` in this set's own arena, named `name`; null without memory.
    Value* AddCopy(const char* name, const Value& value);
    // Destroys the value (its memory stays) and moves the last value into its place.
    void Remove(Value* value);
    void Clear();
    // Destroys the target's values and blocks, then hands this set's arena and chunks over.
    void TakeValues(ValueSet& target);
    // Merges this (incoming) set into `target`: see Merge.cpp.
    void MergeAppend(ValueSet& target) const;
    // Values of `type`, and the members of that type of collections whose member type is
    // `type` (a member of another type, as hostile art may hold, is not handed out as one).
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
                        if (member != nullptr && member->m_eType == type)
                            function(*member);
                    });
            }
        });
    }

    Container<Value> m_Values;

private:
    IndexedValue* m_pIndex = nullptr; // in the values' own arena
    uint32_t m_nIndexed = 0;
    uint32_t m_nIndexCapacity = 0;
    uint32_t m_nIndexedChanges = 0;
};

const Reflection::TypeInfo* GetValueSetTypeInfo();
} // namespace AssetObjects
