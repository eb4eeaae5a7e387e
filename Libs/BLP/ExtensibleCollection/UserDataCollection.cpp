#include "BLP/ExtensibleCollection/UserDataCollection.h"

namespace ZhqModel
{
// One scan for every kind: descriptors compare by address, up each object's base chain.
IUserData* UserDataCollection::FindKind(const Reflection::TypeInfo* kind) const
{
    const BLP::BLPPtr<IUserData>* element = m_Data.Data();
    for (uint32_t i = 0, n = m_Data.Size(); i < n; ++i)
    {
        IUserData* object = element[i].Get();
        if (object == nullptr)
            continue;
        // The class itself, then its bases (the walk of TypeInfo::IsDerivedFrom, kept in the
        // loop: a call here costs more than the whole walk).
        for (const Reflection::TypeInfo* type = object->GetTypeInfo(); type != nullptr; type = type->base)
        {
            if (type == kind)
                return object;
        }
    }
    return nullptr;
}

bool UserDataCollection::Add(IUserData* object)
{
    return object != nullptr && m_Data.PushBack(BLP::BLPPtr<IUserData>(object));
}
} // namespace ZhqModel
