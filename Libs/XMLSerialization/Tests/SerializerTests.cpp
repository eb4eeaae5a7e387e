/*
 * Writes reflected objects to XML, reads them back and checks both the resulting fields and the
 * text in between. Most tests parse a small document, call ReadObject or WriteObject on its root
 * with the type information, and look at the object, the child elements or the notes in a
 * ReadContext. Derived and its helpers serve the field rules, while further types defined here
 * cover handlers on a base, the context given to handlers, and use from several threads. Handlers
 * record what they saw in globals or in the value itself, so a test can tell which path ran.
 */
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include "SerializerFixtures.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/ReadContext.h"
#include "XMLSerialization/Serializer.h"
#include "XmlTestSupport.h"

using namespace SerializerTest;
using Serialization::GetTypeInfo;

namespace SerializerTest
{
// Adds 1000 to the number read, so a text of 5 gives 1005 and shows that this loader ran. The
// current reader would give 5.
bool ReadVersion1(void* value, XML::Element& element, Serialization::HandlerContext)
{
    int32_t v = 0;
    element.ReadInt32(v);
    *static_cast<int32_t*>(value) = 1000 + v;
    return true;
}

bool ReadVersion3(void* value, XML::Element& element, Serialization::HandlerContext)
{
    int32_t v = 0;
    element.ReadInt32(v);
    *static_cast<int32_t*>(value) = 3000 + v;
    return true;
}
} // namespace SerializerTest

namespace
{
// Gives every field a value other than its initial one, so a field that is lost on the way cannot
// pass as equal.
Derived MakeOriginal()
{
    Derived d;
    d.m_iRoot = -3;
    d.m_RootInner = {31, 3.25f};
    d.m_iBase = 17;
    d.m_sBaseName = String::Global("base name");
    d.m_BaseInner = {21, -0.5f};
    d.m_Inner = {11, 1.5f};
    d.m_iRenamed = 5;
    d.m_iLegacy = 6;
    d.m_iVersioned = 7;
    // Must differ from the default of 42, or a missing element could look like a good read.
    d.m_iDefaulted = 8;
    d.m_iIgnored = 9;
    d.m_iNoRead = 10;
    d.m_iNoWrite = 12;
    d.m_iMin = std::numeric_limits<int64_t>::min();
    d.m_iMax = std::numeric_limits<int64_t>::max();
    // Equals 4294967301. Cut to 32 bits it would come back as 5.
    d.m_iAbove32 = (int64_t(1) << 32) + 5;
    d.m_uMax = std::numeric_limits<uint64_t>::max();
    d.m_fTiny = 1e-30f;
    d.m_fHuge = 1e30f;
    d.m_fNaN = std::numeric_limits<float>::quiet_NaN();
    d.m_dTiny = 1e-30;
    d.m_dHuge = 1e30;
    d.m_dNaN = std::numeric_limits<double>::quiet_NaN();
    // These characters have a meaning in XML, so the value survives only if the writer escapes
    // them and the parser restores them.
    d.m_sName = String::Global("Name & <Co>");
    d.m_idName.FromName("an id name");
    d.m_afColor[0] = 0.25f;
    d.m_afColor[1] = -1.0f;
    // Too small for six fixed decimals, which would print 0.000000; the text needs an exponent or
    // more digits.
    d.m_afColor[2] = 1e-7f;
    d.m_afColor[3] = 3.0f;
    // Beyond the signed 8-bit range, so a mix-up of signs would turn 250 into -6.
    d.m_uByte = 250;
    d.m_iByte = -100;
    d.m_cChar = 'Z';
    d.m_iShort = -32000;
    d.m_uShort = 65000;
    d.m_bFlag = true;
    return d;
}

bool SameFloat(double a, double b)
{
    // NaN is unequal even to itself, so two NaNs have to be matched by hand. Floats widen to
    // double without loss, which lets one helper serve both types.
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Every field that survives a write and a read.
void ExpectRoundTripEqual(const Derived& a, const Derived& b)
{
    // m_iIgnored, m_iNoRead and m_iNoWrite are left out, because their attributes stop them from
    // making the full trip. A new field in Derived needs a line here and a value in MakeOriginal.
    EXPECT_EQ(a.m_iRoot, b.m_iRoot);
    EXPECT_EQ(a.m_RootInner.m_iX, b.m_RootInner.m_iX);
    EXPECT_EQ(a.m_RootInner.m_fY, b.m_RootInner.m_fY);
    EXPECT_EQ(a.m_iBase, b.m_iBase);
    EXPECT_EQ(a.m_sBaseName, b.m_sBaseName);
    EXPECT_EQ(a.m_BaseInner.m_iX, b.m_BaseInner.m_iX);
    EXPECT_EQ(a.m_BaseInner.m_fY, b.m_BaseInner.m_fY);
    EXPECT_EQ(a.m_Inner.m_iX, b.m_Inner.m_iX);
    EXPECT_EQ(a.m_Inner.m_fY, b.m_Inner.m_fY);
    EXPECT_EQ(a.m_iRenamed, b.m_iRenamed);
    EXPECT_EQ(a.m_iLegacy, b.m_iLegacy);
    EXPECT_EQ(a.m_iVersioned, b.m_iVersioned);
    EXPECT_EQ(a.m_iDefaulted, b.m_iDefaulted);
    EXPECT_EQ(a.m_iMin, b.m_iMin);
    EXPECT_EQ(a.m_iMax, b.m_iMax);
    EXPECT_EQ(a.m_iAbove32, b.m_iAbove32);
    EXPECT_EQ(a.m_uMax, b.m_uMax);
    EXPECT_TRUE(SameFloat(a.m_fTiny, b.m_fTiny));
    EXPECT_TRUE(SameFloat(a.m_fHuge, b.m_fHuge));
    EXPECT_TRUE(SameFloat(a.m_fNaN, b.m_fNaN));
    EXPECT_TRUE(SameFloat(a.m_dTiny, b.m_dTiny));
    EXPECT_TRUE(SameFloat(a.m_dHuge, b.m_dHuge));
    EXPECT_TRUE(SameFloat(a.m_dNaN, b.m_dNaN));
    EXPECT_EQ(a.m_sName, b.m_sName);
    EXPECT_EQ(a.m_idName, b.m_idName);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.m_afColor[i], b.m_afColor[i]) << i;
    EXPECT_EQ(a.m_uByte, b.m_uByte);
    EXPECT_EQ(a.m_iByte, b.m_iByte);
    EXPECT_EQ(a.m_cChar, b.m_cChar);
    EXPECT_EQ(a.m_iShort, b.m_iShort);
    EXPECT_EQ(a.m_uShort, b.m_uShort);
    EXPECT_EQ(a.m_bFlag, b.m_bFlag);
}

std::string Write(const Derived& object)
{
    // The root element comes from this text; WriteObject fills the element it is given and does
    // not create one.
    XmlTest::ParsedText out("<Derived/>");
    XMLSerialization::WriteObject(&object, GetTypeInfo<Derived>(), out.root, nullptr);
    return XmlTest::Print(out.document);
}

std::vector<std::string> ChildNames(const XML::Element& element)
{
    std::vector<std::string> names;
    XML::Element child;
    // The walk ends when GetFirstChild or GetNextSibling leaves its target invalid, so an element
    // without children gives an empty list.
    for (element.GetFirstChild(child); child.IsValid();)
    {
        const char* text = nullptr;
        uint32_t length = 0;
        child.GetName(text, length);
        // Names come as a pointer with a length, so the string is built from both and does not
        // count on a closing zero.
        names.emplace_back(text, length);
        XML::Element next;
        child.GetNextSibling(next);
        child = next;
    }
    return names;
}

std::string ChildValue(const XML::Element& element, const char* name)
{
    XML::Element child;
    if (!element.FindChild(child, name))
        return "<missing>";
    const char* text = nullptr;
    uint32_t length = 0;
    child.GetValue(text, length);
    return std::string(text, length);
}

TEST(XmlSerializer, RoundTripThroughTextAndXmllint)
{
    const Derived original = MakeOriginal();
    const std::string text = Write(original);

    bool available = true;
    // An empty result means no complaint about the text. A machine without the tool fails the test
    // below instead of skipping the check, but the round trip still runs.
    EXPECT_EQ(XmlTest::Xmllint(text, available), "") << text;
    if (!available)
        ADD_FAILURE() << "xmllint is not installed (libxml2-utils)";

    XmlTest::ParsedText in(text);
    ASSERT_TRUE(in.ok);
    Derived fresh;
    XMLSerialization::ReadObject(&fresh, GetTypeInfo<Derived>(), in.root, nullptr);
    ExpectRoundTripEqual(original, fresh);
    EXPECT_EQ(fresh.m_iIgnored, 0); // neither written nor read
    EXPECT_EQ(fresh.m_iNoRead, 0);  // written, not read
    EXPECT_EQ(fresh.m_iNoWrite, 0); // not written, so nothing to read

    // The texts of the values the old writer lost or cut.
    EXPECT_EQ(ChildValue(in.root, "m_iAbove32"), "4294967301");
    // The limits of the 64-bit types would lose digits if they passed through a double, so their
    // texts are compared in full.
    EXPECT_EQ(ChildValue(in.root, "m_iMin"), "-9223372036854775808");
    EXPECT_EQ(ChildValue(in.root, "m_uMax"), "18446744073709551615");
    EXPECT_EQ(ChildValue(in.root, "m_fHuge"), "1e+30");
    EXPECT_EQ(ChildValue(in.root, "m_dTiny"), "1e-30");
    EXPECT_EQ(ChildValue(in.root, "m_dNaN"), "nan");
    EXPECT_EQ(ChildValue(in.root, "m_cChar"), "90");
    EXPECT_EQ(ChildValue(in.root, "m_iByte"), "-100");
    EXPECT_EQ(ChildValue(in.root, "m_bFlag"), "true");
    EXPECT_EQ(ChildValue(in.root, "m_idName"), "an id name");
    EXPECT_EQ(ChildValue(in.root, "Renamed"), "5");
    // The element carries only the name given by the attribute, not the name of the member.
    EXPECT_EQ(ChildValue(in.root, "m_iRenamed"), "<missing>");
    EXPECT_EQ(ChildValue(in.root, "m_iIgnored"), "<missing>");
    EXPECT_EQ(ChildValue(in.root, "m_iNoRead"), "10");
    EXPECT_EQ(ChildValue(in.root, "m_iNoWrite"), "<missing>");

    XML::Element color;
    ASSERT_TRUE(in.root.FindChild(color, "m_afColor"));
    EXPECT_EQ(ChildNames(color), (std::vector<std::string>{"Element0", "Element1", "Element2", "Element3"}));
    EXPECT_EQ(ChildValue(color, "Element0"), "0.25");
}

TEST(XmlSerializer, ChildOrderAndShuffledRead)
{
    const Derived original = MakeOriginal();
    XmlTest::ParsedText in(Write(original));
    ASSERT_TRUE(in.ok);
    // Own nested fields, the bases' nested fields (nearest first), own leaves, base leaves.
    const std::vector<std::string> expected = {
        "m_Inner",      "m_BaseInner", "m_RootInner", "Renamed", "m_iLegacy",   "m_iVersioned",
        "m_iDefaulted", "m_iNoRead",   "m_iMin",      "m_iMax",  "m_iAbove32",  "m_uMax",
        "m_fTiny",      "m_fHuge",     "m_fNaN",      "m_dTiny", "m_dHuge",     "m_dNaN",
        "m_sName",      "m_idName",    "m_afColor",   "m_uByte", "m_iByte",     "m_cChar",
        "m_iShort",     "m_uShort",    "m_bFlag",     "m_iBase", "m_sBaseName", "m_iRoot",
    };
    // The array m_afColor counts as a leaf although it has child elements, so it keeps its place
    // among the plain fields. m_iIgnored and m_iNoWrite do not appear at all.
    EXPECT_EQ(ChildNames(in.root), expected);

    // Reverse the children: every field is found by name.
    auto* node = static_cast<rapidxml::xml_node<char>*>(in.root.GetNode());
    // The pointers are collected first, because appending a node rewrites its sibling links and
    // would upset a walk in progress.
    std::vector<rapidxml::xml_node<char>*> children;
    for (auto* child = node->first_node(); child; child = child->next_sibling())
        children.push_back(child);
    // Nodes must be detached before they can be appended again. They stay alive meanwhile, as the
    // document's memory pool owns them.
    node->remove_all_nodes();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        node->append_node(*it);
    // The last child written is now the first, which proves that the order really changed before
    // the read.
    EXPECT_EQ(ChildNames(in.root).front(), "m_iRoot");

    Derived fresh;
    XMLSerialization::ReadObject(&fresh, GetTypeInfo<Derived>(), in.root, nullptr);
    ExpectRoundTripEqual(original, fresh);
}

TEST(XmlSerializer, VersionedLoaders)
{
    XmlTest::ParsedText written(Write(MakeOriginal()));
    XML::Element versioned;
    ASSERT_TRUE(written.root.FindChild(versioned, "m_iVersioned"));
    XMLSerialization::Attribute version;
    ASSERT_TRUE(versioned.FindAttribute(version, "version"));
    uint32_t newest = 0;
    ASSERT_TRUE(version.ReadUInt32(newest));
    // The written version is one above the highest loader version, 3, so fresh text goes to the
    // current reader and not to an old loader.
    EXPECT_EQ(newest, 4u);

    const struct
    {
        const char* element;
        int32_t expected;
    } cases[] = {
        {"<m_iVersioned>5</m_iVersioned>", 1005}, // no version: version 1
        {"<m_iVersioned version='1'>5</m_iVersioned>", 1005},
        {"<m_iVersioned version='3'>5</m_iVersioned>", 3005},
        {"<m_iVersioned version='4'>5</m_iVersioned>", 5}, // the current reader
        {"<m_iVersioned version='2'>5</m_iVersioned>", 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.element);
        XmlTest::ParsedText in(std::string("<Derived>") + c.element + "</Derived>");
        ASSERT_TRUE(in.ok);
        Derived d;
        XMLSerialization::ReadObject(&d, GetTypeInfo<Derived>(), in.root, nullptr);
        EXPECT_EQ(d.m_iVersioned, c.expected);
    }
}

TEST(XmlSerializer, MissingElementsKeepValueOrTakeDefault)
{
    XmlTest::ParsedText in("<Derived><OlderLegacy>77</OlderLegacy><m_iNoRead>1</m_iNoRead></Derived>");
    ASSERT_TRUE(in.ok);
    Derived d;
    // Values other than zero let the checks tell a field that was kept from one that was reset.
    d.m_iRenamed = 5;
    d.m_iDefaulted = 7;
    d.m_Inner.m_iX = 9;
    d.m_iNoRead = 3;
    XMLSerialization::ReadObject(&d, GetTypeInfo<Derived>(), in.root, nullptr);
    EXPECT_EQ(d.m_iRenamed, 5);
    EXPECT_EQ(d.m_Inner.m_iX, 9);
    // The default replaces the 7 set above: a missing element with a default does not keep the old
    // value, unlike m_iRenamed.
    EXPECT_EQ(d.m_iDefaulted, 42);
    EXPECT_EQ(d.m_iLegacy, 77); // second legacy name
    // The element is present with 1, but the attribute keeps the reader away from the field.
    EXPECT_EQ(d.m_iNoRead, 3);

    // The current name wins over a legacy one.
    XmlTest::ParsedText both("<Derived><OldLegacy>1</OldLegacy><m_iLegacy>2</m_iLegacy></Derived>");
    // Reads into the same object, where m_iLegacy holds 77. The legacy element comes first in the
    // text, so taking the first match would give 1.
    XMLSerialization::ReadObject(&d, GetTypeInfo<Derived>(), both.root, nullptr);
    EXPECT_EQ(d.m_iLegacy, 2);
}

TEST(XmlSerializer, BadValuesKeepTheField)
{
    // None of these texts suits its field: bytes that are no digits, a number that is not taken as
    // a flag, and plain text where child elements are expected. Each field has to keep the value
    // set below.
    XmlTest::ParsedText in("<Derived><m_iBase>\xC3\xA9</m_iBase><m_bFlag>-1</m_bFlag>"
                           "<m_RootInner>text instead of fields</m_RootInner></Derived>");
    ASSERT_TRUE(in.ok);
    Derived d;
    d.m_iBase = 4;
    d.m_bFlag = true;
    d.m_RootInner.m_iX = 6;
    XMLSerialization::ReadObject(&d, GetTypeInfo<Derived>(), in.root, nullptr);
    EXPECT_EQ(d.m_iBase, 4);
    EXPECT_TRUE(d.m_bFlag);
    EXPECT_EQ(d.m_RootInner.m_iX, 6);
}

// A number beyond its field's range is read as before and noted with its element; one that
// fits, however it is spelled, is not.
TEST(XmlSerializer, ValuesBeyondTheirRangeAreNoted)
{
    // The cases sit on both sides of each limit. 3.4e38 is just below the largest float, while
    // 1e39 is above it. The padded 12 has more digits than any 32-bit number yet gives no note, so
    // value counts and not length. In 8 bits 256 wraps to 0, and in a signed 16-bit field 40000
    // wraps to -25536.
    const struct
    {
        const char* field;
        const char* text;
        const char* reason; // null: no note
    } cases[] = {
        {"m_fHuge", "1e39", "becomes infinite beyond the float range"},
        {"m_fHuge", "-1e39", "becomes infinite beyond the float range"},
        {"m_fHuge", "inf", "becomes infinite beyond the float range"},
        {"m_fNaN", "nan", "is not a number"},
        {"m_dHuge", "1e400", "becomes infinite beyond the double range"},
        {"m_fHuge", "3.4e38", nullptr},
        {"m_iBase", "2147483648", "saturates beyond the 32-bit integer range"},
        {"m_iBase", " -99999999999999999999999", "saturates beyond the 32-bit integer range"},
        {"m_iBase", "-2147483648", nullptr},
        {"m_iBase", "+0000000000012", nullptr},
        {"m_iBase", "9e99", nullptr}, // read as 9, as the handle reads it
        {"m_iMax", "9223372036854775808", "saturates beyond the 64-bit integer range"},
        {"m_uMax", "18446744073709551615", nullptr},
        {"m_uMax", "18446744073709551616", "saturates beyond the 64-bit integer range"},
        {"m_uByte", "256", "wraps beyond the 8-bit range"},
        {"m_uByte", "-255", nullptr},
        {"m_iShort", "40000", "wraps beyond the 16-bit range"},
        {"m_uShort", "65535", nullptr},
        {"m_afColor", "<a>1</a><b>2</b><c>3</c><d>4</d><e>5</e>",
         "holds more items than its fixed length; the rest are dropped"},
        {"m_afColor", "<a>1</a><b>2</b><c>3</c><d>4</d>", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        XmlTest::ParsedText in(std::string("<Derived><") + c.field + ">" + c.text + "</" + c.field + "></Derived>");
        ASSERT_TRUE(in.ok);
        // A new context for each case keeps the count at 0 or 1, free of notes from earlier cases.
        XMLSerialization::ReadContext context;
        Derived d;
        XMLSerialization::ReadObject(&d, GetTypeInfo<Derived>(), in.root, &context);
        ASSERT_EQ(context.GetNoteCount(), c.reason ? 1u : 0u);
        // Without a note there is nothing at index 0 to look at.
        if (!c.reason)
            continue;
        const XMLSerialization::ReadContext::ValueNote& note = context.GetNote(0);
        EXPECT_STREQ(note.reason, c.reason);
        const char* name = nullptr;
        uint32_t length = 0;
        // The note holds the element and not a copy of its name, so the parsed document has to
        // outlive this check.
        ASSERT_TRUE(note.element.GetName(name, length));
        EXPECT_EQ(std::string(name, length), c.field);
    }
}

TEST(XmlSerializer, ValueNotesAreKeptUpToTheCapacityAndCounted)
{
    XmlTest::ParsedText in("<Derived><m_fHuge>1e39</m_fHuge></Derived>");
    ASSERT_TRUE(in.ok);
    XMLSerialization::ReadContext context;
    Derived d;
    // Each read adds one note to the same context. The count runs to 11, but only indexes below
    // kNoteCapacity can be asked for; the check on the last slot needs that capacity to be at most
    // 11.
    for (int i = 0; i < 11; ++i)
        XMLSerialization::ReadObject(&d, GetTypeInfo<Derived>(), in.root, &context);
    EXPECT_EQ(context.GetNoteCount(), 11u);
    EXPECT_STREQ(context.GetNote(XMLSerialization::ReadContext::kNoteCapacity - 1).reason,
                 "becomes infinite beyond the float range");
    context.Reset();
    EXPECT_EQ(context.GetNoteCount(), 0u);
}

// WriteWhole counts its calls here, so the expected 1 shows that it ran once for the object and
// not again for the base.
int g_wholeWrites = 0;

bool WriteWhole(void* value, XML::Element& element, Serialization::HandlerContext context)
{
    ++g_wholeWrites;
    // The handler belongs to a type and the object is the root of the write, so there is no field
    // to report.
    EXPECT_EQ(context.field, nullptr);
    return element.SetValueInt(static_cast<const Handled*>(value)->m_iWhole);
}

bool ReadWhole(void* value, XML::Element& element, Serialization::HandlerContext)
{
    return element.ReadInt32(static_cast<Handled*>(value)->m_iWhole);
}

TEST(XmlSerializer, BaseHandlerConvertsTheWholeDerivedValue)
{
    const Reflection::TypeInfo* handled = GetTypeInfo<Handled>();
    // Handlers are registered under the type name, before the first write or read of FromHandled,
    // because plans are compiled on first use.
    XMLSerialization::GetWriterRegistry().Register(handled->name, Serialization::Handler::Make(&WriteWhole));
    XMLSerialization::GetReaderRegistry().Register(handled->name, Serialization::Handler::Make(&ReadWhole));

    FromHandled object;
    object.m_iWhole = 12;
    object.m_iInvisible = 99;
    XmlTest::ParsedText out("<x/>");
    XMLSerialization::WriteObject(&object, GetTypeInfo<FromHandled>(), out.root, nullptr);
    EXPECT_EQ(g_wholeWrites, 1);
    // The 99 in m_iInvisible leaves no trace: the element has the text 12 and no children.
    EXPECT_EQ(out.root.CountChildren(1), 0u);
    const char* text = nullptr;
    uint32_t length = 0;
    out.root.GetValue(text, length);
    EXPECT_EQ(std::string(text, length), "12");

    // The handler takes the 34 from the element's own text. The child matches a reflected field by
    // name, but that field stays 0 because the fields are not visited.
    XmlTest::ParsedText in("<x>34<m_iInvisible>5</m_iInvisible></x>");
    FromHandled back;
    XMLSerialization::ReadObject(&back, GetTypeInfo<FromHandled>(), in.root, nullptr);
    EXPECT_EQ(back.m_iWhole, 34);
    EXPECT_EQ(back.m_iInvisible, 0);
}

// Set by ReadCapture on each call, so a test can see which context pointer reached the handler.
void* g_seenContext = nullptr;

bool ReadCapture(void* value, XML::Element& element, Serialization::HandlerContext context)
{
    g_seenContext = context.context;
    return element.ReadInt32(*static_cast<int32_t*>(value));
}

struct ContextProbe
{
    int32_t m_iValue = 0;
};
} // namespace

// The unnamed namespace is closed around the macro, which stands at global scope, and is opened
// again after it. ContextProbe and ReadCapture have to be declared before this line.
AUREVANT_REFLECT(ContextProbe, void, AUREVANT_FIELD(m_iValue, Reflection::Attr::XmlReader(&ReadCapture)))

namespace
{
TEST(XmlSerializer, ConstructAndReadObjectSuppliesAContext)
{
    XmlTest::ParsedText in("<p><m_iValue>8</m_iValue></p>");
    alignas(ContextProbe) unsigned char storage[sizeof(ContextProbe)];
    // Fills the raw storage with a pattern, so the object starts from bytes that are neither zero
    // nor the expected 8.
    std::memset(storage, 0xAB, sizeof(storage));
    XMLSerialization::ConstructAndReadObject(storage, GetTypeInfo<ContextProbe>(), in.root, nullptr);
    EXPECT_EQ(reinterpret_cast<ContextProbe*>(storage)->m_iValue, 8);
    // The caller passed null, yet the handler saw a context, so the function supplied one. The
    // pointer is only compared here and not followed.
    EXPECT_NE(g_seenContext, nullptr);

    int callerContext = 0;
    // Constructs a second object over the first. That needs no destructor call, since ContextProbe
    // holds just an integer. The caller's pointer must arrive unchanged, with no context put in
    // its place.
    XMLSerialization::ConstructAndReadObject(storage, GetTypeInfo<ContextProbe>(), in.root, &callerContext);
    EXPECT_EQ(g_seenContext, &callerContext);
}

// The arena behind everything read: 16-aligned pieces, blocks in steps of 8 KiB, emptied
// blocks reused, a byte limit turning into a failed read rather than a crash.
TEST(XmlSerializer, ReadContextArena)
{
    XMLSerialization::ReadContext context;
    auto* first = static_cast<char*>(context.Allocate(3));
    auto* second = static_cast<char*>(context.Allocate(40));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    // The 3 bytes take up a full 16, and the second piece follows directly in the same block.
    EXPECT_EQ(second - first, 16);
    const XMLSerialization::BlockArena& arena = context.GetArena();
    EXPECT_EQ(arena.capacity, 8192u);

    void* big = context.Allocate(10000); // (10000 + 32) rounded up to 8 KiB
    ASSERT_NE(big, nullptr);
    // 10032 bytes round up to 16384. The capacity is that of the newest block, not a total, which
    // would be 24576.
    EXPECT_EQ(arena.capacity, 16384u);
    // The first piece lies in the older block, so Contains has to look beyond the newest one.
    EXPECT_TRUE(arena.Contains(first));
    EXPECT_FALSE(context.HasFailed());

    // Reset takes the blocks out of use but keeps them as spares, so pointers handed out earlier
    // must no longer be used.
    context.Reset();
    EXPECT_EQ(arena.blocks, nullptr);
    // 9000 + 32 is 9032, more than 8192. The larger spare is used from its start, which gives the
    // same address as big.
    void* again = context.Allocate(9000); // the 16 KiB spare fits, the 8 KiB one does not
    EXPECT_EQ(again, big);

    // The limit is set below what the arena already holds, so only reuse of a spare can succeed.
    // The 16 KiB block has too little room left for 8000 bytes, but 8032 fits the 8 KiB spare. The
    // next request needs a new block and returns null.
    context.SetByteLimit(8192);
    EXPECT_NE(context.Allocate(8000), nullptr); // the 8 KiB spare costs nothing
    EXPECT_EQ(context.Allocate(100000), nullptr);
    EXPECT_TRUE(context.HasFailed());
    EXPECT_EQ(context.GetMode(), 0u);
    EXPECT_FALSE(context.SkipsIgnoredFields());
    // The constructor argument is the mode: 1 turns on skipping without string copies, and 2 turns
    // on the copies.
    EXPECT_TRUE(XMLSerialization::ReadContext(1).SkipsIgnoredFields());
    EXPECT_FALSE(XMLSerialization::ReadContext(1).KeepsStringCopies());
    EXPECT_TRUE(XMLSerialization::ReadContext(2).KeepsStringCopies());
}

TEST(XmlSerializer, NullAndEmptyInputsAreHarmless)
{
    XmlTest::ParsedText in("<x><m_iX>1</m_iX></x>");
    XMLSerialization::ReadObject(nullptr, GetTypeInfo<Inner>(), in.root, nullptr);
    Inner inner;
    // Without type information nothing is read, so m_iX stays 0 even though the document holds a
    // 1.
    XMLSerialization::ReadObject(&inner, nullptr, in.root, nullptr);
    EXPECT_EQ(inner.m_iX, 0);
    XML::Element invalid;
    XMLSerialization::ReadObject(&inner, GetTypeInfo<Inner>(), invalid, nullptr);
    XMLSerialization::WriteObject(&inner, GetTypeInfo<Inner>(), invalid, nullptr);
    // The same object, type and document give 1 once all of them are valid, so the calls above did
    // nothing because of their missing part.
    XMLSerialization::ReadObject(&inner, GetTypeInfo<Inner>(), in.root, nullptr);
    EXPECT_EQ(inner.m_iX, 1);
}
} // namespace

namespace ThreadedTest
{
// In this file only the threaded test uses these types, so no earlier test here has compiled their
// plans and the threads can meet on first use.
struct Part
{
    int32_t m_iA = 0;
    double m_dB = 0;
};
struct Whole
{
    Part m_Part;
    uint32_t m_uC = 0;
    String::Global m_sD;
};
struct Other : Part
{
    int64_t m_iE = 0;
};
} // namespace ThreadedTest

AUREVANT_REFLECT(ThreadedTest::Part, void, AUREVANT_FIELD(m_iA) AUREVANT_FIELD(m_dB))
AUREVANT_REFLECT(ThreadedTest::Whole, void, AUREVANT_FIELD(m_Part) AUREVANT_FIELD(m_uC) AUREVANT_FIELD(m_sD))
AUREVANT_REFLECT(ThreadedTest::Other, ThreadedTest::Part, AUREVANT_FIELD(m_iE))

#include <thread>

namespace
{
// Plans are compiled on first use from whichever threads get there; each thread works on
// its own documents.
TEST(XmlSerializer, ThreadsReadAndWriteAtOnce)
{
    // The threads count mismatches here and the main thread makes the one check after they finish.
    // Being atomic, the counter loses no increments.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // t is copied because the loop changes it while threads run. failures is shared by
        // reference and stays alive until all threads are joined.
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 50; ++i)
            {
                ThreadedTest::Whole whole;
                // Each thread and round gets its own number, for example 3049 for t = 3 and i =
                // 49, so data from another thread would show. Halves are exact in a double, so a
                // plain comparison is enough.
                whole.m_Part = {t * 1000 + i, i * 0.5};
                whole.m_uC = static_cast<uint32_t>(i);
                // Two threads use each text, so the same String::Global is made from several
                // threads at once.
                whole.m_sD = String::Global(t % 2 ? "odd" : "even");
                XmlTest::ParsedText out("<w/>");
                XMLSerialization::WriteObject(&whole, Serialization::GetTypeInfo<ThreadedTest::Whole>(), out.root,
                                              nullptr);
                XmlTest::ParsedText in(XmlTest::Print(out.document));
                ThreadedTest::Whole back;
                XMLSerialization::ReadObject(&back, Serialization::GetTypeInfo<ThreadedTest::Whole>(), in.root,
                                             nullptr);
                if (back.m_Part.m_iA != whole.m_Part.m_iA || back.m_Part.m_dB != whole.m_Part.m_dB ||
                    back.m_uC != whole.m_uC || back.m_sD != whole.m_sD)
                    failures.fetch_add(1);

                ThreadedTest::Other other;
                other.m_iA = i;
                other.m_iE = -i;
                XmlTest::ParsedText out2("<o/>");
                XMLSerialization::WriteObject(&other, Serialization::GetTypeInfo<ThreadedTest::Other>(), out2.root,
                                              nullptr);
                ThreadedTest::Other back2;
                // Reads straight from the tree just written, without printing and parsing, while
                // Whole above goes through text.
                XMLSerialization::ReadObject(&back2, Serialization::GetTypeInfo<ThreadedTest::Other>(), out2.root,
                                             nullptr);
                if (back2.m_iA != i || back2.m_iE != -i)
                    failures.fetch_add(1);
            }
        });
    }
    // Joining comes before the count is read, so all the work is included. A std::thread destroyed
    // while still joinable would end the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}
} // namespace
