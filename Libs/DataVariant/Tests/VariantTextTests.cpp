// Text form of variants for logs, and the type names.
#include <gtest/gtest.h>

#include <string>

#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "DataVariant/Data_VariantTypeInfo.h"
#include "Platform/TextHash.h"
#include "Types/String/BasicT.h"

using namespace Data;

namespace
{
std::string Text(const TypedVariant& value)
{
    return value.ToString().c_str();
}

// Fills the fields directly, without a manager, so the result has nothing to release. The payload
// is written as 64 bits whatever the type, and the last argument carries flags such as VF_Wide.
TypedVariant Scalar(uint16_t type, uint64_t payload, uint32_t word = 0)
{
    TypedVariant value;
    value.m_eType = type;
    value.m_Value.m_Payload.m_ui64Value = payload;
    value.m_Value.m_uiCountAndFlags = word;
    return value;
}
} // namespace

TEST(VariantText, TypeNames)
{
    // The display name differs from the table's own name: the same type is "Char" here and
    // "dvt_char8" in the type table.
    EXPECT_STREQ("Int", Variant::GetTypeName(dvt_Int32));
    EXPECT_STREQ("Char", Variant::GetTypeName(dvt_char8));
    EXPECT_STREQ("UInt64", Variant::GetTypeName(dvt_UInt64));
    // A type without a display name and a number outside the known types give the same fallback.
    EXPECT_STREQ("UndefinedType", Variant::GetTypeName(dvt_TypedVariantVectorMap));
    EXPECT_STREQ("UndefinedType", Variant::GetTypeName(23));
    EXPECT_STREQ("dvt_char8", s_VariantTypeInfos[dvt_char8].m_pszName);

    // Hash and length are stored beside each name, so an edited name needs both updated. Comparing
    // addresses also proves that no two entries share a name, since the lookup would then return
    // the wrong one for one of them.
    for (const VariantTypeInfo& info : s_VariantTypeInfos)
    {
        EXPECT_EQ(Platform::HashString(info.m_pszName), info.m_uiNameHash) << info.m_pszName;
        EXPECT_EQ(std::string(info.m_pszName).size(), info.m_uiNameLength);
        EXPECT_EQ(&info, &FindVariantTypeInfo(info.m_pszName, info.m_uiNameLength));
    }
    EXPECT_EQ(9u, s_VariantTypeInfos[dvt_Int32].m_uiNameLength);
    // A name must match in full: "dvt_Int" is only the start of "dvt_Int32" and falls back to
    // entry 0, as does the unknown number 99.
    EXPECT_EQ(&s_VariantTypeInfos[0], &FindVariantTypeInfo("dvt_Int", 7));
    EXPECT_EQ(&s_VariantTypeInfos[0], &FindVariantTypeInfo(99));
}

TEST(VariantText, Values)
{
    TypedVariantManager* manager = TypedVariantManager::GetDefault();
    TypedVariant rome, empty, uints, unterminated, narrowInts;
    manager->MakeString(rome, "Rome");
    manager->MakeString(empty, "");
    const uint32_t values[] = {1, 2, 3};
    manager->MakeUInt32Array(uints, values, 3);
    const char letters[] = {'a', 'b', 'c'};
    // The three letters have no terminating zero, so the text must end by the count.
    manager->MakeData(unterminated, dvt_char8, letters, 1, 3, VF_Owned);
    const uint8_t small[] = {5, 6};
    // The elements are one byte wide although the type is Int32. Printing "Int{56}" shows that the
    // stored width, not the type's usual one, sets the step.
    manager->MakeData(narrowInts, dvt_Int32, small, 1, 2, VF_Owned);

    // Single values print in round brackets and arrays in braces, with the elements run together:
    // 1, 2, 3 gives "UInt{123}". An Int takes the low 32 bits as signed, so 0xFFFFFFFF is -1.
    const struct
    {
        const TypedVariant* m_pValue;
        const char* m_pszExpected;
    } cases[] = {
        {new TypedVariant(Scalar(dvt_Int32, 5)), "Int(5)"},
        {new TypedVariant(Scalar(dvt_Int32, 0xFFFFFFFF)), "Int(-1)"},
        {new TypedVariant(Scalar(dvt_Bool, 1)), "Bool(true)"},
        {new TypedVariant(Scalar(dvt_None, 0)), "None(No Value)"},
        {new TypedVariant(Scalar(dvt_char8, 'Q')), "Char(Q)"},
        {new TypedVariant(Scalar(dvt_char8, 0)), "Char()"},
        {new TypedVariant(Scalar(dvt_Int64, 1, VF_Wide)), "Int64(Unparsed VarType)"},
        {&rome, "Char{Rome}"},
        {&empty, "Char{}"},
        {&uints, "UInt{123}"},
        {&unterminated, "Char{abc}"},
        {&narrowInts, "Int{56}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.m_pszExpected, Text(*c.m_pValue));
    // Only the first seven rows come from new; the others point to locals. A new row made with new
    // belongs before them, and this bound must grow with it.
    for (size_t i = 0; i < 7; ++i)
        delete cases[i].m_pValue;
    for (TypedVariant* value : {&rome, &empty, &uints, &unterminated, &narrowInts})
        manager->ReleaseValue(*value);
}

TEST(VariantText, Containers)
{
    TypedVariantManager manager;
    TypedVariantMap map(&manager);
    map.SetInt(7, 1);
    EXPECT_EQ(std::string("Unknown Variant Key(7)=Int(1)"), map.ToString().c_str());

    TypedVariantMap named(&manager);
    named.SetInt(manager.RegisterKey("GAME_SPEED"), 3);
    TypedVariant holder;
    holder.m_eType = dvt_TypedVariantMap;
    // The conversion comes before the pointer is stored, because a base class can lie at a
    // different address from the whole object.
    holder.m_Value.m_Payload.m_pData = static_cast<VariantContainer*>(&named);
    holder.m_Value.m_uiCountAndFlags = VF_TypedMapObject; // borrowed
    EXPECT_EQ("TypedVariantMap(GAME_SPEED=Int(3))", Text(holder));

    TypedVariantVector vector(&manager);
    vector.AppendInt(1);
    vector.AppendString("x");
    EXPECT_EQ(std::string("Int(1), Char{x}"), vector.ToString().c_str());

    char buffer[64];
    // The result is the space left, not the length written: the text has 29 characters, which
    // leaves 35 of 64, the terminating zero included in those 35.
    EXPECT_EQ(64 - 29, map.FormatInto(buffer, sizeof(buffer)));
    EXPECT_STREQ("Unknown Variant Key(7)=Int(1)", buffer);
}
