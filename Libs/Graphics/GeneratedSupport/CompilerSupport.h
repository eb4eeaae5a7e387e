#pragma once
// The shader compiler's entry as the generated reload calls it.
#include "GeneratedSupport.h"
#include "ShaderCompiler/ShaderCompiler.h"

using VYK::TARGET_DX11;
using VYK::TARGET_DX12;
using VYK::TARGET_GLES2;
using VYK::TARGET_MANTLE;
using VYK::TARGET_OPENGL;
