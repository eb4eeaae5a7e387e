/*
 * Tests objects reached through pointers, which are stored once as named and typed children of an
 * Instances element and found again by name. The handlers write the target's name as the field's
 * text and call WritePointerInstance, or pass the field's element to ReadPointerInstance, which
 * creates the object on the first reference and returns the same one for later references. Some
 * tests go the whole way through WriteObject and ReadObject; others resolve hand-written
 * references directly. The objects created by reading belong to the test, which frees them through
 * Owned.
 */
#include <string>

#include <gtest/gtest.h>

#include "Platform/Memory.h"
#include "SerializerFixtures.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Instances.h"
#include "XMLSerialization/Serializer.h"
#include "XmlTestSupport.h"

using namespace SerializerTest;
using Serialization::GetTypeInfo;

namespace SerializerTest
{
// The value is the address of the pointer field, not of the object, hence the cast to a pointer to
// a pointer. A null pointer counts as success and leaves the element empty.
bool WriteShared(void* value, XML::Element& element, Serialization::HandlerContext context)
{
    const Shared* shared = *static_cast<Shared* const*>(value);
    if (shared == nullptr)
        return true;
    // This text is the key by which reading finds the instance, so it must be the same name that
    // is passed to WritePointerInstance.
    element.SetValueString(shared->m_sName.m_sz);
    return XMLSerialization::WritePointerInstance(shared, GetTypeInfo<Shared>(), shared->m_sName.m_sz, element,
                                                  context.context);
}

// The slot is passed with its own pointer type, against which the type named in the file is
// checked.
bool ReadShared(void* value, XML::Element& element, Serialization::HandlerContext context)
{
    return XMLSerialization::ReadPointerInstance(*static_cast<Shared**>(value), element, context.context);
}

// Writing the target writes its own m_pNext, which leads back into this handler. A ring ends
// because an instance that is already present is not written a second time.
bool WriteChain(void* value, XML::Element& element, Serialization::HandlerContext context)
{
    const Chain* next = *static_cast<Chain* const*>(value);
    if (next == nullptr)
        return true;
    element.SetValueString(next->m_sName.m_sz);
    return XMLSerialization::WritePointerInstance(next, GetTypeInfo<Chain>(), next->m_sName.m_sz, element,
                                                  context.context);
}

// Called again while the target's own fields are read, so each link of a chain nests one read
// deeper.
bool ReadChain(void* value, XML::Element& element, Serialization::HandlerContext context)
{
    return XMLSerialization::ReadPointerInstance(*static_cast<Chain**>(value), element, context.context);
}
} // namespace SerializerTest

namespace
{
// Frees what ReadPointerInstance created (the types here need no destructor).
struct Owned
{
    // Runs at scope end, also when a failed assertion leaves the test early.
    ~Owned()
    {
        for (void* p : objects)
            Platform::Free(p);
    }
    // Skips null, which is what a refused read leaves, and pointers already held: two slots may
    // share one object, and it must be freed once.
    void Add(void* p)
    {
        for (void* q : objects)
            if (q == p)
                return;
        if (p)
            objects.push_back(p);
    }
    std::vector<void*> objects;
};

TEST(XmlInstances, SharedObjectIsWrittenOnceAndReadOnce)
{
    Shared shared;
    shared.m_sName = String::Global("theShared");
    shared.m_iValue = 41;
    Holder holder;
    holder.m_pFirst = &shared;
    // Both fields point to one object, so the text must hold two references but a single instance.
    holder.m_pSecond = &shared;

    XmlTest::ParsedText out("<Holder/>");
    XMLSerialization::WriteObject(&holder, GetTypeInfo<Holder>(), out.root, nullptr);
    const std::string text = XmlTest::Print(out.document);
    EXPECT_NE(text.find("<Instances><theShared Type=\"SerializerTest::Shared\">"), std::string::npos) << text;
    // The inner search finds the first match and the outer one starts a character behind it, so
    // npos means that there is no second instance.
    EXPECT_EQ(text.find("theShared Type", text.find("theShared Type") + 1), std::string::npos) << text;

    XmlTest::ParsedText in(text);
    ASSERT_TRUE(in.ok);
    // Printed from the parsed document and not taken from the text, so the comparison at the end
    // sets two outputs of the same printer side by side.
    const std::string before = XmlTest::Print(in.document);
    Holder back;
    XMLSerialization::ReadObject(&back, GetTypeInfo<Holder>(), in.root, nullptr);
    Owned owned;
    owned.Add(back.m_pFirst);
    ASSERT_NE(back.m_pFirst, nullptr);
    EXPECT_EQ(back.m_pFirst, back.m_pSecond);
    EXPECT_EQ(back.m_pFirst->m_iValue, 41);
    EXPECT_EQ(back.m_pFirst->m_sName, shared.m_sName);
    // Reading leaves the document as it was: no "Claimed" or any other mark.
    EXPECT_EQ(XmlTest::Print(in.document), before);
}

// Both fields refer to the instance a. The Claimed attribute imitates a stored address, which
// reading must treat as plain data.
const char* const kInstancesText =
    "<Holder><m_pFirst>a</m_pFirst><m_pSecond>a</m_pSecond></Holder>"
    "<Instances>"
    "<a Type='%TYPE%' Claimed='0x12345678'><m_iValue>3</m_iValue><m_iExtra>4</m_iExtra></a>"
    "</Instances>";

// Replaces the six characters of the placeholder, which occurs once. An empty argument gives an
// empty Type attribute.
std::string WithType(const char* type)
{
    std::string text = kInstancesText;
    text.replace(text.find("%TYPE%"), 6, type);
    return text;
}

TEST(XmlInstances, TypeMustFitTheSlot)
{
    // Make the candidate types known by name, as their getters do at start-up.
    GetTypeInfo<SharedDerived>();
    GetTypeInfo<Unrelated>();

    // A type derived from the slot's type fits as well. A known but unrelated type, an unknown
    // name and an empty name are refused.
    const struct
    {
        const char* type;
        bool accepted;
    } cases[] = {
        {"SerializerTest::Shared", true},           {"SerializerTest::SharedDerived", true},
        {"SerializerTest::Unrelated", false},       {"SerializerTest::Holder", false},
        {"SerializerTest::NeverRegistered", false}, {"", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Parsed anew in each round, so no object claimed in one case can satisfy the next.
        XmlTest::ParsedText in(WithType(c.type));
        ASSERT_TRUE(in.ok);
        XML::Element reference;
        ASSERT_TRUE(in.root.FindChild(reference, "m_pFirst"));
        // A value that is neither null nor a real object: a refused read has to overwrite it with
        // null, not just leave it alone. It is dereferenced only after a success.
        Shared* slot = reinterpret_cast<Shared*>(0x1);
        const bool ok = XMLSerialization::ReadPointerInstance(slot, reference, nullptr);
        Owned owned;
        owned.Add(slot);
        EXPECT_EQ(ok, c.accepted);
        EXPECT_EQ(slot != nullptr, c.accepted);
        if (ok)
        {
            // The "Claimed" attribute from the file did not stand for an object.
            EXPECT_EQ(slot->m_iValue, 3);
        }
    }
}

TEST(XmlInstances, LaterReferencesAreCheckedAgainstTheClaim)
{
    GetTypeInfo<SharedDerived>();
    GetTypeInfo<Unrelated>();
    XmlTest::ParsedText in(WithType("SerializerTest::SharedDerived"));
    ASSERT_TRUE(in.ok);
    XML::Element first, second;
    in.root.FindChild(first, "m_pFirst");
    in.root.FindChild(second, "m_pSecond");
    Owned owned;

    Shared* asBase = nullptr;
    ASSERT_TRUE(XMLSerialization::ReadPointerInstance(asBase, first, nullptr));
    owned.Add(asBase);
    // The downcast is valid because the object was created with the type named in the file, not
    // that of the slot. The 4 shows that the derived fields were read too.
    EXPECT_EQ(static_cast<SharedDerived*>(asBase)->m_iExtra, 4);

    // The second reference creates nothing. It gets the existing object, whose real type is
    // checked against the new slot, so a derived slot accepts what a base slot had claimed.
    SharedDerived* asDerived = nullptr;
    ASSERT_TRUE(XMLSerialization::ReadPointerInstance(asDerived, second, nullptr));
    EXPECT_EQ(static_cast<Shared*>(asDerived), asBase);

    Unrelated* wrong = reinterpret_cast<Unrelated*>(0x1);
    EXPECT_FALSE(XMLSerialization::ReadPointerInstance(wrong, second, nullptr));
    EXPECT_EQ(wrong, nullptr);

    // A reload forgets the claims: the same reference makes a new object.
    std::vector<char> again(in.buffer);
    XMLSerialization::Document& document = in.document;
    std::string text = WithType("SerializerTest::SharedDerived");
    // The parse altered the first buffer, so the reload gets a fresh copy. The document points
    // into it from here on, and it must stay alive while the handles are used.
    std::vector<char> fresh(text.begin(), text.end());
    fresh.push_back('\0');
    ASSERT_TRUE(document.Parse(fresh.data()));
    XML::Element root, reference;
    document.GetRootElement(root);
    root.FindChild(reference, "m_pFirst");
    Shared* other = nullptr;
    ASSERT_TRUE(XMLSerialization::ReadPointerInstance(other, reference, nullptr));
    owned.Add(other);
    // The first object is still held by owned, so its address can't have been reused, and a
    // different address does mean a new object.
    EXPECT_NE(other, asBase);
}

TEST(XmlInstances, MissingPiecesFail)
{
    // Each text lacks one thing: the Instances element, an instance with the name asked for, the
    // Type attribute, or the name in the reference itself.
    const char* texts[] = {
        "<Holder><m_pFirst>a</m_pFirst></Holder>", // no Instances
        "<Holder><m_pFirst>b</m_pFirst></Holder><Instances><a Type='SerializerTest::Shared'/></Instances>",
        "<Holder><m_pFirst>a</m_pFirst></Holder><Instances><a/></Instances>", // no Type
        "<Holder><m_pFirst></m_pFirst></Holder><Instances><a Type='SerializerTest::Shared'/></Instances>",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        XmlTest::ParsedText in(text);
        ASSERT_TRUE(in.ok);
        XML::Element reference;
        in.root.FindChild(reference, "m_pFirst");
        Shared* slot = reinterpret_cast<Shared*>(0x1);
        EXPECT_FALSE(XMLSerialization::ReadPointerInstance(slot, reference, nullptr));
        EXPECT_EQ(slot, nullptr);
    }
}

// The object read into is a copy outside the Instances element, so its pointer leads to a new
// object and not back to itself. That new object refers to its own name while its fields are being
// read, so it must already be claimed by then; otherwise each reference would create yet another
// object.
TEST(XmlInstances, SelfReferenceResolvesToItself)
{
    Chain loop;
    loop.m_sName = String::Global("loop");
    loop.m_pNext = &loop;
    XmlTest::ParsedText out("<Chain/>");
    XMLSerialization::WriteObject(&loop, GetTypeInfo<Chain>(), out.root, nullptr);
    const std::string text = XmlTest::Print(out.document);

    XmlTest::ParsedText in(text);
    ASSERT_TRUE(in.ok);
    Chain back;
    XMLSerialization::ReadObject(&back, GetTypeInfo<Chain>(), in.root, nullptr);
    Owned owned;
    owned.Add(back.m_pNext);
    ASSERT_NE(back.m_pNext, nullptr);
    EXPECT_EQ(back.m_pNext->m_pNext, back.m_pNext);
    EXPECT_EQ(back.m_pNext->m_sName, loop.m_sName);
}

// Instances that each refer to the next nest the reading without deepening the tree. A long
// chain in a file stops at the limit instead of exhausting the stack.
TEST(XmlInstances, LongChainStopsAtTheNestingLimit)
{
    // Well past the limit of 256 links; a longer chain shows nothing more.
    constexpr int kLinks = 1000;
    // Each instance refers to the one after it, so c0 needs c1, which needs c2, and so on. The
    // tree itself stays shallow, and the parser's own limit on element depth does not apply.
    std::string text = "<Chain><m_pNext>c0</m_pNext></Chain><Instances>";
    for (int i = 0; i < kLinks; ++i)
        text += "<c" + std::to_string(i) + " Type='SerializerTest::Chain'><m_pNext>c" + std::to_string(i + 1) +
                "</m_pNext></c" + std::to_string(i) + ">";
    text += "</Instances>";
    XmlTest::ParsedText in(text);
    ASSERT_TRUE(in.ok);

    Chain back;
    XMLSerialization::ReadObject(&back, GetTypeInfo<Chain>(), in.root, nullptr);
    Owned owned;
    int links = 0;
    // The link at which reading stopped has a null pointer, which ends this loop.
    for (Chain* link = back.m_pNext; link != nullptr; link = link->m_pNext)
    {
        owned.Add(link);
        ++links;
    }
    // The objects are c0 to c255; the reference to c256 is the first one refused.
    EXPECT_EQ(links, 256);

    // A chain within the limit is read whole.
    std::string shortText = "<Chain><m_pNext>c0</m_pNext></Chain><Instances>";
    // The last instance has no m_pNext, so this chain ends by itself after c0 to c9.
    for (int i = 0; i < 10; ++i)
        shortText += "<c" + std::to_string(i) + " Type='SerializerTest::Chain'>" +
                     (i < 9 ? "<m_pNext>c" + std::to_string(i + 1) + "</m_pNext>" : std::string()) + "</c" +
                     std::to_string(i) + ">";
    shortText += "</Instances>";
    XmlTest::ParsedText shortIn(shortText);
    ASSERT_TRUE(shortIn.ok);
    Chain shortBack;
    XMLSerialization::ReadObject(&shortBack, GetTypeInfo<Chain>(), shortIn.root, nullptr);
    links = 0;
    for (Chain* link = shortBack.m_pNext; link != nullptr; link = link->m_pNext)
    {
        owned.Add(link);
        ++links;
    }
    EXPECT_EQ(links, 10);
}

// Instances are found through an index of the document; it must follow the tree when
// elements are renamed or instances are added after the first lookup.
TEST(XmlInstances, LookupFollowsRenamesAndNewInstances)
{
    GetTypeInfo<Shared>();
    XmlTest::ParsedText in("<Holder><m_pFirst>a</m_pFirst><m_pSecond>b</m_pSecond></Holder><Instances>"
                           "<a Type='SerializerTest::Shared'><m_iValue>1</m_iValue></a>"
                           "<a Type='SerializerTest::Shared'><m_iValue>2</m_iValue></a></Instances>");
    ASSERT_TRUE(in.ok);
    XML::Element first, second, top, instances, original, duplicate;
    ASSERT_TRUE(in.root.FindChild(first, "m_pFirst"));
    ASSERT_TRUE(in.root.FindChild(second, "m_pSecond"));
    // Instances stands beside the Holder and not inside it, so it is reached from the element
    // above the root.
    ASSERT_TRUE(in.document.GetDocumentElement(top));
    ASSERT_TRUE(top.FindChild(instances, "Instances"));
    Owned owned;

    // Of two instances with one name, the first is the one.
    Shared* a = nullptr;
    ASSERT_TRUE(XMLSerialization::ReadPointerInstance(a, first, nullptr));
    owned.Add(a);
    EXPECT_EQ(a->m_iValue, 1);
    Shared* b = nullptr;
    // No instance is called b yet. This miss must not be remembered, because the same reference
    // has to succeed after the rename below.
    EXPECT_FALSE(XMLSerialization::ReadPointerInstance(b, second, nullptr));

    // Renaming the second one makes it findable under its new name.
    ASSERT_TRUE(instances.FindChild(original, "a"));
    // Searching on from the first a gives the second one, which the lookups so far have passed
    // over.
    ASSERT_TRUE(original.FindNextSibling(duplicate, "a"));
    ASSERT_TRUE(duplicate.SetNameString("b"));
    ASSERT_TRUE(XMLSerialization::ReadPointerInstance(b, second, nullptr));
    owned.Add(b);
    EXPECT_EQ(b->m_iValue, 2);

    // An instance written after the lookups is found too.
    Shared written;
    written.m_sName = String::Global("c");
    written.m_iValue = 7;
    ASSERT_TRUE(XMLSerialization::WritePointerInstance(&written, GetTypeInfo<Shared>(), "c", in.root, nullptr));
    // The reference that was resolved as a now names c. The lookup goes by its current text, so it
    // must not return the object claimed before.
    ASSERT_TRUE(first.SetValueString("c"));
    Shared* c = nullptr;
    ASSERT_TRUE(XMLSerialization::ReadPointerInstance(c, first, nullptr));
    owned.Add(c);
    EXPECT_EQ(c->m_iValue, 7);

    // Once the element is no longer "Instances", nothing is found by name, claimed or not.
    ASSERT_TRUE(instances.SetNameString("Elsewhere"));
    Shared* again = nullptr;
    EXPECT_FALSE(XMLSerialization::ReadPointerInstance(again, second, nullptr));
    EXPECT_EQ(again, nullptr);
}

TEST(XmlInstances, WriteNeedsADocument)
{
    Shared shared;
    XML::Element invalid;
    // An invalid element leads to no document, so there is nowhere to put an instance.
    EXPECT_FALSE(XMLSerialization::WritePointerInstance(&shared, GetTypeInfo<Shared>(), "x", invalid, nullptr));
    XmlTest::ParsedText out("<r/>");
    // An empty name is refused, since no reference could find the instance by it.
    EXPECT_FALSE(XMLSerialization::WritePointerInstance(&shared, GetTypeInfo<Shared>(), "", out.root, nullptr));
    EXPECT_TRUE(XMLSerialization::WritePointerInstance(&shared, GetTypeInfo<Shared>(), "x", out.root, nullptr));
    // Writing the same object under the same name again succeeds but adds nothing, hence the
    // single child counted below.
    EXPECT_TRUE(XMLSerialization::WritePointerInstance(&shared, GetTypeInfo<Shared>(), "x", out.root, nullptr));
    XML::Element top, instances;
    out.document.GetDocumentElement(top);
    ASSERT_TRUE(top.FindChild(instances, "Instances"));
    EXPECT_EQ(instances.CountChildren(1), 1u);
}
} // namespace
