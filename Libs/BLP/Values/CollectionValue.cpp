#include "BLP/Values/CollectionValue.h"

#include <vector>

#include "Serialization/Package/PackageManager.h"

namespace BLP
{
namespace
{
template <class T> bool Contains(const std::vector<T>& list, T item)
{
    for (T known : list)
        if (known == item)
            return true;
    return false;
}

void Empty(ValuePtrVector& values)
{
    values.m_kBlock.pBlock = nullptr;
    values.m_kBlock.nElements = 0;
    values.m_nCurrSize = 0;
}

// Nesting that RemapStrings follows before it stops (a damaged package may nest a collection
// in itself).
constexpr uint32_t kMaxRemapDepth = 64;
thread_local uint32_t t_remapDepth = 0;
} // namespace

void DestroyValues(ValuePtrVector& values)
{
    if (values.Data() == nullptr)
    {
        Empty(values);
        return;
    }
    // Everything reachable first, each once: a loaded package may share a value or a whole
    // element block between owners, and may even nest a collection in itself.
    std::vector<Value*> owned;
    std::vector<BLPPtr<Value>*> blocks;
    std::vector<ValuePtrVector*> vectors{&values};
    for (size_t v = 0; v < vectors.size(); ++v)
    {
        ValuePtrVector& vector = *vectors[v];
        if (vector.Data() == nullptr || Contains(blocks, vector.Data()))
            continue;
        blocks.push_back(vector.Data());
        for (uint32_t i = 0; i < vector.Size(); ++i)
        {
            Value* value = vector[i].Get();
            if (value == nullptr || Contains(owned, value))
                continue;
            owned.push_back(value);
            if (auto* collection = dynamic_cast<CollectionValue*>(value))
                vectors.push_back(&collection->m_Values);
        }
    }
    // Then the vectors let go of their blocks, and the values are destroyed with nothing left
    // in their collections.
    for (ValuePtrVector* vector : vectors)
        Empty(*vector);
    for (BLPPtr<Value>* block : blocks)
        Serialization::StaticPackageVectorPolicy::Free(block);
    for (Value* value : owned)
    {
        if (Serialization::IsPackageMemory(value))
            value->~Value();
        else
            delete value;
    }
}

CollectionValue::~CollectionValue()
{
    DestroyValues(m_Values);
}

// Only the elements: the collection's own name is not among the strings it remaps.
void CollectionValue::RemapStrings(const StringRemapDelegate& remap)
{
    if (t_remapDepth >= kMaxRemapDepth)
        return;
    ++t_remapDepth;
    for (uint32_t i = 0; i < m_Values.Size(); ++i)
    {
        if (Value* value = m_Values[i].Get())
            value->RemapStrings(StringRemapDelegate(remap));
    }
    --t_remapDepth;
}

bool CollectionValue::AddValue(Value* value)
{
    if (value == nullptr || value->m_eType != m_eValueType)
        return false;
    return m_Values.PushBack(BLPPtr<Value>(value));
}
} // namespace BLP
