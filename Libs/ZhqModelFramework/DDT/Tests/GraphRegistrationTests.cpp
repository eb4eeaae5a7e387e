// Graph type registration: records as the package format names and sizes them, attribute
// chains, defaults, and registration that happens once however many threads ask.
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Serialization/CustomSerializerRegistry.h"
#include "Serialization/Reflection/FieldAttributes.h"
#include "XMLSerialization/Serializer.h"
#include "ZhqModelFramework/DDT/DDT_Reflection.h"

namespace
{
using Serialization::GetTypeInfo;
namespace AG = DDT::AnimationGraph;
namespace SG = DDT::StateGraph;

// One expected record. The sizes and field counts are literals, so a change to a struct's layout
// shows up here as a failure.
struct RecordRow
{
    // A function and not a record pointer: the static table then asks for no record while it is
    // being initialised, and the call happens inside the test, after registration.
    const Reflection::TypeInfo* (*type)();
    const char* name;
    uint32_t size;
    // Own fields only. DataNode lists 2, although it also inherits the 7 of Node.
    uint32_t fieldCount;
    uint32_t traits;
    // True when the record's base must be the one of StateGraph::Node; otherwise the base must be
    // null.
    bool nodeBase;
};

template <class T> const Reflection::TypeInfo* RecordOf()
{
    return GetTypeInfo<T>();
}

// The sizes build on each other. A graph root is two arrays of four 48-byte selectors plus the
// mask padded to 8, 192 + 192 + 8 = 392. An AnimationGraphNode is the 48-byte node, that root and
// 8 more for its chance with padding, 448. A DataNode is the node, an 8-byte type pointer and the
// 48-byte payload, 104.
const RecordRow kRecords[] = {
    {&RecordOf<AG::Root>, "DDT::AnimationGraph::Root", 392, 3, 0, false},
    {&RecordOf<AG::Selector>, "DDT::AnimationGraph::Selector", 48, 8, 0, false},
    {&RecordOf<AG::Selector::Item>, "DDT::AnimationGraph::Selector::Item", 8, 2, 0, false},
    {&RecordOf<AG::Sequence>, "DDT::AnimationGraph::Sequence", 40, 7, 0, false},
    {&RecordOf<SG::Root>, "DDT::StateGraph::Root", 48, 8, 0, false},
    {&RecordOf<SG::Node>, "DDT::StateGraph::Node", 48, 7, 0, false},
    {&RecordOf<SG::DataNode>, "DDT::StateGraph::DataNode", 104, 2, 0, true},
    {&RecordOf<SG::SourceNode>, "DDT::StateGraph::SourceNode", 64, 2, 0, true},
    {&RecordOf<SG::DestinationNode>, "DDT::StateGraph::DestinationNode", 72, 6, 0, true},
    {&RecordOf<SG::AnimationGraphNode>, "DDT::StateGraph::AnimationGraphNode", 448, 2, 0, true},
    {&RecordOf<AG::Selector[4]>, "DDT::AnimationGraph::Selector[4]", 192, 0, Reflection::TRAIT_FIXED_ARRAY, false},
    {&RecordOf<uint8_t[48]>, "uint8[48]", 48, 0, Reflection::TRAIT_FIXED_ARRAY, false},
    {&RecordOf<uint8_t*>, "uint8*", 8, 0, Reflection::TRAIT_POINTER, false},
    {&RecordOf<AG::Selector::Item*>, "DDT::AnimationGraph::Selector::Item*", 8, 0, Reflection::TRAIT_POINTER, false},
    {&RecordOf<SG::Node*>, "DDT::StateGraph::Node*", 8, 0, Reflection::TRAIT_POINTER, false},
    {&RecordOf<AG::SelectorType>, "DDT::AnimationGraph::SelectorType", 4, 0, Reflection::TRAIT_ENUM, false},
    {&RecordOf<AG::SequenceType>, "DDT::AnimationGraph::SequenceType", 4, 0, Reflection::TRAIT_ENUM, false},
};

// Goes through the registry by name, as a reader does, and not through the C++ type, so it
// exercises a different route from GetTypeInfo.
const Reflection::TypeInfo* Find(const char* name)
{
    return Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(name));
}

TEST(DDTGraphRegistration, RecordsAreRegisteredByNameWithTheirShapes)
{
    DDT::RegisterGraphTypes();
    for (const RecordRow& row : kRecords)
    {
        SCOPED_TRACE(row.name);
        const Reflection::TypeInfo* type = row.type();
        // Both routes must lead to the same object, since records are compared by address.
        EXPECT_EQ(Find(row.name), type);
        EXPECT_STREQ(type->name.m_sz, row.name);
        EXPECT_EQ(type->size, row.size);
        EXPECT_EQ(type->fieldCount, row.fieldCount);
        EXPECT_EQ(type->traits, row.traits);
        EXPECT_EQ(type->base, row.nodeBase ? GetTypeInfo<SG::Node>() : nullptr);
    }
    // `underlying` means the element type for a fixed array and the integer type for an enum.
    EXPECT_EQ(GetTypeInfo<AG::Selector[4]>()->underlying, GetTypeInfo<AG::Selector>());
    EXPECT_EQ(GetTypeInfo<AG::SelectorType>()->underlying, GetTypeInfo<int32_t>());
    // Derived kinds list their own fields only and reach the node's through the base.
    const Reflection::TypeInfo* destination = GetTypeInfo<SG::DestinationNode>();
    EXPECT_STREQ(destination->fields[0].name.m_sz, "StateName");
    // Offsets count from the start of the whole object: a derived kind's first field comes right
    // after the 48 bytes of the node.
    EXPECT_EQ(destination->fields[0].offset, 48u);
    // NextSibling isn't among the destination's own fields, so this lookup has to continue into
    // the base. Its offset of 8 needs no adjustment because the node part sits at the start of the
    // object.
    const Reflection::FieldInfo* sibling = destination->FindField(String::Global("NextSibling"));
    ASSERT_NE(sibling, nullptr);
    EXPECT_EQ(sibling->offset, 8u);
}

// Each constant's value must equal its position, so Composite at index 3 is the 3 a selector's
// Type holds after reading that name. NodeType and SelectorItemType have no row among the records
// above and are reachable only as tables.
TEST(DDTGraphRegistration, ConstantTablesInTheirOrder)
{
    DDT::RegisterGraphTypes();
    const struct
    {
        const char* name;
        std::vector<const char*> constants;
    } tables[] = {
        {"DDT::StateGraph::NodeType", {"Unknown", "Data", "Source", "Destination", "AnimationGraph"}},
        {"DDT::AnimationGraph::SelectorItemType", {"Unknown", "Selector", "Sequence"}},
        {"DDT::AnimationGraph::SelectorType", {"Unknown", "Normal", "Weighted", "Composite", "Additive"}},
        {"DDT::AnimationGraph::SequenceType", {"Unknown", "Animation", "Timeline", "Material", "State"}},
    };
    for (const auto& table : tables)
    {
        SCOPED_TRACE(table.name);
        const Serialization::EnumTable* found =
            Serialization::TypeRegistry::Instance().FindEnum(String::Global(table.name));
        ASSERT_NE(found, nullptr);
        // Guards the loop below, which indexes the expected names by the table's own count.
        ASSERT_EQ(found->count, table.constants.size());
        for (uint32_t i = 0; i < found->count; ++i)
        {
            EXPECT_EQ(found->entries[i].value, int32_t(i));
            EXPECT_STREQ(found->entries[i].name.m_sz, table.constants[i]);
        }
    }
}

// Follows the field's attribute chain from its head and translates each id back to a kind by
// trying all of them, so the result keeps the chain's order. An unknown field gives the same empty
// list as a field without attributes.
std::vector<Reflection::AttributeKind> KindsOf(const Reflection::TypeInfo* type, const char* fieldName)
{
    std::vector<Reflection::AttributeKind> kinds;
    const Reflection::FieldInfo* field = type->FindField(String::Global(fieldName));
    if (field == nullptr)
        return kinds;
    for (const Reflection::FieldAttribute* a = field->attributes; a != nullptr; a = a->next)
        for (uint32_t k = 0; k < uint32_t(Reflection::AttributeKind::Count); ++k)
            if (Reflection::GetAttributeKindId(Reflection::AttributeKind(k)) == a->id)
                kinds.push_back(Reflection::AttributeKind(k));
    return kinds;
}

// Comparing vectors makes the order count as well as the content. The links between nodes carry
// handlers for both formats in both directions, while labels carry them for packages only.
TEST(DDTGraphRegistration, AttributeChainsHeadFirst)
{
    using K = Reflection::AttributeKind;
    const std::vector<K> pointer = {K::Serialization, K::Deserialization, K::XMLSerialization, K::XMLDeserialization};
    const std::vector<K> label = {K::Serialization, K::Deserialization};
    // The selector's Text has no attributes, unlike the other labels: a selector is read and
    // written as a whole by handlers registered for its type.
    const struct
    {
        const Reflection::TypeInfo* type;
        const char* field;
        std::vector<K> kinds;
    } rows[] = {
        {GetTypeInfo<SG::Root>(), "FirstChild", pointer},
        {GetTypeInfo<SG::Root>(), "FirstOrphanChild", pointer},
        {GetTypeInfo<SG::Node>(), "FirstChild", pointer},
        {GetTypeInfo<SG::Node>(), "NextSibling", pointer},
        {GetTypeInfo<SG::Root>(), "Text", label},
        {GetTypeInfo<SG::Node>(), "Text", label},
        {GetTypeInfo<AG::Sequence>(), "Text", label},
        {GetTypeInfo<AG::Sequence>(), "DataName", label},
        {GetTypeInfo<SG::SourceNode>(), "StateName", {K::XMLDeserialization}},
        {GetTypeInfo<SG::DestinationNode>(), "StateName", {K::XMLDeserialization}},
        {GetTypeInfo<SG::SourceNode>(), "StateNameHash", {K::XMLSerializationIgnore}},
        {GetTypeInfo<SG::DestinationNode>(), "StateNameHash", {K::XMLSerializationIgnore}},
        {GetTypeInfo<SG::Root>(), "ID", {}},
        {GetTypeInfo<AG::Selector>(), "Text", {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.type->name.m_sz) + "::" + row.field);
        EXPECT_EQ(KindsOf(row.type, row.field), row.kinds);
    }
}

// Storage is filled with 0xAB before each construction, so a field the constructor fails to set
// shows up as garbage and can't pass as a lucky zero.
TEST(DDTGraphRegistration, DefaultConstructorsOfTheRecords)
{
    // 448 bytes is the size of AnimationGraphNode, the largest of the three records built here. A
    // bigger record would need a bigger buffer.
    alignas(16) uint8_t storage[448];
    std::memset(storage, 0xAB, sizeof(storage));
    GetTypeInfo<SG::DestinationNode>()->construct(storage);
    const auto* destination = reinterpret_cast<const SG::DestinationNode*>(storage);
    EXPECT_TRUE(destination->Loop);
    EXPECT_EQ(destination->BlendDuration, 0.0f);
    EXPECT_FALSE(destination->RandomOffset);
    EXPECT_EQ(destination->FirstChild, nullptr);
    EXPECT_TRUE(destination->StateName.IsEmpty());

    // Filled again, because the previous object has already replaced part of the pattern.
    std::memset(storage, 0xAB, sizeof(storage));
    GetTypeInfo<SG::AnimationGraphNode>()->construct(storage);
    const auto* graphNode = reinterpret_cast<const SG::AnimationGraphNode*>(storage);
    EXPECT_EQ(graphNode->PercentChance, 1.0f);
    EXPECT_EQ(graphNode->Graph.ActivateMask, 0u);
    // The last element of the last array shows that construction reaches every selector of the
    // nested graph.
    EXPECT_EQ(graphNode->Graph.OrphanLayers[3].Data, nullptr);

    std::memset(storage, 0xAB, sizeof(storage));
    GetTypeInfo<SG::DataNode>()->construct(storage);
    const auto* data = reinterpret_cast<const SG::DataNode*>(storage);
    EXPECT_EQ(data->DataType, nullptr);
    EXPECT_EQ(data->Type, 0);
    // Bytes 0 and 47 are the two ends of the 48-byte payload. Whoever constructs a DataNode must
    // fill the payload before reading it.
    EXPECT_EQ(data->Data[0], 0xAB); // the payload is left as it was
    EXPECT_EQ(data->Data[47], 0xAB);
}

TEST(DDTGraphRegistration, RootTypeNameIsInterned)
{
    String::Global name;
    SG::WriteRootTypeName(name);
    EXPECT_EQ(name, String::Global("DDT::StateGraph::Root"));
}

TEST(DDTGraphRegistration, RegisteringTwiceRegistersNothingTwice)
{
    DDT::RegisterGraphTypes();
    // The counts are taken after the first call, so whatever that call added is part of the
    // baseline and the second call has to add nothing.
    const uint32_t xmlReaders = XMLSerialization::GetReaderRegistry().Count();
    const uint32_t xmlWriters = XMLSerialization::GetWriterRegistry().Count();
    const uint32_t packageWriters = Serialization::GetSerializerRegistry().Count();
    const uint32_t packageReaders = Serialization::GetDeserializerRegistry().Count();
    const Reflection::TypeInfo* root = Find("DDT::StateGraph::Root");
    DDT::RegisterGraphTypes();
    EXPECT_EQ(XMLSerialization::GetReaderRegistry().Count(), xmlReaders);
    EXPECT_EQ(XMLSerialization::GetWriterRegistry().Count(), xmlWriters);
    EXPECT_EQ(Serialization::GetSerializerRegistry().Count(), packageWriters);
    EXPECT_EQ(Serialization::GetDeserializerRegistry().Count(), packageReaders);
    EXPECT_EQ(Find("DDT::StateGraph::Root"), root);
    // The types that need their own handlers have them in all four tables.
    for (const Reflection::TypeInfo* type : {GetTypeInfo<AG::SelectorType>(), GetTypeInfo<AG::SequenceType>()})
    {
        // The two enum types are looked up in the XML tables only; Selector and DataNode below are
        // checked in the package tables too.
        EXPECT_FALSE(XMLSerialization::GetReaderRegistry().Find(type).IsEmpty());
        EXPECT_FALSE(XMLSerialization::GetWriterRegistry().Find(type).IsEmpty());
    }
    for (const Reflection::TypeInfo* type : {GetTypeInfo<AG::Selector>(), GetTypeInfo<SG::DataNode>()})
    {
        EXPECT_FALSE(XMLSerialization::GetReaderRegistry().Find(type).IsEmpty());
        EXPECT_FALSE(XMLSerialization::GetWriterRegistry().Find(type).IsEmpty());
        EXPECT_FALSE(Serialization::GetSerializerRegistry().Find(type).IsEmpty());
        EXPECT_FALSE(Serialization::GetDeserializerRegistry().Find(type).IsEmpty());
    }
}

// Registration runs inside the initialiser of a function-local static, which C++ runs once while
// other callers wait for it to finish. No thread can therefore get past RegisterGraphTypes and
// find a name still missing.
TEST(DDTGraphRegistration, ThreadsAskingAtOnceGetOneCompleteRecord)
{
    constexpr int kThreads = 8;
    // Each thread writes only its own row, so the array needs no lock.
    const Reflection::TypeInfo* seen[kThreads][3] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&seen, t] {
            DDT::RegisterGraphTypes();
            seen[t][0] = GetTypeInfo<SG::AnimationGraphNode>();
            seen[t][1] = GetTypeInfo<AG::Selector>();
            seen[t][2] = Find("DDT::StateGraph::DestinationNode");
        });
    // Every thread is joined before the results are read, which makes its writes visible here.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
    {
        // Comparing with thread 0 is enough: if all rows equal the first, they equal each other.
        EXPECT_EQ(seen[t][0], seen[0][0]);
        EXPECT_EQ(seen[t][1], seen[0][1]);
        EXPECT_EQ(seen[t][2], seen[0][2]);
    }
    EXPECT_EQ(seen[0][0]->fieldCount, 2u);
    EXPECT_EQ(seen[0][1]->fieldCount, 8u);
    EXPECT_EQ(seen[0][2]->fieldCount, 6u);
    // Index 6 is one past the six counted fields: the array ends with an extra entry whose type is
    // the null type, and it too must be in place when a thread receives the record.
    EXPECT_EQ(seen[0][2]->fields[6].type, Serialization::TypeInfo::NullType());
}
} // namespace
