/*
 * Compiles reflected types into cached lists of field steps and runs them to read objects from XML
 * elements or write them. ReadObject and WriteObject get a plan from the one Serializer, compiled
 * on first use, and execute it, recursing through nested plans. In a plan, leafStart -2 means a
 * handler for the whole value, -1 nothing to do, and otherwise the start of a step list, with
 * nestedStart naming a second. These lists share one table and end at a step whose field is null.
 * Compilation appends under the write lock, while execution copies steps without it.
 */
#include "XMLSerialization/Serializer.h"

#include <cstring>
#include <new>

#include "Platform/Memory.h"
#include "Platform/TempHeap.h"
#include "Serialization/Reflection/FieldAttributes.h"
#include "Serialization/Reflection/TypeInfo.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/ReadContext.h"

namespace XMLSerialization
{
void RegisterPrimitiveHandlers(); // PrimitiveHandlers.cpp

namespace
{
constexpr uint32_t kInitialSteps = 64;

// A compilation's scratch list, from the temp heap (heap when it is full).
class ScratchSteps
{
public:
    explicit ScratchSteps(uint32_t capacity)
        : m_pSteps(capacity ? static_cast<Step*>(Platform::TempHeapAllocateWithFallback(sizeof(Step) * capacity, 16))
                            : nullptr),
          m_capacity(m_pSteps ? capacity : 0)
    {
    }
    ~ScratchSteps()
    {
        if (m_pSteps != nullptr)
            Platform::TempHeapFreeWithFallback(m_pSteps);
    }
    ScratchSteps(const ScratchSteps&) = delete;
    ScratchSteps& operator=(const ScratchSteps&) = delete;

    // A capacity of the type's field count is enough, as Compile puts a field in at most one of
    // its two lists.
    void Push(const Step& step)
    {
        if (m_count < m_capacity)
            m_pSteps[m_count++] = step;
    }
    uint32_t Count() const { return m_count; }
    const Step& At(uint32_t i) const { return m_pSteps[i]; }

private:
    Step* m_pSteps;
    uint32_t m_capacity;
    uint32_t m_count = 0;
};

// The rename attribute wins over the field's own name. Reading and writing both ask here, so a
// field is looked up under the name it was written with.
const char* FieldElementName(const Reflection::FieldInfo* field, uint32_t& length)
{
    const char* name = field->name.m_sz;
    if (const Reflection::TextAttribute* rename = Reflection::FindXMLSerializationNameAttribute(field))
        name = rename->text;
    if (name == nullptr)
        name = "";
    length = static_cast<uint32_t>(std::strlen(name));
    return name;
}
} // namespace

// Registering the primitives in the Serializer constructor uses this registry, so it is complete
// before the serializer is and gets destroyed after it.
Serialization::CustomSerializerRegistry& GetReaderRegistry()
{
    static Serialization::CustomSerializerRegistry s_registry;
    return s_registry;
}

// Kept apart from the readers because both directions register under the same type names.
Serialization::CustomSerializerRegistry& GetWriterRegistry()
{
    static Serialization::CustomSerializerRegistry s_registry;
    return s_registry;
}

Serializer& Serializer::Get()
{
    static Serializer s_serializer;
    return s_serializer;
}

Serializer::Serializer()
{
    Step* steps = static_cast<Step*>(Platform::Allocate(sizeof(Step) * kInitialSteps));
    m_pSteps.store(steps, std::memory_order_relaxed);
    m_stepCapacity = steps ? kInitialSteps : 0;
    // Plans take their handlers from the registries, so the primitives must be there before the
    // first compilation.
    RegisterPrimitiveHandlers();
}

Serializer::~Serializer()
{
    Platform::Free(m_pSteps.load(std::memory_order_relaxed));
    for (Step* retired : m_RetiredSteps)
        Platform::Free(retired);
}

// Appends a step, doubling the table when it is full. The write lock must be held, as two appends
// at once would take the same slot. Growing from 64 to 256 steps retires 64 + 128 = 192, so the
// tables kept back stay smaller than the one in use.
bool Serializer::PushStep(const Step& step)
{
    Step* current = m_pSteps.load(std::memory_order_relaxed);
    if (m_stepCount == m_stepCapacity)
    {
        const uint32_t capacity = m_stepCapacity ? m_stepCapacity * 2 : kInitialSteps;
        auto* steps = static_cast<Step*>(Platform::Allocate(sizeof(Step) * capacity));
        if (steps == nullptr)
            return false;
        if (m_stepCount)
            std::memcpy(static_cast<void*>(steps), current, sizeof(Step) * m_stepCount);
        // Readers may still index the old table (steps never change once pushed): it is kept
        // until the serializer goes.
        if (current != nullptr)
            m_RetiredSteps.push_back(current);
        // Release order makes the copied steps visible to whoever loads the new pointer with
        // acquire in CopyStep.
        m_pSteps.store(steps, std::memory_order_release);
        current = steps;
        m_stepCapacity = capacity;
    }
    current[m_stepCount++] = step;
    return true;
}

// Runs under the write lock, recursion included.
bool Serializer::Compile(const Reflection::TypeInfo* type, Direction direction, Plan& out)
{
    if (type == nullptr)
        return false;
    Serialization::AddressMap<Plan, 64>& cache = direction == kRead ? m_readPlans : m_writePlans;
    // Looked up again although FindPlan has just done so: another thread may have compiled the
    // type between its two locks. Nested and base types arrive here directly.
    if (const Plan* cached = cache.Find(type->name.m_sz))
    {
        // Remembers a type with nothing to serialize, so its fields are not walked again.
        if (cached->leafStart == -1)
            return false;
        out = *cached;
        return true;
    }

    Serialization::CustomSerializerRegistry& registry = direction == kRead ? GetReaderRegistry() : GetWriterRegistry();
    // A handler for the type itself beats its fields, which are then not examined.
    Serialization::Handler whole = registry.Find(type);
    if (!whole.IsEmpty())
    {
        Plan plan{whole, -2, -2};
        // Without a slot the plan is still returned and is merely compiled again next time.
        if (Plan* slot = cache.FindOrInsert(type->name.m_sz))
            *slot = plan;
        out = plan;
        return true;
    }

    // Own steps wait in scratch lists because compiling a nested type pushes that type's steps to
    // the shared table; pushing directly would mix them into this type's lists.
    ScratchSteps leaves(type->fieldCount);
    ScratchSteps nested(type->fieldCount);
    for (uint32_t i = 0; i < type->fieldCount; ++i)
    {
        const Reflection::FieldInfo* field = &type->fields[i];
        if (Reflection::FindXMLSerializationIgnoreAttribute(field))
            continue;
        if (direction == kRead ? Reflection::FindXMLSerializationNoReadAttribute(field) != nullptr
                               : Reflection::FindXMLSerializationNoWriteAttribute(field) != nullptr)
            continue;

        Step step{};
        step.field = field;
        // A handler on the field comes before one on its type, and the type is expanded into steps
        // only when neither exists.
        const Reflection::HandlerAttribute* own = direction == kRead
                                                      ? Reflection::FindXMLDeserializationAttribute(field)
                                                      : Reflection::FindXMLSerializationAttribute(field);
        if (own != nullptr)
        {
            step.handler = own->handler;
            leaves.Push(step);
            continue;
        }
        step.handler = registry.Find(field->type);
        if (!step.handler.IsEmpty())
        {
            leaves.Push(step);
            continue;
        }
        // The step holds the nested plan by value, and its indexes stay right when the table
        // moves. A field whose type has nothing to serialize is left out.
        if (Compile(field->type, direction, step.nested))
            nested.Push(step);
    }

    Plan basePlan{};
    bool useBase = false;
    // Only step lists can be merged: a base with a whole-value handler has leafStart -2 and adds
    // no steps here.
    if (type->base != nullptr)
        useBase = Compile(type->base, direction, basePlan) && basePlan.leafStart >= 0;

    if (leaves.Count() == 0 && nested.Count() == 0 && !useBase)
    {
        if (Plan* slot = cache.FindOrInsert(type->name.m_sz))
            *slot = Plan{{}, -1, -1};
        return false;
    }

    // Reading handles the base chain's fields before the type's own; writing the reverse.
    const Step terminator{};
    // The base's list already includes the steps of its own base, so one copy covers the chain.
    // The pointer taken before the loop stays readable when a push grows the table, because the
    // old table is retired and not freed.
    auto pushBase = [&](int32_t start) {
        const Step* steps = m_pSteps.load(std::memory_order_relaxed);
        for (int32_t i = start; steps[i].field != nullptr; ++i)
        {
            const Step copy = steps[i];
            PushStep(copy);
        }
    };
    auto pushOwn = [&](const ScratchSteps& own) {
        for (uint32_t i = 0; i < own.Count(); ++i)
            PushStep(own.At(i));
    };

    // Say base leaf a, own leaf b, own nested n, and 10 steps already in the table: reading stores
    // a, b, end, n, end, giving leafStart 10 and nestedStart 13. Writing puts b before a.
    Plan plan{};
    plan.leafStart = static_cast<int32_t>(m_stepCount);
    if (direction == kRead)
    {
        if (useBase)
            pushBase(basePlan.leafStart);
        pushOwn(leaves);
    }
    else
    {
        pushOwn(leaves);
        if (useBase)
            pushBase(basePlan.leafStart);
    }
    // A real step's field points into the type's field array, so a null field can only be the end.
    // An empty list is just this step.
    PushStep(terminator);
    plan.nestedStart = static_cast<int32_t>(m_stepCount);
    if (direction == kRead)
    {
        if (useBase)
            pushBase(basePlan.nestedStart);
        pushOwn(nested);
    }
    else
    {
        pushOwn(nested);
        if (useBase)
            pushBase(basePlan.nestedStart);
    }
    if (!PushStep(terminator))
    {
        // Out of memory: the lists may be unterminated, so record nothing usable.
        if (Plan* slot = cache.FindOrInsert(type->name.m_sz))
            *slot = Plan{{}, -1, -1};
        return false;
    }
    if (Plan* slot = cache.FindOrInsert(type->name.m_sz))
        *slot = plan;
    out = plan;
    return true;
}

bool Serializer::FindPlan(const Reflection::TypeInfo* type, Direction direction, Plan& out)
{
    if (type == nullptr)
        return false;
    // Compiled plans are looked up under the read lock: documents read on many threads at
    // once would otherwise queue on the writer lock for every object.
    {
        Platform::ReadSpinLockGuard guard(m_lock);
        const Serialization::AddressMap<Plan, 64>& cache = direction == kRead ? m_readPlans : m_writePlans;
        if (const Plan* cached = cache.Find(type->name.m_sz))
        {
            if (cached->leafStart == -1)
                return false;
            out = *cached;
            return true;
        }
    }
    // The read guard has ended by now; asking for the write lock while still holding it would wait
    // on itself.
    Platform::WriteSpinLockGuard guard(m_lock);
    return Compile(type, direction, out);
}

bool Serializer::FindReadPlan(const Reflection::TypeInfo* type, Plan& out)
{
    return FindPlan(type, kRead, out);
}

bool Serializer::FindWritePlan(const Reflection::TypeInfo* type, Plan& out)
{
    return FindPlan(type, kWrite, out);
}

// Without a lock: a compilation on another thread may move the table, but the old one stays
// readable and every step a plan names was pushed before the plan was published (under the
// lock the plan was found with).
Step Serializer::CopyStep(int32_t index)
{
    return m_pSteps.load(std::memory_order_acquire)[index];
}

// Reads one field from the child element bearing its name, or else the first legacy name that
// matches. With no such child the default value is applied if the field has one; otherwise the
// member keeps what it held, so the object must be initialized beforehand.
void Serializer::ReadStep(const Step& step, bool nested, void* object, XML::Element& element, void* context)
{
    const Reflection::FieldInfo* field = step.field;
    void* value = static_cast<char*>(object) + field->offset;

    uint32_t length = 0;
    const char* name = FieldElementName(field, length);
    XML::Element child;
    bool found = element.FindChild(child, name, length);
    for (const Reflection::FieldAttribute* legacy = Reflection::FindXMLSerializationLegacyNameAttribute(field);
         !found && legacy != nullptr; legacy = Reflection::FindNextAttribute(legacy))
    {
        const char* text = static_cast<const Reflection::TextAttribute*>(legacy)->text;
        found = element.FindChild(child, text, static_cast<uint32_t>(std::strlen(text)));
    }

    if (!found)
    {
        if (const Reflection::DefaultValueAttribute* fallback = Reflection::FindDefaultValueAttribute(field))
            fallback->Apply(value);
        return;
    }

    const Serialization::HandlerContext pair{context, field};
    const Reflection::FieldAttribute* loader = Reflection::FindXMLSerializationLegacyLoadAttribute(field);
    if (loader != nullptr)
    {
        // An element without a version attribute counts as version 1. With loaders for 1 and 2,
        // such an element goes to loader 1, while one stamped 3 by WriteStep matches none and
        // takes the normal read below.
        uint32_t version = 1;
        XMLSerialization::Attribute versionAttribute;
        if (child.FindAttribute(versionAttribute, "version", 7))
            versionAttribute.ReadUInt32(version);
        for (; loader != nullptr; loader = Reflection::FindNextAttribute(loader))
        {
            const auto* legacy = static_cast<const Reflection::LegacyLoadAttribute*>(loader);
            if (legacy->version == version)
            {
                // The loader replaces the normal read and fills the same member from the same
                // child.
                legacy->handler.Call(value, child, pair);
                return;
            }
        }
    }

    if (nested)
        ExecuteRead(step.nested, value, child, context);
    else
        step.handler.Call(value, child, pair);
}

// Writes one field as a new child under its current name. Legacy names and default values play no
// part, so a member equal to its default is written too.
void Serializer::WriteStep(const Step& step, bool nested, const void* object, XML::Element& element, void* context)
{
    const Reflection::FieldInfo* field = step.field;
    // Read and write handlers share one signature with a mutable pointer, hence the cast; a write
    // handler must leave the value alone.
    void* value = const_cast<char*>(static_cast<const char*>(object)) + field->offset;

    XML::Element child;
    if (!element.AddChild(child))
        return;
    uint32_t length = 0;
    const char* name = FieldElementName(field, length);
    child.SetName(name, length);

    if (nested)
        ExecuteWrite(step.nested, value, child, context);
    else
        step.handler.Call(value, child, Serialization::HandlerContext{context, field});

    const Reflection::FieldAttribute* loader = Reflection::FindXMLSerializationLegacyLoadAttribute(field);
    if (loader != nullptr)
    {
        // The loaders' order is not relied on: versions 2 then 1 still give 2, and the stamp
        // becomes 3, which none of them claims.
        uint32_t newest = 0;
        for (; loader != nullptr; loader = Reflection::FindNextAttribute(loader))
        {
            const uint32_t version = static_cast<const Reflection::LegacyLoadAttribute*>(loader)->version;
            if (version > newest)
                newest = version;
        }
        XMLSerialization::Attribute versionAttribute;
        if (child.AddAttribute(versionAttribute))
        {
            versionAttribute.SetName("version", 7);
            versionAttribute.SetValueUInt(newest + 1);
        }
    }
}

// Nested fields are read before leaf fields, whatever their declaration order, and the context
// passes unchanged to every level.
void Serializer::ExecuteRead(const Plan& plan, void* object, XML::Element& element, void* context)
{
    if (plan.leafStart == -2)
    {
        // No field is involved at this level, so a whole-value handler must cope with a null field
        // in its context.
        plan.handler.Call(object, element, Serialization::HandlerContext{context, nullptr});
        return;
    }
    if (plan.leafStart < 0)
        return;
    for (int32_t i = plan.nestedStart;; ++i)
    {
        const Step step = CopyStep(i);
        if (step.field == nullptr)
            break;
        ReadStep(step, true, object, element, context);
    }
    for (int32_t i = plan.leafStart;; ++i)
    {
        const Step step = CopyStep(i);
        if (step.field == nullptr)
            break;
        ReadStep(step, false, object, element, context);
    }
}

// Here the walk's order shows in the document: children for nested fields precede those for leaf
// fields. ReadStep looks children up by name and so does not depend on it.
void Serializer::ExecuteWrite(const Plan& plan, const void* object, XML::Element& element, void* context)
{
    if (plan.leafStart == -2)
    {
        plan.handler.Call(const_cast<void*>(object), element, Serialization::HandlerContext{context, nullptr});
        return;
    }
    if (plan.leafStart < 0)
        return;
    for (int32_t i = plan.nestedStart;; ++i)
    {
        const Step step = CopyStep(i);
        if (step.field == nullptr)
            break;
        WriteStep(step, true, object, element, context);
    }
    for (int32_t i = plan.leafStart;; ++i)
    {
        const Step step = CopyStep(i);
        if (step.field == nullptr)
            break;
        WriteStep(step, false, object, element, context);
    }
}

void ReadObject(void* object, const Reflection::TypeInfo* type, XML::Element& element, void* context)
{
    if (object == nullptr)
        return;
    Serializer& serializer = Serializer::Get();
    Plan plan;
    // A type with nothing to read leaves the object untouched, and the caller is not told.
    if (serializer.FindReadPlan(type, plan))
        serializer.ExecuteRead(plan, object, element, context);
}

void WriteObject(const void* object, const Reflection::TypeInfo* type, XML::Element& element, void* context)
{
    if (object == nullptr)
        return;
    Serializer& serializer = Serializer::Get();
    Plan plan;
    if (serializer.FindWritePlan(type, plan))
        serializer.ExecuteWrite(plan, object, element, context);
}

// The address must have room for type->size bytes, aligned for the type. Whatever lies there is
// overwritten without being destroyed.
void ConstructAndReadObject(void* address, const Reflection::TypeInfo* type, XML::Element& element, void* context)
{
    if (address == nullptr || type == nullptr)
        return;
    // Fields absent from the XML may be skipped by the read, so the memory needs defined contents
    // first; zeros serve when the type has no constructor function.
    if (type->construct != nullptr)
        type->construct(address);
    else
        std::memset(address, 0, type->size);
    if (context != nullptr)
    {
        ReadObject(address, type, element, context);
        return;
    }
    // This context frees its arena on return, so a caller that needs memory allocated from the
    // context to last must pass its own.
    ReadContext defaults;
    ReadObject(address, type, element, &defaults);
}
} // namespace XMLSerialization
