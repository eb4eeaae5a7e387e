#include "BLP/ExtensibleCollection/UserDataCollection.h"

namespace ZhqModel
{
// One scan for every kind: descriptors compare by address, then the base chain is walked.
IUserData* UserDataCollection::FindKind(const Reflection::TypeInfo* kind) const
{
    const BLP::BLPPtr<IUserData>* element = m_Data.Data();
    for (uint32_t i = 0, n = m_Data.Size(); i < n; ++i)
    {
        IUserData* object = element[i].Get();
        if (object == nullptr)
            continue;
        const Reflection::TypeInfo* type = object->GetTypeInfo();
        if (type == kind || (type != nullptr && type->IsDerivedFrom(kind)))
            return object;
    }
    return nullptr;
}

bool UserDataCollection::Add(IUserData* object)
{
    return object != nullptr && m_Data.PushBack(BLP::BLPPtr<IUserData>(object));
}
} // namespace ZhqModel
