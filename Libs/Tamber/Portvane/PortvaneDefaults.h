#pragma once
// Discovery settings built into the library. They are settings, not secrets: the domain is a
// reserved name that never resolves, so a run without "portvane_url" never leaves the machine.
namespace tamber::PortvaneDefaults {

inline constexpr const char* kServiceDomain = "portvane.invalid";
inline constexpr const char* kDefaultId = "5f0c2a9e1b7d4e3fa8c6d0b2e4f61a37";
inline constexpr const char* kAlternateId = "c3e1a7b5d9f2468a0b1c2d3e4f5a6b7c";
inline constexpr const char* kPortvaneSecret = "9a8b7c6d5e4f30211203f4e5d6c7b8a9";
inline constexpr const char* kScheme = "https";
inline constexpr const char* kPath = "portvane/1";

} // namespace tamber::PortvaneDefaults
