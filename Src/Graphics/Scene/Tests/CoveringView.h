#pragma once
// A render view with one shadow cascade whose box holds any test world: nothing is culled.
#include "Graphics/Scene/RenderView.h"

inline RenderView CoveringCascadeView()
{
    RenderView view;
    view.shadowCascadeCount = 1;
    ZhqMatrixRow::OrthoOffCenter(view.cascadeProjections[0], -1.0e5f, 1.0e5f, -1.0e5f, 1.0e5f, 1.0e5f,
                                 -1.0e5f);
    return view;
}
