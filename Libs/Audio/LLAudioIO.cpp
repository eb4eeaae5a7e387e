/*
 * Serves the engine's file requests with blocking platform files. Open by id turns the id into a
 * file name, has the path callback locate it and stores a heap-allocated file in the descriptor;
 * Read and Close get it back from there. The tag in uCustomParamSize marks descriptors made here,
 * and both check it before casting the pointer.
 */
#include "Audio/LLAudioIO.h"

#include "Platform/File.h"
#include "Platform/Utf.h"

#include <cstdio>
#include <new>
#include <string>

namespace LLAudio
{
AK::AKRESULT LowLevelIOHook::Open(AK::AkFileID fileId, AK::AkOpenMode, AK::AkFileSystemFlags* flags, bool& syncOpen,
                                  AK::AkFileDesc& desc)
{
    // Banks have codec 0; anything else is streamed media. snprintf of %u is locale-free.
    char name[260];
    // Null flags count as a bank: id 7 gives "7.bnk", and with a nonzero codec "7.wem".
    std::snprintf(name, sizeof(name), flags != nullptr && flags->uCodecID != 0 ? "%u.wem" : "%u.bnk", fileId);
    const std::u16string wideName = Platform::Utf8ToUtf16(name);
    char16_t fullPath[260];
    if (m_pathCallback == nullptr || !m_pathCallback(wideName.c_str(), fullPath, 260))
        return AK::AK_Fail;
    auto* file = new (std::nothrow) Platform::File();
    if (file == nullptr)
        return AK::AK_Fail;
    // Tells the engine that the file is already open on return, with the descriptor filled in.
    syncOpen = true;
    file->m_uiOpenMode = Platform::FILE_MODE_READ;
    file->m_uiShareMode = Platform::FILE_SHARE_READ;
    if (Platform::OpenFile(fullPath, *file) != Platform::IO_OK)
    {
        delete file;
        return AK::AK_Fail;
    }
    desc.iFileSize = static_cast<int64_t>(file->m_uiSize);
    desc.uSector = 0;
    desc.uCustomParamSize = kBlockingFileTag;
    // The descriptor now owns the file; Close deletes it.
    desc.pCustomParam = file;
    desc.deviceID = m_deviceId;
    return AK::AK_Success;
}

AK::AKRESULT LowLevelIOHook::Open(const char16_t*, AK::AkOpenMode, AK::AkFileSystemFlags*, bool&, AK::AkFileDesc&)
{
    // Banks are loaded from memory or by id only.
    return AK::AK_Fail;
}

AK::AKRESULT LowLevelIOHook::Close(AK::AkFileDesc& desc)
{
    if (desc.uCustomParamSize == kBlockingFileTag && desc.pCustomParam != nullptr)
    {
        auto* file = static_cast<Platform::File*>(desc.pCustomParam);
        file->Close();
        delete file;
        // Makes a second Close do nothing and a later Read fail.
        desc.pCustomParam = nullptr;
    }
    return AK::AK_Success;
}

AK::AkUInt32 LowLevelIOHook::GetBlockSize(AK::AkFileDesc& desc)
{
    // A block of 1 byte puts no alignment on the positions and sizes of reads.
    return desc.pCustomParam != nullptr ? 1 : 4096;
}

void LowLevelIOHook::GetDeviceDesc(AK::AkDeviceDesc&)
{
}

AK::AkUInt32 LowLevelIOHook::GetDeviceData()
{
    return m_openAsynchronously ? 1 : 0;
}

AK::AKRESULT LowLevelIOHook::Read(AK::AkFileDesc& desc, const AK::AkIoHeuristics&, AK::AkAsyncIOTransferInfo& transfer)
{
    if (desc.uCustomParamSize != kBlockingFileTag || desc.pCustomParam == nullptr)
        return AK::AK_Fail;
    auto* file = static_cast<Platform::File*>(desc.pCustomParam);
    uint64_t bytesRead = 0;
    // A short read at the end of the file is no error.
    if (file->Read(transfer.uFilePosition, transfer.uBufferSize, transfer.pBuffer, &bytesRead) != Platform::IO_OK)
        return AK::AK_Fail;
    // The data is already in the buffer, so completion is reported from inside this call, on the
    // calling thread.
    if (transfer.pCallback != nullptr)
        transfer.pCallback(&transfer, AK::AK_Success);
    return AK::AK_Success;
}

AK::AKRESULT LowLevelIOHook::Write(AK::AkFileDesc&, const AK::AkIoHeuristics&, AK::AkAsyncIOTransferInfo&)
{
    return AK::AK_Fail;
}

void LowLevelIOHook::Cancel(AK::AkFileDesc&, AK::AkAsyncIOTransferInfo&, bool&)
{
}
} // namespace LLAudio
