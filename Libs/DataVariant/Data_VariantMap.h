#pragma once
// The untyped map (code 8): an integer table and a table of untyped variants, both keyed by
// 32-bit keys; and the untyped vector (code 9), which nothing fills.
#include <map>

#include "DataVariant/Data_VariantContainer.h"

namespace Data
{
class VariantMap : public VariantContainer
{
public:
    // Uses the fallback manager until told otherwise.
    VariantMap();
    ~VariantMap() override;

    VariantContainerKind GetKind() const override { return vck_VariantMap; }

    int32_t* FindInt(uint32_t key);
    void SetInt(uint32_t key, int32_t value) { m_Ints[key] = value; }
    const std::map<uint32_t, int32_t>& GetInts() const { return m_Ints; }
    const std::map<uint32_t, Variant>& GetValues() const { return m_Values; }
    // Moves the cell in, releasing an earlier value under the key.
    Variant* SetValue(uint32_t key, Variant& value);
    void Clear();

    bool Write(Serialization::OutputStream& stream) const;
    bool Read(Serialization::InputStream& stream, uint32_t depth = 0);

private:
    std::map<uint32_t, int32_t> m_Ints;
    std::map<uint32_t, Variant> m_Values;
};

class VariantVector : public VariantContainer
{
public:
    VariantVector();
    ~VariantVector() override;

    VariantContainerKind GetKind() const override { return vck_VariantVector; }

private:
    void* m_pStorage = nullptr;
};
} // namespace Data
