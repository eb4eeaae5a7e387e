// Looking values up in a set, collections refusing other kinds, string remapping order, and
// what destroying a set does with heap values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ValueTestSupport.h"

namespace ValueLookupTests
{
using namespace ValueTest;

template <class V> V* MakeValue(StringPool& strings, const char* name)
{
    V* value = new V();
    value->m_pParamName = name ? strings.Make(name) : nullptr;
    return value;
}

// A set for the edge cases: two "Intensity" floats, an INT, a COORD3D, a STRING without text,
// an unnamed float, a null element (what a refused class leaves) and a collection.
struct EdgeSet
{
    StringPool strings;
    BLP::ValueSet set;
    EdgeSet()
    {
        auto* first = MakeValue<BLP::FloatValue>(strings, "Intensity");
        first->m_fValue = 1.0f;
        auto* second = MakeValue<BLP::FloatValue>(strings, "Intensity");
        second->m_fValue = 2.0f;
        auto* count = MakeValue<BLP::IntValue>(strings, "Count");
        count->m_nValue = 5;
        auto* position = MakeValue<BLP::Coord3DValue>(strings, "Position");
        position->m_Value = ZhqVector3{1.0f, 2.0f, 3.0f};
        auto* empty = MakeValue<BLP::StringValue>(strings, "Empty");
        auto* unnamed = MakeValue<BLP::FloatValue>(strings, nullptr);
        unnamed->m_fValue = 9.0f;
        set.AddValue(first);
        set.AddValue(second);
        set.AddValue(count);
        set.m_Values.PushBack(BLP::BLPPtr<BLP::Value>()); // null element
        set.AddValue(position);
        set.AddValue(empty);
        set.AddValue(unnamed);
    }
};

TEST(ValueSetLookups, EdgeCases)
{
    EdgeSet edge;
    const BLP::ValueSet& set = edge.set;
    const ZhqVector3 fallback{-1.0f, -1.0f, -1.0f};
    struct Case
    {
        const char* what;
        const char* name;
        float expectedFloat;
        bool found;
    };
    const Case cases[] = {
        {"first of two wins", "Intensity", 1.0f, true},
        {"case-sensitive", "intensity", -1.0f, false},
        {"null name finds nothing (not the unnamed value)", nullptr, -1.0f, false},
        {"an INT is not read as float", "Count", -1.0f, true},
        {"absent", "Missing", -1.0f, false},
        {"empty name", "", -1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(set.FindValue(c.name) != nullptr, c.found);
        EXPECT_EQ(set.GetFloat(c.name, -1.0f), c.expectedFloat);
    }
    EXPECT_EQ(static_cast<const BLP::FloatValue*>(set.FindValue("Intensity"))->m_fValue, 1.0f);
    // Same layout at 24, other kind: the default.
    const ZhqVector3 rgb = set.GetRGB("Position", fallback);
    EXPECT_EQ(rgb.x, -1.0f);
    EXPECT_EQ(rgb.z, -1.0f);
    EXPECT_STREQ(set.GetString("Empty", "fallback"), "fallback");
    EXPECT_FALSE(set.GetBool("Count", false));
    EXPECT_TRUE(set.GetBool("Count", true));

    BLP::ValueSet empty;
    EXPECT_EQ(empty.FindValue("Intensity"), nullptr);
    EXPECT_EQ(empty.GetFloat("Intensity", 3.0f), 3.0f);
    EXPECT_TRUE(empty.GetBool("Visible", true));
    EXPECT_STREQ(empty.GetString("Label", "x"), "x");
    EXPECT_EQ(empty.GetRGB("Colour", fallback).y, -1.0f);
}

TEST(CollectionValues, TakeOnlyTheirKind)
{
    struct Case
    {
        const char* what;
        BLP::ValueType collectionKind;
        bool floatTaken;
        bool intTaken;
    };
    const Case cases[] = {
        {"float collection", BLP::ValueType::FLOAT, true, false},
        {"int collection", BLP::ValueType::INT, false, true},
        {"no kind (11) takes nothing", BLP::ValueType::NONE, false, false},
        {"a kind no value has", BLP::ValueType::OBJECT, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BLP::CollectionValue collection(c.collectionKind);
        auto* f = new BLP::FloatValue();
        auto* i = new BLP::IntValue();
        EXPECT_EQ(collection.AddValue(f), c.floatTaken);
        EXPECT_EQ(collection.AddValue(i), c.intTaken);
        EXPECT_FALSE(collection.AddValue(nullptr));
        EXPECT_EQ(collection.m_Values.Size(), uint32_t(c.floatTaken) + uint32_t(c.intTaken));
        // What the collection refused stays the caller's.
        if (!c.floatTaken)
            delete f;
        if (!c.intTaken)
            delete i;
    }
}

// Records each string the delegate sees and hands back a replacement from its own pool.
struct Recorder
{
    std::vector<std::string> seen;
    BLP::PackageString replacement{"renamed"};

    static BLP::PackageStringPtr Remap(void* self, BLP::PackageStringPtr old)
    {
        auto* recorder = static_cast<Recorder*>(self);
        recorder->seen.push_back(old ? old->c_str() : "(null)");
        return BLP::PackageStringPtr(&recorder->replacement);
    }
};

TEST(ValueRemapStrings, VisitsTheFieldsInTableOrder)
{
    StringPool strings;
    Record record;
    BuildSample(record, strings);
    // A collection's elements are visited through their own RemapStrings; name one of them.
    auto* tint =
        const_cast<BLP::CollectionValue*>(static_cast<const BLP::CollectionValue*>(record.m_Set.FindValue("Tint")));
    tint->m_Values[0]->m_pParamName = strings.Make("First");

    Recorder recorder;
    const BLP::StringRemapDelegate remap(&recorder, &Recorder::Remap);
    for (uint32_t i = 0; i < record.m_Set.m_Values.Size(); ++i)
        record.m_Set.m_Values[i]->RemapStrings(remap);
    const std::vector<std::string> expected = {
        "Intensity", "Count",    "Visible",  "Colour", "Label",     "hello", // name, text
        "Offset",    "Position", "Asset",    "Units",  "UnitClass", "Scout",
        "core",                              // name, library, class, entry, package
        "Terrain",   "Grass",    "Terrains", // name, element, root collection
        "First",     "(null)",               // the collection's elements only
    };
    EXPECT_EQ(recorder.seen, expected);
    // Every name now is the replacement: the first value answers to it.
    EXPECT_EQ(record.m_Set.GetFloat("renamed", 0.0f), 2.5f);
    EXPECT_EQ(record.m_Set.FindValue("Intensity"), nullptr);
}

TEST(ValueSetOwnership, HeapSetDeletesItsValuesAndBlock)
{
    // Built on the heap: the set and the collection delete every value and free their blocks
    // (LeakSanitizer checks nothing is left); a null element is skipped.
    StringPool strings;
    {
        Record record;
        BuildSample(record, strings);
        record.m_Set.m_Values.PushBack(BLP::BLPPtr<BLP::Value>());
        EXPECT_FALSE(Serialization::IsPackageMemory(record.m_Set.m_Values.Data()));
    }
    // Destroying again what a destroyed vector left is harmless: it is empty.
    BLP::ValueSet set;
    set.AddValue(new BLP::FloatValue());
    BLP::DestroyValues(set.m_Values);
    EXPECT_EQ(set.m_Values.Size(), 0u);
    EXPECT_EQ(set.m_Values.Data(), nullptr);
}
} // namespace ValueLookupTests
