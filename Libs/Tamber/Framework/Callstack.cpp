/*
 * Captures the calling thread's stack and resolves it into text buffers allocated once by the
 * constructor. capture drives two virtual steps: captureAddresses fills a local array, then
 * resolve writes the usable addresses into the frames. The result points into the object and holds
 * until its next capture.
 */
#include "Tamber/Framework/Callstack.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Crash/DebugHelper.h"

namespace tamber {
namespace {

// Copies what fits and always ends the text.
void CopyText(char* target, uint64_t capacity, const char* source)
{
    // The capacity must be at least 1, or the subtraction wraps.
    const size_t length = strnlen(source, capacity - 1);
    std::memcpy(target, source, length);
    target[length] = '\0';
}

} // namespace

Callstack::Callstack()
{
    // The C runtime's heap, not the SDK's: a report may be written when the SDK's runs dry.
    auto* frames = static_cast<CallstackFrame*>(std::calloc(kMaxFrames, sizeof(CallstackFrame)));
    if (frames == nullptr)
        return;
    for (uint32_t i = 0; i < kMaxFrames; ++i) {
        frames[i].function = static_cast<char*>(std::calloc(kFunctionBytes, 1));
        frames[i].file = static_cast<char*>(std::calloc(kFileBytes, 1));
        if (frames[i].function == nullptr || frames[i].file == nullptr) {
            // Frees the frames up to and including the failed one; whichever of its two pointers
            // is null is harmless to free.
            for (uint32_t j = 0; j <= i; ++j) {
                std::free(frames[j].function);
                std::free(frames[j].file);
            }
            std::free(frames);
            return;
        }
    }
    // Set only once every buffer exists, so a null test here is enough for capture and the
    // destructor.
    m_frames.frames = frames;
}

Callstack::~Callstack()
{
    if (m_frames.frames == nullptr)
        return;
    for (uint32_t i = 0; i < kMaxFrames; ++i) {
        std::free(m_frames.frames[i].function);
        std::free(m_frames.frames[i].file);
    }
    std::free(m_frames.frames);
}

const Callstack::Frames* Callstack::capture()
{
    // Reset first, so a failed capture cannot show the previous frames.
    m_frames.count = 0;
    if (m_frames.frames == nullptr)
        return &m_frames;
    void* addresses[kMaxFrames + 1] = {};
    const uint32_t captured = captureAddresses(addresses, kMaxFrames);
    // The count is cut to the frames allocated, in case an override reports more than it was asked
    // for.
    if (captured > 0)
        m_frames.count = resolve(addresses, m_frames.frames, captured < kMaxFrames ? captured : kMaxFrames);
    return &m_frames;
}

SystemCallstack& SystemCallstack::getInstance()
{
    static SystemCallstack instance;
    return instance;
}

uint32_t SystemCallstack::captureAddresses(void** buffer, uint32_t maximum)
{
    std::vector<void*> found;
    // The helper captures at most 61 frames of the 63 asked for.
    if (!GetDebugHelperForDLL()->CaptureStackTrace(found, 0, static_cast<int32_t>(maximum)))
        return 0;
    uint32_t count = 0;
    for (void* address : found) {
        if (count == maximum)
            break;
        buffer[count++] = address;
    }
    return count;
}

uint32_t SystemCallstack::resolve(void* const* addresses, CallstackFrame* frames, uint32_t count)
{
    Platform::DebugHelper* helper = GetDebugHelperForDLL();
    if (!helper->InitializeSymbols())
        return 0;
    uint32_t stored = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Platform::SymbolInfo symbol;
        if (!helper->LookupSymbol(addresses[i], symbol) || symbol.line == 0 || symbol.sourceFile[0] == '\0')
            continue; // no line information: skipped
        // Advances only for accepted addresses, so the frames stay packed: 10 addresses, 4 of them
        // without a line, fill frames 0 to 5 and return 6.
        CallstackFrame& frame = frames[stored++];
        CopyText(frame.file, kFileBytes, symbol.sourceFile);
        frame.line = symbol.line;
        CopyText(frame.function, kFunctionBytes, symbol.functionName);
        Dl_info info{};
        // Measured from the symbol start dladdr finds: address 0x1040 in a function at 0x1000
        // gives 64. Without such a symbol it is 0.
        frame.displacement = dladdr(addresses[i], &info) != 0 && info.dli_saddr != nullptr
                                 ? static_cast<uint64_t>(static_cast<const char*>(addresses[i]) -
                                                         static_cast<const char*>(info.dli_saddr))
                                 : 0;
    }
    return stored;
}

} // namespace tamber
