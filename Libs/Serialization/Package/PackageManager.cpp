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
    // Never destroyed: plans live until exit, and so must the maps that find them (a plan map
    // grown past its inline room would otherwise free its table at exit and lose them).
    static PackageManager* const s_pManager = new PackageManager();
    return *s_pManager;
}

PackageManager::PackageManager()
{
    m_pSteps = static_cast<PlanStep*>(Platform::Allocate(sizeof(PlanStep) * 64));
    m_iStepCapacity = m_pSteps ? 64 : 0;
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

int32_t PackageManager::AppendStep(const PlanStep& step)
{
    if (m_iStepCount == m_iStepCapacity)
    {
        const int32_t capacity = m_iStepCapacity ? m_iStepCapacity * 2 : 64;
        auto* steps = static_cast<PlanStep*>(Platform::Reallocate(m_pSteps, sizeof(PlanStep) * size_t(capacity)));
        if (steps == nullptr)
            return -1;
        m_pSteps = steps;
        m_iStepCapacity = capacity;
    }
    m_pSteps[m_iStepCount] = step;
    return m_iStepCount++;
}

bool PackageManager::ReadStep(int32_t index, PlanStep& out) const
{
    Platform::ReadSpinLockGuard guard(m_planLock);
    if (index < 0 || index >= m_iStepCount)
        return false;
    out = m_pSteps[index];
    return true;
}

namespace
{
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

template <class Plan> void CopyList(StepList& out, const PlanStep* table, int32_t start)
{
    if (start < 0)
        return;
    for (int32_t i = start; table[i].field != nullptr || table[i].plan != nullptr; ++i)
        out.Add(table[i]);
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
    *plan = ReaderPlan{type->operations, type, Handler{}, kPlanNothing, kPlanNothing};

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
            CopyList<ReaderPlan>(handlers, m_pSteps, basePlan->handlerStart);
            CopyList<ReaderPlan>(nested, m_pSteps, basePlan->nestedStart);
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
            plan->handlerStart = m_iStepCount;
            for (uint32_t i = 0; i < handlers.count; ++i)
                AppendStep(handlers.steps[i]);
            AppendStep(PlanStep{});
            plan->nestedStart = m_iStepCount;
            for (uint32_t i = 0; i < nested.count; ++i)
                AppendStep(nested.steps[i]);
            AppendStep(PlanStep{});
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
    *plan = WriterPlan{Handler{}, kPlanNothing, kPlanNothing};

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
                CopyList<WriterPlan>(handlers, m_pSteps, basePlan->handlerStart);
                CopyList<WriterPlan>(nested, m_pSteps, basePlan->nestedStart);
            }
        }
        if (handlers.count || nested.count)
        {
            plan->handlerStart = m_iStepCount;
            for (uint32_t i = 0; i < handlers.count; ++i)
                AppendStep(handlers.steps[i]);
            AppendStep(PlanStep{});
            plan->nestedStart = m_iStepCount;
            for (uint32_t i = 0; i < nested.count; ++i)
                AppendStep(nested.steps[i]);
            AppendStep(PlanStep{});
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
    PlanStep step;
    for (int32_t i = plan->nestedStart; ReadStep(i, step) && step.field != nullptr && !reader.HasFailed(); ++i)
        ResolveObject(reader, bytes + step.field->offset, static_cast<const ReaderPlan*>(step.plan), step.field);
    for (int32_t i = plan->handlerStart; ReadStep(i, step) && step.field != nullptr && !reader.HasFailed(); ++i)
        CallPackageHandler(step.handler, bytes + step.field->offset,
                           PackageFieldContext{&reader, reader.context, step.field});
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
    PlanStep step;
    for (int32_t i = plan->nestedStart; ReadStep(i, step) && step.field != nullptr && !writer.HasFailed(); ++i)
        WriteObject(writer, bytes + step.field->offset, static_cast<const WriterPlan*>(step.plan), step.field);
    for (int32_t i = plan->handlerStart; ReadStep(i, step) && !writer.HasFailed(); ++i)
    {
        if (step.field == nullptr && step.plan == nullptr)
            break;
        if (step.kind == PlanStep::kWriterPlan) // a base with its own handler
            WriteObject(writer, bytes, static_cast<const WriterPlan*>(step.plan), nullptr);
        else
            CallPackageHandler(step.handler, bytes + step.field->offset,
                               PackageFieldContext{&writer, writer.GetContext(), step.field});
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
