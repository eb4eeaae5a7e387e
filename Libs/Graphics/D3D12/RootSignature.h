#pragma once
// The one root signature every pipeline shares: a root constant buffer at b0 and five tables
// (UAV u0-u5, SRV t0-t30, CBV b7-b10, CBV b1-b6, samplers s12-s13), with the package's sampler
// states as static samplers s0 onwards.
#include <cstdint>

class ID3D12Device;
class ID3D12RootSignature;

namespace Graphics::Internal
{
inline constexpr uint32_t kRootSignatureFlags = 0x1D;
inline constexpr uint32_t kRootParameterCount = 6;

// True when the versioned serialiser may be used: allowed, reported by the device, exported.
bool IsRootSignature11Available(ID3D12Device* device, bool allowRootSignature11);
// The same answer, logging "Using RS1.1" when it is yes: device start-up's choice.
bool ChooseRootSignature11(ID3D12Device* device, bool allowRootSignature11);

// Serialises (version 1.1 when asked, else 1.0 without range flags) and creates the signature for
// every node in nodeMask, using the first samplerCount sampler states. Null with a log line on failure.
ID3D12RootSignature* BuildRootSignature(ID3D12Device* device, uint32_t nodeMask, uint32_t samplerCount,
                                        bool useVersion11);
} // namespace Graphics::Internal
