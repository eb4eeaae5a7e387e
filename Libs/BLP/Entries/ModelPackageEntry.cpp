/*
 * Empties a model entry, clearing the behaviours and models one by one before releasing the arrays
 * they lie in.
 */
#include "BLP/Entries/ModelPackageEntry.h"

ModelPackageEntry::~ModelPackageEntry()
{
    m_AssetStateNames.Release();
    m_ModelAABBs.Release();
    for (ZhqModelFramework::BehaviorDesc& behavior : m_BehaviorDesc)
        behavior.~BehaviorDesc();
    m_BehaviorDesc.Release();
    for (ZhqModel::ContainerDesc& model : m_ModelDesc)
        model.Release();
    m_ModelDesc.Release();
}
