#pragma once
// The collection's descriptor: include where it is built or inspected.
#include "BLP/ExtensibleCollection/UserDataCollection.h"
#include "Serialization/Reflect.h"

AUREVANT_REFLECT(ZhqModel::UserDataCollection, void, AUREVANT_FIELD(m_Data))
