// Asset values and value sets: the XML form of every kind, the enumerations, lookups with
// defaults, and the set operations that merges use.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AssetTestSupport.h"
#include "BLP/AssetObjects/AssetObjectReflection.h"

namespace
{
using namespace AssetObjects;

// Gives a value set a reflected owner, so it can be read and written as one field of a root
// element without a whole artdef around it.
struct Holder
{
    ValueSet m_Set;
};
} // namespace

// Names from the unnamed namespace are visible here in the same source file. The field name
// doubles as the XML element name, which is why the test texts wrap their values in m_Set.
AUREVANT_REFLECT(Holder, void, AUREVANT_FIELD(m_Set))

namespace
{
// Reads `values` (children of m_Values) into a holder with the context given.
struct ReadValues
{
    ReadValues(const std::string& values, uint32_t mode = 0)
        : context(mode), in("<h><m_Set><m_Values>" + values + "</m_Values></m_Set></h>")
    {
        GetValueSetTypeInfo();
        // The result of the read isn't kept; tests judge it by the holder's contents and by the
        // context's failure flag.
        XMLSerialization::ReadObject(&holder, Serialization::GetTypeInfo<Holder>(), in.root, &context);
    }
    // Members are destroyed in reverse order, so the holder goes first and the document and
    // context outlast the values read from them.
    XMLSerialization::ReadContext context;
    AssetTest::Parsed in;
    Holder holder;
};

std::string WriteHolder(const Holder& holder)
{
    XMLSerialization::Document document;
    XML::Element top, root;
    document.GetDocumentElement(top);
    // AddChild makes root refer to the new element, so it has to run before the element is named
    // and filled. The name "h" matches the wrapper used by ReadValues.
    top.AddChild(root);
    root.SetNameString("h");
    XMLSerialization::WriteObject(&holder, Serialization::GetTypeInfo<Holder>(), root, nullptr);
    return AssetTest::Print(document);
}

TEST(AssetValues, EveryKindReadsWritesAndReadsAgain)
{
    struct Case
    {
        const char* cls;
        std::string fields;
        std::vector<std::string> order; // registered fields as written, the name last
    };
    const Case cases[] = {
        {"FloatValue", "<m_fValue>0.1</m_fValue>", {"m_fValue"}},
        {"IntValue", "<m_nValue>-7</m_nValue>", {"m_nValue"}},
        {"BoolValue", "<m_bValue>true</m_bValue>", {"m_bValue"}},
        {"RGBValue", "<m_r>1</m_r><m_g>0.5</m_g><m_b>0.25</m_b>", {"m_r", "m_g", "m_b"}},
        {"StringValue", "<m_Value text=\"Brass\"/>", {"m_Value"}},
        {"ObjectValue",
         "<m_ObjectName text=\"mesh\"/><m_eObjectType>DSG</m_eObjectType>",
         {"m_ObjectName", "m_eObjectType"}},
        {"Coord2DValue", "<m_x>1</m_x><m_y>2</m_y>", {"m_x", "m_y"}},
        {"Coord3DValue", "<m_x>1</m_x><m_y>2</m_y><m_z>3</m_z>", {"m_x", "m_y", "m_z"}},
        {"BLPEntryValue",
         "<m_EntryName text=\"e\"/><m_XLPClass text=\"c\"/><m_XLPPath text=\"p\"/><m_BLPPackage text=\"k\"/>"
         "<m_LibraryName text=\"l\"/>",
         {"m_EntryName", "m_XLPClass", "m_XLPPath", "m_BLPPackage", "m_LibraryName"}},
        {"ArtDefReferenceValue",
         "<m_ElementName text=\"e\"/><m_RootCollectionName text=\"r\"/><m_ArtDefPath text=\"a\"/>"
         "<m_CollectionIsLocked>true</m_CollectionIsLocked><m_TemplateName text=\"t\"/>",
         {"m_ElementName", "m_RootCollectionName", "m_ArtDefPath", "m_CollectionIsLocked", "m_TemplateName"}},
        {"CollectionValue",
         "<m_eObjectType>TEXTURE</m_eObjectType><m_eValueType>INT</m_eValueType><m_Values>" +
             std::string(AssetTest::IntText("a", 4)) + "</m_Values>",
         {"m_eObjectType", "m_eValueType", "m_Values"}},
    };
    for (const Case& c : cases)
    {
        // The parameter name comes first here but is expected last on output, so the test also
        // shows that the writer uses its own field order and not the order it read.
        const std::string child = std::string("<Element class=\"AssetObjects::") + c.cls + "\">" +
                                  "<m_ParamName text=\"P\"/>" + c.fields + "</Element>";
        ReadValues first(child);
        ASSERT_EQ(first.holder.m_Set.Count(), 1u) << c.cls;
        const Value* value = first.holder.m_Set.FindValue("P");
        ASSERT_NE(value, nullptr) << c.cls;
        EXPECT_EQ(value->GetTypeInfo()->name.m_sz, "AssetObjects::" + std::string(c.cls));

        const std::string written = WriteHolder(first.holder);
        // Cuts out what lies between the outermost m_Values tags; 10 is the length of the opening
        // tag. In "<m_Values>ab</m_Values>" the tags start at 0 and 12, so the cut starts at 10
        // and takes 12 - 0 - 10 = 2 characters. Searching the closing tag from the end keeps the
        // nested m_Values of a CollectionValue whole.
        ReadValues second(written.substr(written.find("<m_Values>") + 10,
                                         written.rfind("</m_Values>") - written.find("<m_Values>") - 10));
        // Comparing the two written texts covers every field at once: a field lost or changed by
        // the second read would alter the output.
        EXPECT_EQ(WriteHolder(second.holder), written) << c.cls;

        AssetTest::Parsed out(written);
        XML::Element set, values, element;
        out.root.FindChild(set, "m_Set");
        set.FindChild(values, "m_Values");
        values.GetFirstChild(element);
        std::vector<std::string> names;
        XML::Element field;
        // Each step overwrites field with its next sibling, and the loop ends when there is none.
        for (bool more = element.GetFirstChild(field); more; more = field.GetNextSibling(field))
        {
            const char* text;
            uint32_t length;
            // Names come as pointer and length, so both are passed on instead of relying on a
            // terminating zero.
            field.GetName(text, length);
            names.emplace_back(text, length);
        }
        std::vector<std::string> expected = c.order;
        expected.push_back("m_ParamName");
        EXPECT_EQ(names, expected) << c.cls;
        // The flag isn't examined: where xmllint is missing, the helper returns an empty string
        // and this check passes.
        bool available = true;
        EXPECT_EQ(AssetTest::Xmllint(written, available), "") << c.cls;
    }
}

TEST(AssetValues, EnumerationsWriteNames)
{
    // The counts pin the table sizes, so adding or removing an enumerator means updating them.
    EXPECT_EQ(Serialization::GetEnumTable<ValueType>()->count, 11u);
    EXPECT_EQ(Serialization::GetEnumTable<InstanceType>()->count, 12u);
    struct Case
    {
        const char* read;
        InstanceType value;
        const char* written;
    };
    const Case cases[] = {
        {"INVALID", InstanceType::INVALID, "INVALID"},
        {"BEHAVIOR", InstanceType::BEHAVIOR, "BEHAVIOR"},
        {"behavior", InstanceType::INVALID, "INVALID"}, // names are case-sensitive
        {"NOT_A_TYPE", InstanceType::INVALID, "INVALID"},
    };
    for (const Case& c : cases)
    {
        ReadValues r(std::string("<Element class=\"AssetObjects::ObjectValue\"><m_ParamName text=\"o\"/>"
                                 "<m_eObjectType>") +
                     c.read + "</m_eObjectType></Element>");
        // The unchecked cast rests on the class attribute in the text above, which makes the value
        // an ObjectValue.
        auto* object = static_cast<ObjectValue*>(r.holder.m_Set.FindValue("o"));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->m_eObjectType, c.value) << c.read;
        // Searching with the surrounding angle brackets matches the whole element text, so a
        // longer name that merely contains the expected one doesn't count.
        EXPECT_NE(WriteHolder(r.holder).find(std::string(">") + c.written + "<"), std::string::npos) << c.read;
    }
    // A value outside the table writes the unknown name, which reads back as the default.
    Holder holder;
    ObjectValue odd;
    odd.m_ParamName.Assign("o");
    odd.m_eObjectType = static_cast<InstanceType>(42);
    holder.m_Set.AddCopy("o", odd);
    const std::string written = WriteHolder(holder);
    EXPECT_NE(written.find(">UNKNOWN_ENUM_VALUE<"), std::string::npos);
    ReadValues back(written.substr(written.find("<m_Values>") + 10,
                                   written.rfind("</m_Values>") - written.find("<m_Values>") - 10));
    EXPECT_EQ(static_cast<ObjectValue*>(back.holder.m_Set.FindValue("o"))->m_eObjectType, InstanceType::INVALID);
}

TEST(AssetValues, LookupsTakeTheFirstOfTheRightType)
{
    // "Height" appears twice, as 2 and then 9, so the lookup result tells which of the two was
    // taken.
    ReadValues r(AssetTest::FloatText("Height", 2.0f) + AssetTest::FloatText("Height", 9.0f) +
                 AssetTest::IntText("Count", 3) +
                 "<Element class=\"AssetObjects::StringValue\"><m_ParamName text=\"Finish\"/>"
                 "<m_Value text=\"Brass\"/></Element>");
    const ValueSet& set = r.holder.m_Set;
    EXPECT_EQ(set.GetFloat("Height", -1.0f), 2.0f);
    EXPECT_EQ(set.GetFloat("Count", -1.0f), -1.0f); // an INT is not converted
    EXPECT_EQ(set.GetInt("Count", 0), 3);
    EXPECT_EQ(set.GetInt("height", 5), 5); // names are case-sensitive
    EXPECT_STREQ(set.GetString("Finish", nullptr), "Brass");
    const char* fallback = "fallback";
    // This compares pointers, not characters: the getter has to return the very default it was
    // given, and the same goes for a name that holds another type.
    EXPECT_EQ(set.GetString("Missing", fallback), fallback);
    EXPECT_EQ(set.GetString("Height", fallback), fallback);
    EXPECT_EQ(set.GetCollection("Height"), nullptr);
    EXPECT_EQ(set.GetBLPEntry("Height"), nullptr);
    EXPECT_EQ(set.GetArtDefReference("Height"), nullptr);
    ZhqVector3 rgb;
    EXPECT_EQ(set.GetRGB(rgb, "Height", ZhqVector3{1, 2, 3}).z, 3.0f);
    EXPECT_TRUE(set.GetBool("Missing", true));
}

// Every typed getter that finds its name holding another type tells the thread's visitor the
// value and the type it wanted, and still gives its default; a read of the right type, of an
// absent name, or on a thread without a visitor tells nothing.
TEST(AssetValues, MistypedReadsAreToldToTheThreadsVisitor)
{
    ReadValues r(AssetTest::FloatText("Height", 2.0f) + AssetTest::IntText("Count", 3));
    const ValueSet& set = r.holder.m_Set;
    // The name is copied into a string, while the set is kept as an address to compare with the
    // one that was read.
    struct Told
    {
        const ValueSet* set;
        std::string name;
        ValueType stored;
        ValueType wanted;
    };
    std::vector<Told> told;
    const MistypedReadVisitor visitor{
        [](void* user, const ValueSet& values, const Value& stored, ValueType wanted) {
            static_cast<std::vector<Told>*>(user)->push_back({&values, stored.GetName(), stored.m_eType, wanted});
        },
        &told};
    ZhqVector2 coord2;
    ZhqVector3 coord3;
    // Defaults differ from what a conversion would give: "Count" holds 3 and its default is -1,
    // "Height" holds 2 and its integer default is -1. A getter that converted would therefore
    // fail.
    const struct
    {
        ValueType wanted;
        std::function<bool()> readsDefault; // reads "Height" (a float) or "Count" (an integer)
    } cases[] = {
        {ValueType::FLOAT, [&] { return set.GetFloat("Count", -1.0f) == -1.0f; }},
        {ValueType::INT, [&] { return set.GetInt("Height", -1) == -1; }},
        {ValueType::BOOL, [&] { return set.GetBool("Height", true); }},
        {ValueType::RGB,
         [&] {
             return set.GetRGB(coord3, "Height", ZhqVector3{1, 2, 3}).z == 3.0f;
         }},
        {ValueType::STRING, [&] { return set.GetString("Height", nullptr) == nullptr; }},
        {ValueType::COORD2D,
         [&] {
             return set.GetCoord2D(coord2, "Height", ZhqVector2{4, 5}).y == 5.0f;
         }},
        {ValueType::COORD3D,
         [&] {
             return set.GetCoord3D(coord3, "Height", ZhqVector3{6, 7, 8}).x == 6.0f;
         }},
        {ValueType::BLP_ENTRY, [&] { return set.GetBLPEntry("Height") == nullptr; }},
        {ValueType::ARTDEF_REF, [&] { return set.GetArtDefReference("Height") == nullptr; }},
        {ValueType::COLLECTION, [&] { return set.GetCollection("Height") == nullptr; }},
    };
    // The visitor is in force from here until the scope ends. Being declared after the visitor and
    // its vector, the scope is destroyed before them.
    const ScopedMistypedReads scope(visitor);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.wanted));
        // Starting empty on each pass makes a size of one mean exactly one report per read.
        told.clear();
        EXPECT_TRUE(c.readsDefault());
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].set, &set);
        // "Height" is itself a float, so the FLOAT case needs the integer "Count" to be mistyped.
        EXPECT_EQ(told[0].name, c.wanted == ValueType::FLOAT ? "Count" : "Height");
        EXPECT_EQ(told[0].stored, c.wanted == ValueType::FLOAT ? ValueType::INT : ValueType::FLOAT);
        EXPECT_EQ(told[0].wanted, c.wanted);
    }
    told.clear();
    EXPECT_EQ(set.GetFloat("Height", -1.0f), 2.0f);
    EXPECT_EQ(set.GetInt("Missing", 4), 4);
    // The visitor belongs to the thread that installed it, so this mistyped read gets its default
    // and adds no report. The join makes sure the read is over before the vector is checked.
    std::thread([&] { EXPECT_EQ(set.GetInt("Height", 9), 9); }).join();
    {
        std::vector<Told> inner;
        // Same callback, different vector: a report that went to the outer visitor would end up in
        // told and break the empty check after this block.
        const MistypedReadVisitor nested{visitor.visit, &inner};
        const ScopedMistypedReads innerScope(nested);
        set.GetBool("Count", false);
        EXPECT_EQ(inner.size(), 1u);
    }
    EXPECT_TRUE(told.empty());
    set.GetBool("Count", false);
    EXPECT_EQ(told.size(), 1u) << "the outer visitor is back";
}

TEST(AssetValues, RemoveClearTakeAndCopy)
{
    ValueSet set;
    for (int i = 0; i < 5; ++i)
    {
        IntValue v;
        v.m_nValue = i;
        set.AddCopy(("v" + std::to_string(i)).c_str(), v);
    }
    // Removal doesn't keep order. Taking v1 out of v0 v1 v2 v3 v4 puts v4 in its place, giving v0
    // v4 v2 v3, so code that removes while walking by index must look at the same index again.
    set.Remove(set.FindValue("v1"));
    std::string order;
    set.m_Values.ForEach([&](Value* v) { order += v->GetName(); });
    EXPECT_EQ(order, "v0v4v2v3"); // the last value moves into the gap

    ValueSet target;
    target.AddCopy("old", IntValue{});
    // The values move from the object the method is called on into the argument. What the argument
    // held before is dropped, and the source ends up empty.
    set.TakeValues(target);
    EXPECT_EQ(set.Count(), 0u);
    EXPECT_EQ(target.Count(), 4u);
    EXPECT_EQ(target.FindValue("old"), nullptr);
    EXPECT_EQ(target.GetInt("v4", -1), 4);

    CollectionValue list;
    list.m_eValueType = ValueType::INT;
    // The destination comes first. Clearing the source right afterwards shows that the copies
    // don't share storage with it.
    CopyValues(list.m_Values, target.m_Values);
    target.Clear();
    EXPECT_EQ(target.Count(), 0u);
    EXPECT_EQ(list.m_Values.Count(), 4u);
    // Index 1 holds v4 because of the earlier removal, and that order survived both the move and
    // the copy.
    EXPECT_EQ(static_cast<IntValue*>(*list.m_Values.At(1))->m_nValue, 4);
    // The copied name must own its characters, since the value it was copied from is gone.
    EXPECT_TRUE((*list.m_Values.At(0))->m_ParamName.m_bOwned);
}

TEST(AssetValues, MergeAppend)
{
    const std::string floats = "<Element class=\"AssetObjects::CollectionValue\"><m_ParamName text=\"Steps\"/>"
                               "<m_eValueType>FLOAT</m_eValueType><m_Values>" +
                               AssetTest::FloatText("a", 1) + AssetTest::FloatText("b", 2) + "</m_Values></Element>";
    const std::string ints = "<Element class=\"AssetObjects::CollectionValue\"><m_ParamName text=\"Steps\"/>"
                             "<m_eValueType>INT</m_eValueType><m_Values>" +
                             AssetTest::IntText("a", 1) + "</m_Values></Element>";
    struct Case
    {
        std::string target;
        std::string incoming;
        const char* names;     // names in the target afterwards
        uint32_t stepsMembers; // members of the target's "Steps" afterwards
    };
    // A new name is appended. A name with the same type replaces the first match: removing x from
    // x z moves z into the gap and the new x goes last, giving "zx". Two collections with the same
    // member type are joined, 2 + 2 = 4. On a type mismatch the target's value stays: the INT
    // collection keeps its 1 member, and the float collection keeps its 2 when a plain float
    // arrives. With duplicates only the first is replaced, so "dd" still has two.
    const Case cases[] = {
        {AssetTest::FloatText("x", 1), AssetTest::FloatText("y", 2), "xy", 0},
        {AssetTest::FloatText("x", 1) + AssetTest::IntText("z", 0), AssetTest::FloatText("x", 5), "zx", 0},
        {floats, floats, "Steps", 4},
        {ints, floats, "Steps", 1},
        {floats, AssetTest::FloatText("Steps", 1), "Steps", 2},
        {AssetTest::FloatText("d", 1) + AssetTest::FloatText("d", 2), AssetTest::FloatText("d", 3), "dd", 0},
    };
    for (const Case& c : cases)
    {
        ReadValues target(c.target);
        ReadValues incoming(c.incoming);
        // The incoming set is the receiver and the target is the argument, so the call reads
        // opposite to many append functions.
        incoming.holder.m_Set.MergeAppend(target.holder.m_Set);
        std::string names;
        target.holder.m_Set.m_Values.ForEach([&](Value* v) { names += v->GetName(); });
        EXPECT_EQ(names, c.names) << c.incoming;
        // Cases without a "Steps" collection skip this check, and their member count of 0 is never
        // compared.
        if (const CollectionValue* steps = target.holder.m_Set.GetCollection("Steps"))
        {
            EXPECT_EQ(steps->m_Values.Count(), c.stepsMembers) << c.incoming;
        }
    }
    ReadValues target(AssetTest::FloatText("x", 1) + AssetTest::FloatText("x", 2));
    ReadValues incoming(AssetTest::FloatText("x", 7));
    incoming.holder.m_Set.MergeAppend(target.holder.m_Set);
    // The target held 1 and 2. Removing the 1 leaves 2, the 7 is appended behind it, and a lookup
    // takes the first match, so the merged value is hidden by the older duplicate.
    EXPECT_EQ(target.holder.m_Set.GetFloat("x", 0), 2.0f); // the first went, the second is found now
}

TEST(AssetValues, ForEachOfTypeGoesOneLevelIntoCollections)
{
    // The float c2 sits two collections deep and must not be visited. The expected visits are a
    // from the set itself, then c1 and c4 from the collection c.
    ReadValues r(AssetTest::FloatText("a", 1) + AssetTest::IntText("b", 2) +
                 "<Element class=\"AssetObjects::CollectionValue\"><m_ParamName text=\"c\"/>"
                 "<m_eValueType>FLOAT</m_eValueType><m_Values>" +
                 AssetTest::FloatText("c1", 3) +
                 "<Element class=\"AssetObjects::CollectionValue\"><m_ParamName text=\"deep\"/>"
                 "<m_eValueType>FLOAT</m_eValueType><m_Values>" +
                 AssetTest::FloatText("c2", 4) + "</m_Values></Element>" + AssetTest::IntText("c3", 5) +
                 AssetTest::FloatText("c4", 6) + "</m_Values></Element>");
    std::string seen;
    r.holder.m_Set.ForEachOfType(ValueType::FLOAT, [&](Value& v) {
        // Callers cast the value according to the requested type, so handing out a member of
        // another type would make them read the wrong fields.
        EXPECT_EQ(v.m_eType, ValueType::FLOAT) << v.GetName();
        seen += std::string(v.GetName()) + ",";
    });
    // Members of the float collection that are no floats (a collection, an integer) are not
    // handed out as floats: the callers read them as that type.
    EXPECT_EQ(seen, "a,c1,c4,");
}

TEST(AssetValues, HostileChildrenAreSkipped)
{
    const std::string after = AssetTest::FloatText("after", 1);
    // The variants cover classes that aren't values, the Value base itself, an unknown name, a
    // missing or empty class attribute, and a type that isn't a class.
    const char* children[] = {
        "<Element class=\"AssetObjects::ArtDefSet\"><m_ParamName text=\"x\"/></Element>",
        "<Element class=\"AssetObjects::GameArtID\"><name text=\"x\"/></Element>",
        "<Element class=\"AssetObjects::Value\"><m_ParamName text=\"x\"/></Element>",
        "<Element class=\"AssetObjects::NoSuchValue\"/>",
        "<Element/>",
        "<Element class=\"\"/>",
        "<Element class=\"int32\">4</Element>",
    };
    for (const char* child : children)
    {
        // The good value comes after the bad child, so it is only found if reading goes on past
        // the skipped one.
        ReadValues r(child + after);
        EXPECT_EQ(r.holder.m_Set.Count(), 1u) << child;
        EXPECT_EQ(r.holder.m_Set.GetFloat("after", 0), 1.0f) << child;
        // Skipping a child must not mark the whole read as failed.
        EXPECT_FALSE(r.context.HasFailed()) << child;
    }
    // 64 KiB texts read whole; the class name that long is no class.
    const std::string big(65536, 'q');
    ReadValues r("<Element class=\"" + big + "\"/><Element class=\"AssetObjects::StringValue\"><m_ParamName text=\"" +
                 big + "\"/><m_Value text=\"" + big + "\"/></Element>");
    EXPECT_EQ(r.holder.m_Set.Count(), 1u);
    // The long text serves as both parameter name and value, so this lookup checks both at full
    // length; the empty default can't be mistaken for a match.
    EXPECT_EQ(std::string(r.holder.m_Set.GetString(big.c_str(), "")), big);
}
} // namespace
