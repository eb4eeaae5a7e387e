/*
 * Converts asset values into the package classes the runtime sets hold and checks what arrives
 * there. Each test builds asset values on the heap, hands them to a package value set through
 * AddToPackageValueSet, and reads them back by index or by name. The converted values point at the
 * strings of the asset values instead of copying them, so the asset values have to outlive the
 * package set. Kinds without a package counterpart, and collection members of the wrong kind, are
 * left out silently, so the tests count results as well as reading them.
 */
#include "BLP/AssetObjects/Values.h"
#include "BLP/Values/ValueSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace
{
using AssetObjects::Value;

// The value sits on the heap behind a unique_ptr, so its address and that of its strings hold
// still while package values point at them.
template <class Kind> std::unique_ptr<Kind> Named(const char* name)
{
    auto value = std::make_unique<Kind>();
    value->m_ParamName.Assign(name);
    return value;
}

// Keeps an unset pointer apart from an empty text: the first gives null, which EXPECT_STREQ tells
// from "".
const char* Text(const BLP::PackageStringPtr& text)
{
    return text.Get() != nullptr ? text.Get()->c_str() : nullptr;
}

TEST(AssetPackageValues, EachKindBecomesItsPackageClassSharingTheAssetStrings)
{
    auto f = Named<AssetObjects::FloatValue>("Speed");
    f->m_fValue = 2.5f;
    auto i = Named<AssetObjects::IntValue>("Count");
    i->m_nValue = -7;
    auto b = Named<AssetObjects::BoolValue>("Lit");
    b->m_bValue = true;
    auto rgb = Named<AssetObjects::RGBValue>("Tint");
    rgb->m_r = 0.25f, rgb->m_g = 0.5f, rgb->m_b = 0.75f;
    auto s = Named<AssetObjects::StringValue>("Label");
    s->m_Value.Assign("North");
    auto object = Named<AssetObjects::ObjectValue>("Mesh");
    object->m_ObjectName.Assign("Tower");
    auto c2 = Named<AssetObjects::Coord2DValue>("At");
    c2->m_x = 1.0f, c2->m_y = 2.0f;
    auto c3 = Named<AssetObjects::Coord3DValue>("Offset");
    c3->m_x = 3.0f, c3->m_y = 4.0f, c3->m_z = 5.0f;
    auto entry = Named<AssetObjects::BLPEntryValue>("Model");
    entry->m_LibraryName.Assign("Lamps");
    entry->m_XLPClass.Assign("Lamp");
    entry->m_EntryName.Assign("Desk");
    entry->m_BLPPackage.Assign("lamps");
    entry->m_XLPPath.Assign("not carried");
    auto reference = Named<AssetObjects::ArtDefReferenceValue>("Ref");
    reference->m_ElementName.Assign("Scout");
    reference->m_RootCollectionName.Assign("Units");

    // In this order; the OBJECT value produces nothing and the others keep their order.
    const Value* values[] = {f.get(), i.get(),  b.get(),  object.get(), rgb.get(),
                             s.get(), c2.get(), c3.get(), entry.get(),  reference.get()};
    BLP::ValueSet set;
    for (const Value* value : values)
        value->AddToPackageValueSet(set);
    // Ten values go in and nine come out. Mesh sits fourth among the inputs, so the names after it
    // also show that a dropped value leaves no gap.
    ASSERT_EQ(set.m_Values.Size(), 9u);
    const char* names[] = {"Speed", "Count", "Lit", "Tint", "Label", "At", "Offset", "Model", "Ref"};
    for (uint32_t n = 0; n < 9; ++n)
        EXPECT_STREQ(set.m_Values[n].Get()->GetParamName(), names[n]) << n;

    EXPECT_FLOAT_EQ(set.GetFloat("Speed", 0.0f), 2.5f);
    EXPECT_EQ(static_cast<const BLP::IntValue*>(set.FindValue("Count"))->m_nValue, -7);
    EXPECT_TRUE(set.GetBool("Lit", false));
    const ZhqVector3 tint = set.GetRGB("Tint", {});
    EXPECT_FLOAT_EQ(tint.x, 0.25f);
    EXPECT_FLOAT_EQ(tint.z, 0.75f);
    EXPECT_STREQ(set.GetString("Label", "?"), "North");
    const auto* at = static_cast<const BLP::Coord2DValue*>(set.FindValue("At"));
    EXPECT_FLOAT_EQ(at->m_Value.y, 2.0f);
    const auto* offset = static_cast<const BLP::Coord3DValue*>(set.FindValue("Offset"));
    EXPECT_FLOAT_EQ(offset->m_Value.z, 5.0f);
    EXPECT_EQ(offset->m_Padding36, 0u);
    const auto* model = static_cast<const BLP::BLPEntryValue*>(set.FindValue("Model"));
    EXPECT_EQ(model->m_eType, BLP::ValueType::BLP_ENTRY);
    EXPECT_STREQ(Text(model->m_pLibraryName), "Lamps");
    EXPECT_STREQ(Text(model->m_pXLPClass), "Lamp");
    EXPECT_STREQ(Text(model->m_pEntryName), "Desk");
    EXPECT_STREQ(Text(model->m_pBLPPackage), "lamps");
    // Conversion only carries the names over; the resolved pointer starts out null.
    EXPECT_EQ(model->m_pValue.m_p.Get(), nullptr);
    const auto* ref = static_cast<const BLP::ArtDefReferenceValue*>(set.FindValue("Ref"));
    EXPECT_STREQ(Text(ref->m_pElementName), "Scout");
    EXPECT_STREQ(Text(ref->m_pRootCollectionName), "Units");

    // Shared, not copied: the package values show what the asset strings hold now.
    EXPECT_EQ(model->m_pEntryName.Get(), &entry->m_EntryName.m_String);
    s->m_Value.Assign("South");
    entry->m_EntryName.Assign("Floor");
    EXPECT_STREQ(set.GetString("Label", "?"), "South");
    EXPECT_STREQ(Text(model->m_pEntryName), "Floor");
}

// Each case puts the same three members, FLOAT a, INT b and FLOAT c, into a collection and varies
// only the declared member type. The asset collection accepts the mix; the filter works during
// conversion.
TEST(AssetPackageValues, CollectionsKeepOnlyMembersOfTheirKind)
{
    const struct
    {
        const char* name;
        int32_t memberType;
        BLP::ValueType packageType;
        std::vector<const char*> kept;
    } cases[] = {
        {"FLOAT collection drops its INT member", 0, BLP::ValueType::FLOAT, {"a", "c"}},
        {"INT collection keeps only the INT member", 1, BLP::ValueType::INT, {"b"}},
        {"member type past the kinds", 12, BLP::ValueType::NONE, {}},
        {"negative member type", -1, BLP::ValueType::NONE, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AssetObjects::CollectionValue collection;
        collection.m_ParamName.Assign("List");
        // The cast lets the table hold numbers that name no enumerator, as a damaged or newer
        // document might supply.
        collection.m_eValueType = AssetObjects::ValueType(c.memberType);
        auto a = Named<AssetObjects::FloatValue>("a");
        auto b = Named<AssetObjects::IntValue>("b");
        auto m = Named<AssetObjects::FloatValue>("c");
        for (const Value* member : {static_cast<const Value*>(a.get()), static_cast<const Value*>(b.get()),
                                    static_cast<const Value*>(m.get())})
            ASSERT_NE(AssetObjects::AppendCopy(collection.m_Values, *member), nullptr);

        BLP::ValueSet set;
        collection.AddToPackageValueSet(set);
        ASSERT_EQ(set.m_Values.Size(), 1u);
        const auto* converted = static_cast<const BLP::CollectionValue*>(set.m_Values[0].Get());
        EXPECT_EQ(converted->m_eType, BLP::ValueType::COLLECTION);
        EXPECT_STREQ(converted->GetParamName(), "List");
        EXPECT_EQ(converted->m_eValueType, c.packageType);
        ASSERT_EQ(converted->m_Values.Size(), c.kept.size());
        for (uint32_t n = 0; n < c.kept.size(); ++n)
            EXPECT_STREQ(converted->m_Values[n].Get()->GetParamName(), c.kept[n]);

        // Collections do not nest in package collections.
        BLP::CollectionValue outer(BLP::ValueType::COLLECTION);
        // Adding to a package collection is a separate path from adding to a value set: the same
        // value that has just produced an entry there produces none here.
        collection.AddToPackageCollection(outer);
        EXPECT_EQ(outer.m_Values.Size(), 0u);
    }
}
} // namespace
