#pragma once
// A render view whose one map copy holds any test world: nothing is culled.
#include "Graphics/Scene/RenderView.h"

inline RenderView CoveringView()
{
    RenderView view;
    ZhqMatrixRow::OrthoOffCenter(view.viewProjection, -1.0e5f, 1.0e5f, -1.0e5f, 1.0e5f, 1.0e5f, -1.0e5f);
    return view;
}
