#pragma once
// Stand-in for the model kit and the model layer's binary serialization, replaced by the
// model framework: both start-ups succeed and only trace.
namespace Granny
{
bool Initialize();
} // namespace Granny

namespace ZhqModelFramework
{
bool SetupBinarySerialization();
} // namespace ZhqModelFramework
