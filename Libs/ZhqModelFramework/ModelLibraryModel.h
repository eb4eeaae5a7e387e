#pragma once
// The run-time record of one loaded model of a model library: the behaviour binding of its
// description. The model run time reads it here, below the libraries that fill it; its
// accessors join it in this file.
#include "ZhqModelFramework/BehaviorBinding.h"

namespace ZhqModelFramework
{
using ModelLibraryModel = BehaviorBinding;
} // namespace ZhqModelFramework
