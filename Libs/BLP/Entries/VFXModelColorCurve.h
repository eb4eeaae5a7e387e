#pragma once
// The colour curve of one layer of an effect material: its keys in order, no times.
#include "BLP/Records/BLPVector.h"
#include "Types/Math/ZhqVector.h"

struct VFXModelColorCurve
{
    BLP::BLPVector<ZhqVector4> m_Keys;
};
static_assert(sizeof(VFXModelColorCurve) == 24, "a colour curve is one vector");
