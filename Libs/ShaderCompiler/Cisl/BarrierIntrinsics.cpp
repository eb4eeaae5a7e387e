// The memory barriers: one barrier statement each, with its scope and group-sync flag.
#include "ShaderCompiler/Cisl/BuiltinFunction.h"
#include "ShaderCompiler/Cisl/IRFactory.h"

#include <new>

namespace CISL
{
namespace
{

constexpr int32_t kGroupShared = 0;
constexpr int32_t kDevice = 1;
constexpr int32_t kAllMemory = 2;

struct BarrierForm
{
    int32_t scope;
    bool groupSync;
};

// By id: All, AllWithGroupSync, Device, DeviceWithGroupSync, Group, GroupWithGroupSync.
constexpr BarrierForm kBarriers[] = {
    {kAllMemory, false}, {kAllMemory, true},    {kDevice, false},
    {kDevice, true},     {kGroupShared, false}, {kGroupShared, true},
};

class BarrierIntrinsic final : public BuiltinFunction
{
public:
    using BuiltinFunction::BuiltinFunction;
    bool Lower(CallContext& context) const override
    {
        context.result = nullptr;
        if (m_nId < 0 || m_nId >= static_cast<int32_t>(sizeof(kBarriers) / sizeof(kBarriers[0])))
            return false;
        const BarrierForm& form = kBarriers[m_nId];
        return context.factory->AddBarrier(context.block, form.scope, form.groupSync) != nullptr;
    }
};

} // namespace

BuiltinFunction* InitBarrierIntrinsic(void* record, int32_t id, const char* name, const Type* returnType)
{
    return new (record) BarrierIntrinsic(name, returnType, id);
}

} // namespace CISL
