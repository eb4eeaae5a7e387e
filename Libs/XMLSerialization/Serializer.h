#pragma once
// Reads and writes reflected objects as XML, field by field, driven by their descriptors and
// field attributes. Every field becomes a child element named after the field (or its name
// attribute); registered types are converted whole by handlers from the reader and writer
// registries; composite types recurse; base-class fields are included. Per type and
// direction one plan (a flat list of steps) is compiled once and kept for the process.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Platform/SpinLock.h"
#include "Serialization/AddressMap.h"
#include "Serialization/CustomSerializerRegistry.h"
#include "Serialization/Handler.h"

namespace Reflection
{
struct TypeInfo;
struct FieldInfo;
} // namespace Reflection
namespace XML
{
class Element;
}

namespace XMLSerialization
{
// leafStart: -2 when `handler` converts the whole value, -1 (cached) when the type has
// nothing to convert. Each list runs from its start to the next terminator step.
struct Plan
{
    Serialization::Handler handler;
    int32_t leafStart;
    int32_t nestedStart;
};

struct Step
{
    const Reflection::FieldInfo* field; // null in a terminator
    Serialization::Handler handler;     // leaf steps
    Plan nested;                        // nested steps
};

class Serializer
{
public:
    static Serializer& Get();

    // The plan of the type, compiled on first use; false when it has nothing to convert.
    bool FindReadPlan(const Reflection::TypeInfo* type, Plan& out);
    bool FindWritePlan(const Reflection::TypeInfo* type, Plan& out);

    void ExecuteRead(const Plan& plan, void* object, XML::Element& element, void* context);
    void ExecuteWrite(const Plan& plan, const void* object, XML::Element& element, void* context);

    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;
    ~Serializer();

private:
    enum Direction
    {
        kRead,
        kWrite
    };

    Serializer();
    bool FindPlan(const Reflection::TypeInfo* type, Direction direction, Plan& out);
    bool Compile(const Reflection::TypeInfo* type, Direction direction, Plan& out);
    bool PushStep(const Step& step);
    Step CopyStep(int32_t index);
    void ReadStep(const Step& step, bool nested, void* object, XML::Element& element, void* context);
    void WriteStep(const Step& step, bool nested, const void* object, XML::Element& element, void* context);

    Platform::ReaderWriterSpinLock m_lock;
    std::atomic<Step*> m_pSteps{nullptr};
    std::vector<Step*> m_RetiredSteps; // tables replaced by growth, still readable
    uint32_t m_stepCount = 0;
    uint32_t m_stepCapacity = 0;
    Serialization::AddressMap<Plan, 64> m_writePlans;
    Serialization::AddressMap<Plan, 64> m_readPlans;
};

// The XML handler registries (type name -> reader or writer of a whole value).
Serialization::CustomSerializerRegistry& GetReaderRegistry();
Serialization::CustomSerializerRegistry& GetWriterRegistry();

// Reads an already constructed object in place; a type with nothing readable is untouched.
void ReadObject(void* object, const Reflection::TypeInfo* type, XML::Element& element, void* context);
// Appends the object's children to the element (naming the element is the caller's part).
void WriteObject(const void* object, const Reflection::TypeInfo* type, XML::Element& element, void* context);
// Constructs the object (zero-filling types without a constructor), then reads it. A null
// context is replaced by a read context of the call's own (XMLSerialization::ReadContext),
// released on return: objects that keep arena memory need the caller's context.
void ConstructAndReadObject(void* address, const Reflection::TypeInfo* type, XML::Element& element, void* context);
} // namespace XMLSerialization
