#pragma once
// The layer's file-location resolver and low-level IO hook in one object: engine files are
// found through the path callback and read with blocking platform files.
#include "Audio/LLAudio.h"
#include "SoundEngine/SoundEngine.h"

namespace LLAudio
{
// The kind tag of a descriptor that carries a blocking platform file.
constexpr uint32_t kBlockingFileTag = 48;

class LowLevelIOHook final : public AK::IAkFileLocationResolver, public AK::IAkIOHookDeferred
{
public:
    explicit LowLevelIOHook(PathCallback pathCallback) : m_pathCallback(pathCallback) {}

    AK::AKRESULT Open(AK::AkFileID fileId, AK::AkOpenMode mode, AK::AkFileSystemFlags* flags, bool& syncOpen,
                      AK::AkFileDesc& desc) override;
    AK::AKRESULT Open(const char16_t* fileName, AK::AkOpenMode mode, AK::AkFileSystemFlags* flags, bool& syncOpen,
                      AK::AkFileDesc& desc) override;

    AK::AKRESULT Close(AK::AkFileDesc& desc) override;
    AK::AkUInt32 GetBlockSize(AK::AkFileDesc& desc) override;
    void GetDeviceDesc(AK::AkDeviceDesc& out) override;
    AK::AkUInt32 GetDeviceData() override;
    AK::AKRESULT Read(AK::AkFileDesc& desc, const AK::AkIoHeuristics& heuristics,
                      AK::AkAsyncIOTransferInfo& transfer) override;
    AK::AKRESULT Write(AK::AkFileDesc& desc, const AK::AkIoHeuristics& heuristics,
                       AK::AkAsyncIOTransferInfo& transfer) override;
    void Cancel(AK::AkFileDesc& desc, AK::AkAsyncIOTransferInfo& transfer, bool& cancelAllForFile) override;

    AK::AkDeviceID m_deviceId = AK::AK_INVALID_DEVICE_ID;
    bool m_openAsynchronously = false;

private:
    PathCallback m_pathCallback;
};
} // namespace LLAudio
