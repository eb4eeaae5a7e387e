#pragma once

// The client's name and version, as shown by the version line and window caption.
namespace App
{
inline constexpr const char* kProductName = "Aurevant VI";
inline constexpr const char* kExecutableName = "aurevant6";
inline constexpr int kVersionMajor = 0;
inline constexpr int kVersionMinor = 1;
inline constexpr int kVersionPatch = 0;
} // namespace App
