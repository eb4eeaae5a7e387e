// The kit's readers over our files and over memory, and kit files written into buffers.
#include <cstring>
#include <new>

#include "Platform/Memory.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

namespace Granny
{
namespace
{
constexpr int32_t kMemoryBlockSize = 0x10000;

// ReadFileFromMemory keeps its reader on the stack, so closing that one must free nothing;
// CloseFileReader in its place would hand stack memory to Platform::Free.
void CloseNothing(granny_file_reader*)
{
}
} // namespace

// Hands out the address of the header, the first member of EngineFileReader, which is what lets
// the callbacks cast the pointer back to the whole reader. A null name, a refused allocation or a
// failed open gives null, with the memory already returned.
granny_file_reader* OpenFileReader(const char* fileName)
{
    void* memory = Platform::Allocate(sizeof(EngineFileReader));
    if (memory == nullptr)
        return nullptr;
    auto* reader = ::new (memory) EngineFileReader{};
    reader->file.m_hHandle = -1;
    reader->file.m_uiOpenMode = Platform::FILE_MODE_READ;
    reader->file.m_uiShareMode = Platform::FILE_SHARE_READ;
    if (fileName == nullptr || Platform::OpenFileA(fileName, reader->file) != Platform::IO_OK)
    {
        // The reader was made by placement new, so ending it takes two steps: the destructor, then
        // the free.
        reader->~EngineFileReader();
        Platform::Free(memory);
        return nullptr;
    }
    reader->header.CloseFileReaderCallback = &CloseFileReader;
    reader->header.ReadAtMostCallback = &FileReadAtMost;
    reader->header.GetReaderSizeCallback = &GetFileReaderSize;
    return &reader->header;
}

int32_t FileReadAtMost(granny_file_reader* reader, int32_t offset, int32_t count, void* destination)
{
    if (reader == nullptr || destination == nullptr || offset < 0 || count <= 0)
        return 0;
    auto* engine = reinterpret_cast<EngineFileReader*>(reader);
    // The buffer is laid over the kit's own destination, and the count returned is its size after
    // the read, not the count asked for.
    Platform::MemoryBuffer buffer(destination, uint64_t(count));
    if (Platform::ReadIntoBuffer(engine->file, uint64_t(offset), uint64_t(count), buffer) != Platform::IO_OK)
        return 0;
    return int32_t(buffer.Size());
}

bool GetFileReaderSize(granny_file_reader* reader, int32_t* size)
{
    if (reader == nullptr || size == nullptr)
        return false;
    // A file of 3,000,000,000 bytes is reported as size 0 and the call still returns true, so the
    // result alone does not tell a caller that the size is usable.
    const uint64_t bytes = reinterpret_cast<EngineFileReader*>(reader)->file.m_uiSize;
    // The kit counts in 32 bits: a larger file is no kit file.
    *size = bytes > uint64_t(INT32_MAX) ? 0 : int32_t(bytes);
    return true;
}

// The reader is gone after this call: the file is closed, the object destroyed and its memory
// freed, so the header pointer must not be used again.
void CloseFileReader(granny_file_reader* reader)
{
    if (reader == nullptr)
        return;
    auto* engine = reinterpret_cast<EngineFileReader*>(reader);
    engine->file.Close();
    engine->~EngineFileReader();
    Platform::Free(engine);
}

int32_t MemoryReadAtMost(granny_file_reader* reader, int32_t offset, int32_t count, void* destination)
{
    if (reader == nullptr || destination == nullptr || count <= 0)
        return 0;
    const Platform::MemoryBuffer& buffer = reinterpret_cast<MemoryReader*>(reader)->buffer;
    // An offset at or past the end reads nothing. The test also keeps the subtraction below from
    // wrapping round.
    if (offset < 0 || uint64_t(offset) >= buffer.Size())
        return 0;
    const uint64_t left = buffer.Size() - uint64_t(offset);
    // A short read at the end is normal: in a block of 100 bytes, offset 90 and count 32 leave 10,
    // so 10 bytes are copied and 10 is returned.
    const uint64_t n = uint64_t(count) < left ? uint64_t(count) : left;
    std::memcpy(destination, buffer.Data() + offset, size_t(n));
    return int32_t(n);
}

// The cast to 32 bits loses nothing for readers made by ReadFileFromMemory, which refuses blocks
// above INT32_MAX.
bool GetMemoryReaderSize(granny_file_reader* reader, int32_t* size)
{
    if (reader == nullptr || size == nullptr)
        return false;
    *size = int32_t(reinterpret_cast<MemoryReader*>(reader)->buffer.Size());
    return true;
}

granny_file* ReadFileFromMemory(const void* data, uint64_t size)
{
    if (data == nullptr || size == 0 || size > uint64_t(INT32_MAX))
        return nullptr;
    // The reader lives for this call alone, so the kit must be finished with it before the
    // function returns.
    MemoryReader reader{};
    reader.header.CloseFileReaderCallback = &CloseNothing;
    reader.header.ReadAtMostCallback = &MemoryReadAtMost;
    reader.header.GetReaderSizeCallback = &GetMemoryReaderSize;
    // Wraps the caller's block: no allocator, so the buffer never frees it.
    reader.buffer.Attach(const_cast<void*>(data), size, size);
    granny_file* file = ModelKit::ReadEntireFileFromReader(&reader.header);
    reader.header.CloseFileReaderCallback(&reader.header);
    return file;
}

// Every early return aborts the builder, and ends the tree too once it has been begun. The
// finished file is first built in the kit's memory writer and reaches the destination as the last
// step.
void WriteFileInfoToBuffer(Platform::MemoryBuffer& destination, const granny_file_info* info)
{
    ModelKit::FileBuilder* builder =
        ModelKit::BeginFile(1, ModelKit::kModFileTypeTag, ModelKit::GetPlatformMagic(), kMemoryBlockSize);
    if (builder == nullptr)
        return;
    ModelKit::TreeWriter* tree = ModelKit::BeginFileDataTreeWriting(ModelKit::FileInfoType(), info, 0, 0);
    if (tree == nullptr)
    {
        ModelKit::AbortFile(builder);
        return;
    }
    if (!ModelKit::WriteDataTreeToFileBuilder(tree, builder))
    {
        // Unlike the kit steps below, a tree that cannot be written must not become a file.
        ModelKit::AbortFile(builder);
        ModelKit::EndFileDataTreeWriting(tree);
        return;
    }
    ModelKit::FileWriter* writer = ModelKit::CreateMemoryFileWriter(kMemoryBlockSize);
    if (writer == nullptr)
    {
        ModelKit::AbortFile(builder);
        ModelKit::EndFileDataTreeWriting(tree);
        return;
    }
    const bool ended = ModelKit::EndFileToWriter(builder, writer);
    // The tree is kept until the builder has been ended or aborted, here as on the failure paths
    // above.
    ModelKit::EndFileDataTreeWriting(tree);
    uint8_t* bytes = nullptr;
    int32_t size = 0;
    if (ended && ModelKit::StealMemoryWriterBuffer(writer, &bytes, &size))
    {
        // Reserve comes before the copy, and the size is set after it, so a refused reservation
        // leaves the destination's size alone.
        if (bytes != nullptr && size > 0 && destination.Reserve(uint64_t(size)))
        {
            std::memcpy(destination.Data(), bytes, size_t(size));
            destination.SetSize(uint64_t(size));
        }
        // The stolen bytes are this function's to free, whether or not they were copied; the
        // writer itself is deleted separately below.
        ModelKit::FreeMemoryWriterBuffer(bytes);
    }
    writer->DeleteCallback(writer);
}
} // namespace Granny
