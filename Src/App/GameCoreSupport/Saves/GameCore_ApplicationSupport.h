#pragma once
// The saving layer's start-up and shut-down (application start-up and final shut-down).
namespace GameCore
{
bool InitializeApplicationSupport();
void ShutdownApplicationSupport();
} // namespace GameCore
