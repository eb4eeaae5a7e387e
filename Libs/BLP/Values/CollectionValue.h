#pragma once
// A value holding values of one kind (m_eValueType; 11 until set). It owns its elements.
#include "BLP/Records/BLPVector.h"
#include "BLP/Values/Value.h"

namespace BLP
{
using ValuePtrVector = BLPVector<BLPPtr<Value>>;

class CollectionValue : public Value
{
public:
    CollectionValue() : Value(ValueType::COLLECTION) {}
    explicit CollectionValue(ValueType elementKind) : Value(ValueType::COLLECTION), m_eValueType(elementKind) {}
    ~CollectionValue() override;
    BLP_VALUE_CLASS_OPERATIONS
    // Each element's strings, in index order (not the collection's own name).
    void RemapStrings(const StringRemapDelegate& remap) override;

    // Takes a value of the collection's kind and owns it; false (the caller keeps it) for a
    // value of another kind or when the vector cannot grow.
    bool AddValue(Value* value);

    ValueType m_eValueType = ValueType::NONE;
    uint32_t m_Padding28 = 0;
    ValuePtrVector m_Values;
};

static_assert(sizeof(CollectionValue) == 56, "collection value size");
BLP_ASSERT_OFFSET(CollectionValue, m_eValueType, 24)
BLP_ASSERT_OFFSET(CollectionValue, m_Padding28, 28)
BLP_ASSERT_OFFSET(CollectionValue, m_Values, 32)
static_assert(sizeof(ValuePtrVector) == 24 && offsetof(ValuePtrVector, m_nCurrSize) == 16, "value vector layout");

// Destroys the values of a set or a collection, with the collections inside them: values in
// package memory are only destroyed, heap values are deleted, null elements are skipped, and
// every value and element block is let go once however often a damaged package shares it.
// Element blocks are released by the storage rule (never package memory); `values` is empty.
void DestroyValues(ValuePtrVector& values);
} // namespace BLP
