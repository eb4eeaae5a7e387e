#include "Serialization/Package/PackageManager.h"

#include <cstring>
#include <new>

#include "Platform/MemoryBuffer.h"
#include "Serialization/CustomSerializerRegistry.h"
#include "Serialization/Package/PackageContext.h"
#include "Serialization/Package/PackagePlan.h"
#include "Serialization/Package/PackageReader.h"
#include "Serialization/Package/PackageWriter.h"
#include "Serialization/Package/ResourceTypes.h"
#include "Serialization/Reflect.h"

namespace Serialization
{
namespace Detail
{
void RegisterBuiltInPackageHandlers(); // Package/BuiltInHandlers.cpp
}

void InvokePackageHandler(AnyFunction function, void* value, const PackageFieldContext* context)
{
    PackageFieldContext copy = *context;
    reinterpret_cast<PackageHandlerFunction>(function)(value, copy);
}

PackageManager& PackageManager::Get()
{
    // Never destroyed: its plans live until exit, and a destroyed manager would free the grown
    // plan tables under statics that still load (and leave the plans unreachable).
    alignas(PackageManager) static unsigned char s_storage[sizeof(PackageManager)];
    static PackageManager* const s_pManager = ::new (static_cast<void*>(s_storage)) PackageManager();
    return *s_pManager;
}

PackageManager::PackageManager()
{
    Detail::RegisterBuiltInPackageHandlers();
}

PackageManager::~PackageManager()
{
    // Plans, steps and handler records live until exit: other statics may still load.
}

// --- package memory ---

void PackageManager::RegisterPackageMemory(Platform::MemoryBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    Platform::WriteSpinLockGuard guard(m_memoryLock);
    if (m_uiMemoryCount == m_uiMemoryCapacity)
    {
        const uint32_t capacity = m_uiMemoryCapacity ? m_uiMemoryCapacity * 2 : 31;
        auto* list = static_cast<Platform::MemoryBuffer**>(
            Platform::Reallocate(m_ppMemory, sizeof(Platform::MemoryBuffer*) * capacity));
        if (list == nullptr)
            return;
        m_ppMemory = list;
        m_uiMemoryCapacity = capacity;
    }
    m_ppMemory[m_uiMemoryCount++] = buffer;
}

void PackageManager::UnregisterPackageMemory(Platform::MemoryBuffer* buffer)
{
    Platform::WriteSpinLockGuard guard(m_memoryLock);
    for (uint32_t i = 0; i < m_uiMemoryCount; ++i)
    {
        if (m_ppMemory[i] == buffer)
        {
            std::memmove(&m_ppMemory[i], &m_ppMemory[i + 1], sizeof(*m_ppMemory) * (m_uiMemoryCount - i - 1));
            --m_uiMemoryCount;
            return;
        }
    }
}

bool PackageManager::IsPackageMemory(const void* pointer) const
{
    if (pointer == nullptr)
        return false;
    const auto* p = static_cast<const uint8_t*>(pointer);
    Platform::ReadSpinLockGuard guard(m_memoryLock);
    for (uint32_t i = 0; i < m_uiMemoryCount; ++i)
    {
        const Platform::MemoryBuffer* buffer = m_ppMemory[i];
        if (buffer->Data() != nullptr && p >= buffer->Data() && p < buffer->Data() + buffer->Size())
            return true;
    }
    return false;
}

bool IsPackageMemory(const void* pointer)
{
    return PackageManager::Get().IsPackageMemory(pointer);
}

void CreatePackageMemoryBuffer(Platform::MemoryBuffer* buffer, Platform::Allocator* allocator)
{
    ::new (buffer) Platform::MemoryBuffer(allocator, 0);
    PackageManager::Get().RegisterPackageMemory(buffer);
}

void CreateEmptyPackageMemoryBuffer(Platform::MemoryBuffer* buffer)
{
    ::new (buffer) Platform::MemoryBuffer();
    PackageManager::Get().RegisterPackageMemory(buffer);
}

void DestroyPackageMemoryBuffer(Platform::MemoryBuffer* buffer)
{
    PackageManager::Get().UnregisterPackageMemory(buffer);
    buffer->~MemoryBuffer();
}

// --- plans ---

// Steps of one plan being built; at most a type's fields plus its base's steps.
struct StepList
{
    PlanStep* steps = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    ~StepList() { Platform::Free(steps); }
    void Add(const PlanStep& step)
    {
        if (count == capacity)
        {
            capacity = capacity ? capacity * 2 : 16;
            steps = static_cast<PlanStep*>(Platform::Reallocate(steps, sizeof(PlanStep) * capacity));
        }
        steps[count++] = step;
    }
};

namespace
{
void CopyStepRun(StepList& out, const PlanStep* run)
{
    for (; run != nullptr && (run->field != nullptr || run->plan != nullptr); ++run)
        out.Add(*run);
}
} // namespace

bool PackageManager::StoreStepRuns(const StepList& handlers, const StepList& nested, const PlanStep*& handlerRun,
                                   const PlanStep*& nestedRun, const StepList* flat, const PlanStep** flatRun)
{
    const uint32_t flatCount = flat != nullptr ? flat->count + 1 : 0;
    const uint32_t needed = handlers.count + nested.count + 2 + flatCount;
    if (m_pStepChunk == nullptr || m_uiStepChunkUsed + needed > m_uiStepChunkCapacity)
    {
        const uint32_t capacity = needed > kStepChunkSize ? needed : kStepChunkSize;
        auto* chunk = static_cast<PlanStep*>(Platform::Allocate(sizeof(PlanStep) * capacity));
        if (chunk == nullptr)
            return false;
        m_pStepChunk = chunk; // the previous chunk stays: published plans point into it
        m_uiStepChunkUsed = 0;
        m_uiStepChunkCapacity = capacity;
    }
    PlanStep* out = m_pStepChunk + m_uiStepChunkUsed;
    m_uiStepChunkUsed += needed;
    handlerRun = out;
    for (uint32_t i = 0; i < handlers.count; ++i)
        ::new (out++) PlanStep(handlers.steps[i]);
    ::new (out++) PlanStep{};
    nestedRun = out;
    for (uint32_t i = 0; i < nested.count; ++i)
        ::new (out++) PlanStep(nested.steps[i]);
    ::new (out++) PlanStep{};
    if (flat != nullptr && flatRun != nullptr)
    {
        *flatRun = out;
        for (uint32_t i = 0; i < flat->count; ++i)
            ::new (out++) PlanStep(flat->steps[i]);
        ::new (out) PlanStep{};
    }
    return true;
}

namespace
{
// Appends the handler calls that reading a nested object with `plan` makes, at `base` within
// the outer object; false when the nested object needs more (a virtual table of its own, or
// steps that do not flatten).
bool AppendFlatSteps(StepList& out, const ReaderPlan* plan, const Reflection::FieldInfo* field, uint32_t base)
{
    if (plan->operations != nullptr)
        return false;
    if (!plan->handler.IsEmpty())
    {
        out.Add(PlanStep{field, PlanStep::kReadHandler, plan->handler, nullptr, base});
        return true;
    }
    if (plan->handlerStart < 0)
        return true;
    if (plan->flatSteps == nullptr)
        return false;
    for (const PlanStep* step = plan->flatSteps; step->field != nullptr; ++step)
        out.Add(PlanStep{step->field, PlanStep::kReadHandler, step->handler, nullptr, base + step->offset});
    return true;
}

// The flat run of a plan from its two runs: nested objects first, as ResolveObject visits them.
bool BuildFlatSteps(StepList& flat, const StepList& handlers, const StepList& nested)
{
    for (uint32_t i = 0; i < nested.count; ++i)
    {
        const PlanStep& step = nested.steps[i];
        if (!AppendFlatSteps(flat, static_cast<const ReaderPlan*>(step.plan), step.field, step.field->offset))
            return false;
    }
    for (uint32_t i = 0; i < handlers.count; ++i)
    {
        const PlanStep& step = handlers.steps[i];
        flat.Add(PlanStep{step.field, PlanStep::kReadHandler, step.handler, nullptr, step.field->offset});
    }
    return true;
}
} // namespace

const ReaderPlan* PackageManager::BuildReaderPlanLocked(const Reflection::TypeInfo* type)
{
    if (type == nullptr)
        return nullptr;
    if (ReaderPlan* const* cached = m_readerPlans.Find(type->name.m_sz))
        return *cached;

    auto* plan = static_cast<ReaderPlan*>(Platform::Allocate(sizeof(ReaderPlan)));
    if (plan == nullptr)
        return nullptr;
    *plan = ReaderPlan{type->operations, type, Handler{}, kPlanNothing, kPlanNothing, nullptr, nullptr, nullptr};

    const Handler custom = GetDeserializerRegistry().Find(type);
    if (!custom.IsEmpty())
    {
        plan->handler = custom;
        plan->handlerStart = plan->nestedStart = kPlanHandlerOnly;
    }
    else
    {
        StepList handlers, nested;
        const ReaderPlan* basePlan = BuildReaderPlanLocked(type->base);
        const bool baseCounts = basePlan != nullptr && basePlan->handlerStart >= 0;
        if (baseCounts)
        {
            CopyStepRun(handlers, basePlan->handlerSteps);
            CopyStepRun(nested, basePlan->nestedSteps);
        }
        for (uint32_t i = 0; i < type->fieldCount; ++i)
        {
            const Reflection::FieldInfo& field = type->fields[i];
            if (Reflection::FindSerializationIgnoreAttribute(&field))
                continue;
            Handler handler;
            if (const Reflection::HandlerAttribute* a = Reflection::FindDeserializationAttribute(&field))
                handler = a->handler;
            if (handler.IsEmpty())
                handler = GetDeserializerRegistry().FindOrEmpty(field.type);
            if (!handler.IsEmpty())
            {
                handlers.Add(PlanStep{&field, PlanStep::kReadHandler, handler, nullptr});
                continue;
            }
            const ReaderPlan* inner = BuildReaderPlanLocked(field.type);
            if (inner != nullptr && inner->handlerStart != kPlanNothing)
                nested.Add(PlanStep{&field, PlanStep::kReaderPlan, Handler{}, inner});
        }
        if (handlers.count || nested.count || baseCounts)
        {
            // Nested objects that only call handlers are read by one run of calls at offsets.
            StepList flat;
            const bool flattens = BuildFlatSteps(flat, handlers, nested);
            if (StoreStepRuns(handlers, nested, plan->handlerSteps, plan->nestedSteps, flattens ? &flat : nullptr,
                              &plan->flatSteps))
                plan->handlerStart = plan->nestedStart = 0;
        }
        else
        {
            plan->handlerStart = plan->nestedStart = type->operations ? kPlanHandlerOnly : kPlanNothing;
        }
    }
    if (ReaderPlan** slot = m_readerPlans.FindOrInsert(type->name.m_sz))
        *slot = plan;
    return plan;
}

const WriterPlan* PackageManager::BuildWriterPlanLocked(const Reflection::TypeInfo* type)
{
    if (type == nullptr)
        return nullptr;
    if (WriterPlan* const* cached = m_writerPlans.Find(type->name.m_sz))
        return *cached;

    auto* plan = static_cast<WriterPlan*>(Platform::Allocate(sizeof(WriterPlan)));
    if (plan == nullptr)
        return nullptr;
    *plan = WriterPlan{Handler{}, kPlanNothing, kPlanNothing, nullptr, nullptr};

    const Handler custom = GetSerializerRegistry().Find(type);
    if (!custom.IsEmpty())
    {
        plan->handler = custom;
        plan->handlerStart = plan->nestedStart = kPlanHandlerOnly;
    }
    else
    {
        StepList handlers, nested;
        for (uint32_t i = 0; i < type->fieldCount; ++i)
        {
            const Reflection::FieldInfo& field = type->fields[i];
            if (Reflection::FindSerializationIgnoreAttribute(&field))
                continue;
            Handler handler;
            if (const Reflection::HandlerAttribute* a = Reflection::FindSerializationAttribute(&field))
                handler = a->handler;
            if (handler.IsEmpty())
                handler = GetSerializerRegistry().FindOrEmpty(field.type);
            if (!handler.IsEmpty())
            {
                handlers.Add(PlanStep{&field, PlanStep::kWriteHandler, handler, nullptr});
                continue;
            }
            const WriterPlan* inner = BuildWriterPlanLocked(field.type);
            if (inner != nullptr && inner->handlerStart != kPlanNothing)
                nested.Add(PlanStep{&field, PlanStep::kWriterPlan, Handler{}, inner});
        }
        const WriterPlan* basePlan = BuildWriterPlanLocked(type->base);
        const bool baseCounts = basePlan != nullptr && basePlan->handlerStart != kPlanNothing;
        if (baseCounts)
        {
            if (basePlan->handlerStart == kPlanHandlerOnly)
            {
                // A base written whole by its own handler: one step on the object itself.
                handlers.Add(PlanStep{nullptr, PlanStep::kWriterPlan, Handler{}, basePlan});
            }
            else
            {
                CopyStepRun(handlers, basePlan->handlerSteps);
                CopyStepRun(nested, basePlan->nestedSteps);
            }
        }
        if (handlers.count || nested.count)
        {
            if (StoreStepRuns(handlers, nested, plan->handlerSteps, plan->nestedSteps))
                plan->handlerStart = plan->nestedStart = 0;
        }
    }
    if (WriterPlan** slot = m_writerPlans.FindOrInsert(type->name.m_sz))
        *slot = plan;
    return plan;
}

const ReaderPlan* PackageManager::FindReaderPlan(const Reflection::TypeInfo* type)
{
    if (type == nullptr)
        return nullptr;
    const ReaderPlan* plan = nullptr;
    {
        Platform::ReadSpinLockGuard guard(m_planLock);
        if (ReaderPlan* const* cached = m_readerPlans.Find(type->name.m_sz))
            plan = *cached;
    }
    if (plan == nullptr)
    {
        Platform::WriteSpinLockGuard guard(m_planLock);
        plan = BuildReaderPlanLocked(type);
    }
    return (plan == nullptr || plan->handlerStart == kPlanNothing) ? nullptr : plan;
}

const WriterPlan* PackageManager::FindWriterPlan(const Reflection::TypeInfo* type)
{
    if (type == nullptr)
        return nullptr;
    const WriterPlan* plan = nullptr;
    {
        Platform::ReadSpinLockGuard guard(m_planLock);
        if (WriterPlan* const* cached = m_writerPlans.Find(type->name.m_sz))
            plan = *cached;
    }
    if (plan == nullptr)
    {
        Platform::WriteSpinLockGuard guard(m_planLock);
        plan = BuildWriterPlanLocked(type);
    }
    return (plan == nullptr || plan->handlerStart == kPlanNothing) ? nullptr : plan;
}

void PackageManager::ResolveObject(PackageReader& reader, void* object, const ReaderPlan* plan,
                                   const Reflection::FieldInfo* field)
{
    if (plan == nullptr || object == nullptr || reader.HasFailed())
        return;
    if (plan->operations != nullptr)
        std::memcpy(object, &plan->operations, sizeof(void*));
    auto* bytes = static_cast<uint8_t*>(object);
    if (!plan->handler.IsEmpty())
    {
        CallPackageHandler(plan->handler, object, PackageFieldContext{&reader, reader.context, field});
        return;
    }
    if (plan->handlerStart < 0)
        return;
    if (plan->flatSteps != nullptr)
    {
        for (const PlanStep* step = plan->flatSteps; step->field != nullptr && !reader.HasFailed(); ++step)
            CallPackageHandler(step->handler, bytes + step->offset,
                               PackageFieldContext{&reader, reader.context, step->field});
        return;
    }
    for (const PlanStep* step = plan->nestedSteps; step->field != nullptr && !reader.HasFailed(); ++step)
        ResolveObject(reader, bytes + step->field->offset, static_cast<const ReaderPlan*>(step->plan), step->field);
    for (const PlanStep* step = plan->handlerSteps; step->field != nullptr && !reader.HasFailed(); ++step)
        CallPackageHandler(step->handler, bytes + step->field->offset,
                           PackageFieldContext{&reader, reader.context, step->field});
}

void PackageManager::ResolveObjects(PackageReader& reader, uint8_t* objects, uint64_t stride, uint64_t count,
                                    const ReaderPlan* plan)
{
    if (plan == nullptr || objects == nullptr)
        return;
    if (plan->flatSteps == nullptr || !plan->handler.IsEmpty() || plan->handlerStart < 0)
    {
        for (uint64_t i = 0; i < count && !reader.HasFailed(); ++i)
            ResolveObject(reader, objects + i * stride, plan, nullptr);
        return;
    }
    // Arrays of entries are most of a package: their elements run the flat steps here.
    for (uint64_t i = 0; i < count && !reader.HasFailed(); ++i)
    {
        uint8_t* bytes = objects + i * stride;
        if (plan->operations != nullptr)
            std::memcpy(bytes, &plan->operations, sizeof(void*));
        for (const PlanStep* step = plan->flatSteps; step->field != nullptr && !reader.HasFailed(); ++step)
            CallPackageHandler(step->handler, bytes + step->offset,
                               PackageFieldContext{&reader, reader.context, step->field});
    }
}

void PackageManager::WriteObject(PackageWriter& writer, void* object, const WriterPlan* plan,
                                 const Reflection::FieldInfo* field)
{
    if (plan == nullptr || object == nullptr || writer.HasFailed())
        return;
    auto* bytes = static_cast<uint8_t*>(object);
    if (!plan->handler.IsEmpty())
    {
        CallPackageHandler(plan->handler, object, PackageFieldContext{&writer, writer.GetContext(), field});
        return;
    }
    if (plan->handlerStart < 0)
        return;
    for (const PlanStep* step = plan->nestedSteps; step->field != nullptr && !writer.HasFailed(); ++step)
        WriteObject(writer, bytes + step->field->offset, static_cast<const WriterPlan*>(step->plan), step->field);
    for (const PlanStep* step = plan->handlerSteps; !writer.HasFailed(); ++step)
    {
        if (step->field == nullptr && step->plan == nullptr)
            break;
        if (step->kind == PlanStep::kWriterPlan) // a base with its own handler
            WriteObject(writer, bytes, static_cast<const WriterPlan*>(step->plan), nullptr);
        else
            CallPackageHandler(step->handler, bytes + step->field->offset,
                               PackageFieldContext{&writer, writer.GetContext(), step->field});
    }
}

// --- resource handlers ---

void PackageManager::SetResourceHandler(const ResourceHandlerRecord& record)
{
    Platform::WriteSpinLockGuard guard(m_handlerLock);
    ResourceHandlerRecord** slot = m_resourceHandlers.FindOrInsert(record.typeName.m_sz);
    if (slot == nullptr)
        return;
    if (*slot == nullptr)
        *slot = static_cast<ResourceHandlerRecord*>(Platform::Allocate(sizeof(ResourceHandlerRecord)));
    if (*slot != nullptr)
        **slot = record;
}

bool PackageManager::FindResourceHandler(String::Global typeName, ResourceHandlerRecord& out) const
{
    Platform::ReadSpinLockGuard guard(m_handlerLock);
    ResourceHandlerRecord* const* slot = m_resourceHandlers.Find(typeName.m_sz);
    if (slot == nullptr || *slot == nullptr)
        return false;
    out = **slot;
    return true;
}
} // namespace Serialization
