/*
 * Checks what asset values report when they are bound, validated or asked for their object
 * references, and the exact text of each diagnostic. Bind looks an entity up by instance type and
 * name, then checks its class against the parameter, and adds a coded diagnostic to a list when
 * either step fails. The bind tests share a fixture with three entities and one parameter. Message
 * turns a diagnostic into a string through a caller-supplied allocator and checks the allocation
 * request on the way.
 */
#include "BLP/AssetObjects/Diagnostics.h"
#include "BLP/AssetObjects/Values.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
using AssetObjects::InstanceType;

// Formats with a heap allocator the test frees; checks the requested size and alignment.
std::string Message(const AssetObjects::Diagnostic& diagnostic)
{
    struct Request
    {
        size_t size = 0;
        size_t alignment = 0;
    } request;
    // The callback captures nothing, so the request record travels through the user pointer. The
    // size is stored before it is rounded up, because aligned_alloc wants a multiple of the
    // alignment: a request for 59 bytes is recorded as 59 and allocated as 64.
    const AssetObjects::TextAllocator allocator{[](void* user, size_t size, size_t alignment) -> void* {
                                                    auto* r = static_cast<Request*>(user);
                                                    r->size = size;
                                                    r->alignment = alignment;
                                                    return std::aligned_alloc(16, (size + 15) / 16 * 16);
                                                },
                                                &request};
    char* text = diagnostic.Format(allocator);
    // The marker matches no expected message, so a refused allocation fails the comparison instead
    // of reading a null pointer.
    if (text == nullptr)
        return "<null>";
    std::string result = text;
    // The request must be exactly the text plus its terminating zero, so any slack or shortfall in
    // the size calculation fails here.
    EXPECT_EQ(request.size, result.size() + 1);
    EXPECT_EQ(request.alignment, 16u);
    std::free(text);
    return result;
}

// A library of three entities, and a parameter accepting "Building" objects.
struct AssetValueBindTest : testing::Test
{
    // The list stores addresses of fixture members. That works because members are constructed
    // before this body runs and live as long as the list does.
    AssetValueBindTest()
    {
        param.name = "Mesh";
        param.acceptedClasses.Append()->Assign("Prop");
        param.acceptedClasses.Append()->Assign("Building");
        for (const AssetObjects::Entity* entity : {&tower, &tree, &ghost})
            *entities.Append() = entity;
    }
    std::unique_ptr<AssetObjects::ObjectValue> Object(const char* name, InstanceType type)
    {
        auto value = std::make_unique<AssetObjects::ObjectValue>();
        value->m_ParamName.Assign("Mesh");
        value->m_ObjectName.Assign(name);
        value->m_eObjectType = type;
        value->m_pParamDesc = &param;
        // Starting from a non-null pointer makes the null results meaningful: a Bind that left the
        // field alone would fail those cases.
        value->m_pObject = &param; // stale from an earlier bind
        return value;
    }

    // The classes come before the entities that take their addresses.
    AssetObjects::ClassDesc building{"Building"};
    AssetObjects::ClassDesc plant{"Plant"};
    AssetObjects::Entity tower{"Tower", InstanceType::GEOMETRY, &building, "Building"};
    AssetObjects::Entity tree{"Tree", InstanceType::GEOMETRY, &plant, "Plant"};
    // This entity has a class name but no class behind it, which leads to code 23 rather than to
    // the rejected-class code 19.
    AssetObjects::Entity ghost{"Ghost", InstanceType::ASSET, nullptr, "Spirit"};
    AssetObjects::ParamDesc param;
    AssetObjects::EntityList entities;
    AssetObjects::DiagnosticList diagnostics;
    int context = 0;
};

TEST_F(AssetValueBindTest, BindFindsTheEntityByTypeAndNameAndChecksItsClass)
{
    const struct
    {
        const char* name;
        const char* object;
        InstanceType type;
        // Bind can succeed without finding anything: an empty name or the INVALID type yields true
        // with a null result, since there is nothing to look up.
        bool bound;
        const AssetObjects::Entity* result;
        int32_t code; // 0: no diagnostic
        std::string message;
    } cases[] = {
        {"accepted class", "Tower", InstanceType::GEOMETRY, true, &tower, 0, ""},
        {"empty name", "", InstanceType::GEOMETRY, true, nullptr, 0, ""},
        {"no instance type", "Tower", InstanceType::INVALID, true, nullptr, 0, ""},
        {"right name, other instance type", "Tower", InstanceType::TEXTURE, false, nullptr, 18,
         "Entity: 'Tower' bound to parameter: 'Mesh' does not exist.\n"},
        {"name compared byte for byte", "tower", InstanceType::GEOMETRY, false, nullptr, 18,
         "Entity: 'tower' bound to parameter: 'Mesh' does not exist.\n"},
        {"class the parameter does not accept", "Tree", InstanceType::GEOMETRY, false, nullptr, 19,
         "Entity: 'Tree' has class: 'Plant', but is bound to parameter: 'Mesh' which does not accept this class.\n"},
        {"class that does not exist", "Ghost", InstanceType::ASSET, false, nullptr, 23,
         "Object: 'Ghost' has class 'Spirit' but no class with this name exists\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        diagnostics.Clear();
        auto value = Object(c.object, c.type);
        EXPECT_EQ(value->Bind(diagnostics, entities, &context), c.bound);
        EXPECT_EQ(value->m_pObject, c.result);
        // This has to be an ASSERT, because the lines below read the first diagnostic.
        ASSERT_EQ(diagnostics.Count(), c.code == 0 ? 0u : 1u);
        if (c.code == 0)
            continue;
        EXPECT_EQ(diagnostics.At(0)->m_nCode, c.code);
        EXPECT_EQ(Message(*diagnostics.At(0)), c.message);
    }
    // Every other kind has nothing to bind.
    AssetObjects::FloatValue speed;
    EXPECT_TRUE(speed.Bind(diagnostics, entities, &context));
}

TEST_F(AssetValueBindTest, MissingEntityKeepsTheParameterValueAndContext)
{
    auto value = Object("Nowhere", InstanceType::GEOMETRY);
    EXPECT_FALSE(value->Bind(diagnostics, entities, &context));
    ASSERT_EQ(diagnostics.Count(), 1u);
    // The cast is unchecked. It holds because a name that no entity has is reported as a missing
    // entity, code 18.
    const auto* missing = static_cast<const AssetObjects::MissingEntityDiagnostic*>(diagnostics.At(0));
    EXPECT_EQ(missing->m_pParam, &param);
    EXPECT_EQ(missing->m_pValue, value.get());
    // The context is an opaque pointer handed through unchanged; only its address matters, so the
    // fixture uses a plain int.
    EXPECT_EQ(missing->m_pContext, &context);
}

TEST(AssetValueDiagnostics, ValidateComparesTheTypeCodeOfKindsThatHaveOne)
{
    AssetObjects::FloatValue f;
    AssetObjects::IntValue i;
    AssetObjects::BoolValue b;
    AssetObjects::RGBValue rgb;
    AssetObjects::StringValue s;
    AssetObjects::ObjectValue o;
    AssetObjects::CollectionValue c;
    AssetObjects::Coord2DValue c2;
    AssetObjects::Coord3DValue c3;
    AssetObjects::BLPEntryValue e;
    AssetObjects::ArtDefReferenceValue r;
    const struct
    {
        AssetObjects::Value* value;
        // False marks the kinds whose Validate doesn't look at the type code, so they still pass
        // after it is damaged.
        bool checked;
    } kinds[] = {{&f, true}, {&i, true},   {&b, true},   {&rgb, true}, {&s, true}, {&o, true},
                 {&c, true}, {&c2, false}, {&c3, false}, {&e, false},  {&r, false}};
    for (const auto& kind : kinds)
    {
        // The trace is built before the damage, so a failure names the original type code.
        SCOPED_TRACE(int(kind.value->m_eType));
        AssetObjects::DiagnosticList diagnostics;
        EXPECT_TRUE(kind.value->Validate(diagnostics));
        // The new code always differs from the old one: 0 becomes 3 and everything else becomes 0.
        kind.value->m_eType = AssetObjects::ValueType(int32_t(kind.value->m_eType) == 0 ? 3 : 0); // damaged
        EXPECT_EQ(kind.value->Validate(diagnostics), !kind.checked);
        ASSERT_EQ(diagnostics.Count(), kind.checked ? 1u : 0u);
        if (!kind.checked)
            continue;
        EXPECT_EQ(diagnostics.At(0)->m_nCode, 35);
        char address[32];
        // %p output depends on the platform, so the expected address is formatted here rather than
        // written out.
        std::snprintf(address, sizeof address, "%p", static_cast<const void*>(kind.value));
        EXPECT_EQ(Message(*diagnostics.At(0)),
                  "Corrupt object at address: " + std::string(address) + ".  THIS IS VERY BAD!\n");
    }
}

TEST(AssetValueDiagnostics, ObjectReferencesAreReportedInOrderWithoutEmptyOrTypelessOnes)
{
    AssetObjects::CollectionValue collection;
    collection.m_eValueType = AssetObjects::ValueType::OBJECT;
    const struct
    {
        const char* name;
        InstanceType type;
    } members[] = {{"Tower", InstanceType::GEOMETRY},
                   {"", InstanceType::GEOMETRY},
                   {"Typeless", InstanceType::INVALID},
                   {"Brick", InstanceType::TEXTURE}};
    for (const auto& member : members)
    {
        // The local value dies at the end of each pass, so the collection has to hold copies for
        // the later resolve to work.
        AssetObjects::ObjectValue value;
        value.m_ObjectName.Assign(member.name);
        value.m_eObjectType = member.type;
        ASSERT_NE(AssetObjects::AppendCopy(collection.m_Values, value), nullptr);
    }
    // A float among the members of an OBJECT collection must be passed over, not read as an object
    // reference.
    AssetObjects::FloatValue unrelated;
    ASSERT_NE(AssetObjects::AppendCopy(collection.m_Values, unrelated), nullptr);

    std::vector<std::pair<InstanceType, std::string>> seen;
    // The callback copies each name into a string, so the comparison doesn't depend on how long
    // the pointer stays valid.
    const AssetObjects::ObjectResolver resolver{[](void* user, InstanceType type, const char* name) {
                                                    static_cast<decltype(seen)*>(user)->emplace_back(type, name);
                                                },
                                                &seen};
    collection.ResolveObjects(resolver);
    EXPECT_EQ(seen, (std::vector<std::pair<InstanceType, std::string>>{{InstanceType::GEOMETRY, "Tower"},
                                                                       {InstanceType::TEXTURE, "Brick"}}));
}

TEST(AssetValueDiagnostics, EveryDiagnosticFormatsItsMessage)
{
    AssetObjects::ObjectValue value;
    value.m_ObjectName.Assign("Tower");
    AssetObjects::ParamDesc param;
    param.name = "Mesh";
    AssetObjects::ClassDesc building{"Building"};
    // The entity's class name is spelled differently from its linked class, so the messages show
    // their source: the rejected-class text prints "Building" from the class, the unknown-class
    // text prints "Bulding".
    const AssetObjects::Entity entity{"Tower", InstanceType::GEOMETRY, &building, "Bulding"};
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&value));
    const AssetObjects::CorruptObjectDiagnostic corrupt(&value);
    const AssetObjects::MissingEntityDiagnostic missing(&param, &value, nullptr);
    const AssetObjects::RejectedClassDiagnostic rejected(&param, &value, nullptr, &entity);
    const AssetObjects::UnknownClassDiagnostic unknown(InstanceType::GEOMETRY, "Bulding", &entity);
    // Without a parameter the message keeps its shape and prints an empty name between the quotes.
    const AssetObjects::MissingEntityDiagnostic noParam(nullptr, &value, nullptr);
    const struct
    {
        const AssetObjects::Diagnostic* diagnostic;
        int32_t code;
        std::string message;
    } cases[] = {
        {&corrupt, 35, "Corrupt object at address: " + std::string(address) + ".  THIS IS VERY BAD!\n"},
        {&missing, 18, "Entity: 'Tower' bound to parameter: 'Mesh' does not exist.\n"},
        {&rejected, 19,
         "Entity: 'Tower' has class: 'Building', but is bound to parameter: 'Mesh' which does not accept this class.\n"},
        {&unknown, 23, "Object: 'Tower' has class 'Bulding' but no class with this name exists\n"},
        {&noParam, 18, "Entity: 'Tower' bound to parameter: '' does not exist.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.diagnostic->m_nCode, c.code);
        EXPECT_EQ(Message(*c.diagnostic), c.message);
    }
    // An allocator that gives nothing: no text, no crash.
    const AssetObjects::TextAllocator refusing{[](void*, size_t, size_t) -> void* { return nullptr; }, nullptr};
    EXPECT_EQ(missing.Format(refusing), nullptr);
}
} // namespace
