#pragma once
// What checking and binding asset values reports: numbered diagnostic records kept in a
// diagnostics list, each able to format its message, and the records that Bind reads of its
// caller (a parameter description, an entity list). Nothing in the program validates art
// against a library yet; these are the contract for the tool that will.
#include <cstddef>
#include <cstdint>

#include "BLP/AssetObjects/Container.h"
#include "BLP/AssetObjects/String.h"

namespace AssetObjects
{
enum class InstanceType : int32_t;
class Value;
class ObjectValue;

// The class of an entity, as the library knows it.
struct ClassDesc
{
    const char* name = "";
};

// One object of an asset library that an OBJECT value may name.
struct Entity
{
    const char* name = "";
    InstanceType instanceType{};
    const ClassDesc* classDesc = nullptr; // null: className matched no class
    const char* className = "";           // as written
};
using EntityList = Container<const Entity*>;

// What a value's m_pParamDesc points at: the parameter's name and the entity classes it accepts.
struct ParamDesc
{
    const char* name = "";
    Container<String> acceptedClasses;
};

// Memory for a formatted message: `allocate(user, size, alignment)`.
struct TextAllocator
{
    void* (*allocate)(void* user, size_t size, size_t alignment);
    void* user;
};

class Diagnostic
{
public:
    explicit Diagnostic(int32_t code) : m_nCode(code) {}
    virtual ~Diagnostic() = default;
    // The message in memory from the allocator (length + 1 bytes, 16-aligned); null when it
    // gave none.
    virtual char* Format(const TextAllocator& allocator) const = 0;

    int32_t m_nCode;
};

// 35: a value whose type code does not match its kind.
class CorruptObjectDiagnostic final : public Diagnostic
{
public:
    static constexpr int32_t kCode = 35;
    explicit CorruptObjectDiagnostic(const Value* value) : Diagnostic(kCode), m_pValue(value) {}
    char* Format(const TextAllocator& allocator) const override;
    const Value* m_pValue;
};

// 18: no entity of the value's instance type has its name.
class MissingEntityDiagnostic final : public Diagnostic
{
public:
    static constexpr int32_t kCode = 18;
    MissingEntityDiagnostic(const ParamDesc* param, const ObjectValue* value, const void* context)
        : Diagnostic(kCode), m_pParam(param), m_pValue(value), m_pContext(context)
    {
    }
    char* Format(const TextAllocator& allocator) const override;
    const ParamDesc* m_pParam;
    const ObjectValue* m_pValue;
    const void* m_pContext;
};

// 19: the entity's class is not one the parameter accepts.
class RejectedClassDiagnostic final : public Diagnostic
{
public:
    static constexpr int32_t kCode = 19;
    RejectedClassDiagnostic(const ParamDesc* param, const ObjectValue* value, const void* context, const Entity* entity)
        : Diagnostic(kCode), m_pParam(param), m_pValue(value), m_pContext(context), m_pEntity(entity)
    {
    }
    char* Format(const TextAllocator& allocator) const override;
    const ParamDesc* m_pParam;
    const ObjectValue* m_pValue;
    const void* m_pContext;
    const Entity* m_pEntity;
};

// 23: the entity names a class that does not exist.
class UnknownClassDiagnostic final : public Diagnostic
{
public:
    static constexpr int32_t kCode = 23;
    UnknownClassDiagnostic(InstanceType instanceType, const char* className, const Entity* entity)
        : Diagnostic(kCode), m_eInstanceType(instanceType), m_pClassName(className), m_pEntity(entity)
    {
    }
    char* Format(const TextAllocator& allocator) const override;
    InstanceType m_eInstanceType;
    const char* m_pClassName;
    const Entity* m_pEntity;
};

// The records, in the order reported, in the list's own arena.
class DiagnosticList
{
public:
    DiagnosticList() = default;
    ~DiagnosticList() { Clear(); }
    DiagnosticList(const DiagnosticList&) = delete;
    DiagnosticList& operator=(const DiagnosticList&) = delete;

    // A new record; null (nothing recorded) when memory ran out.
    template <class T, class... Args> T* Add(Args&&... args)
    {
        void* memory = ArenaSource::Own(m_Records.m_Arena).Allocate(sizeof(T));
        Diagnostic** slot = memory != nullptr ? m_Records.Append() : nullptr;
        if (slot == nullptr)
            return nullptr;
        T* record = ::new (memory) T(static_cast<Args&&>(args)...);
        *slot = record;
        return record;
    }
    uint32_t Count() const { return m_Records.Count(); }
    const Diagnostic* At(uint32_t index) const
    {
        Diagnostic* const* item = m_Records.At(index);
        return item != nullptr ? *item : nullptr;
    }
    void Clear();

private:
    Container<Diagnostic*> m_Records;
};

// Called with every object reference a value holds: (user, instance type, name).
struct ObjectResolver
{
    void (*resolve)(void* user, InstanceType instanceType, const char* name);
    void* user;
};
} // namespace AssetObjects
