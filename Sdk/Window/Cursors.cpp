// Cursor files parsed into frames, and the class and current cursors of the headless window.
#include "Window/Cursors.h"
#include "Window/WindowState.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Window
{
struct Cursor
{
    bool animated = false;
    std::vector<CursorFrame> frames;
};

namespace
{
struct CursorState
{
    std::mutex lock;
    std::map<Handle, CursorHandle> classCursors;
    CursorHandle current = nullptr;
};

CursorState& GetCursorState()
{
    static CursorState state;
    return state;
}

uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool Fail(const char* why)
{
    std::fprintf(stderr, "Cursor file rejected: %s\n", why);
    return false;
}

// An icon directory (type 1, icon; type 2, cursor) with its images inside the bytes. The
// first image gives the frame.
bool ParseIconDirectory(const uint8_t* bytes, size_t size, CursorFrame& frame)
{
    if (size < 6)
        return Fail("icon header truncated");
    const uint16_t reserved = ReadU16(bytes);
    const uint16_t type = ReadU16(bytes + 2);
    const uint16_t count = ReadU16(bytes + 4);
    if (reserved != 0 || (type != 1 && type != 2))
        return Fail("not an icon or cursor");
    if (count == 0 || count > kMaxCursorImagesPerFrame)
        return Fail("image count out of range");
    if (size - 6 < static_cast<size_t>(count) * 16)
        return Fail("image entries past the end");
    for (uint16_t i = 0; i < count; ++i)
    {
        const uint8_t* entry = bytes + 6 + i * 16;
        const uint32_t length = ReadU32(entry + 8);
        const uint32_t offset = ReadU32(entry + 12);
        if (length == 0 || offset > size || length > size - offset)
            return Fail("image data past the end");
        if (i == 0)
        {
            frame.width = entry[0] ? entry[0] : 256;
            frame.height = entry[1] ? entry[1] : 256;
            frame.hotspotX = type == 2 ? ReadU16(entry + 4) : 0;
            frame.hotspotY = type == 2 ? ReadU16(entry + 6) : 0;
        }
    }
    return true;
}

// RIFF "ACON": "anih" first declares the frames; the "fram" list holds one "icon" chunk a
// frame. Other chunks ("rate", "seq ", "INFO" lists) are skipped.
bool ParseAnimated(const uint8_t* bytes, size_t size, Cursor& cursor)
{
    if (size < 12)
        return Fail("RIFF header truncated");
    const uint32_t riffSize = ReadU32(bytes + 4);
    if (riffSize < 4 || riffSize > size - 8)
        return Fail("RIFF size past the end");
    const uint8_t* end = bytes + 8 + riffSize;
    const uint8_t* p = bytes + 12;
    uint32_t declared = 0;
    bool header = false;
    bool frameList = false;
    while (p < end)
    {
        if (static_cast<size_t>(end - p) < 8)
            return Fail("chunk header truncated");
        const uint32_t chunkSize = ReadU32(p + 4);
        const uint8_t* data = p + 8;
        if (chunkSize > static_cast<size_t>(end - data))
            return Fail("chunk size past the end");
        if (std::memcmp(p, "anih", 4) == 0)
        {
            if (chunkSize < 36)
                return Fail("anih header truncated");
            declared = ReadU32(data + 4);
            if (declared == 0 || declared > kMaxCursorFrames)
                return Fail("frame count out of range");
            header = true;
        }
        else if (std::memcmp(p, "LIST", 4) == 0 && chunkSize >= 4 && std::memcmp(data, "fram", 4) == 0)
        {
            if (!header)
                return Fail("frames before the anih header");
            const uint8_t* q = data + 4;
            const uint8_t* listEnd = data + chunkSize;
            while (q < listEnd)
            {
                if (static_cast<size_t>(listEnd - q) < 8)
                    return Fail("frame header truncated");
                const uint32_t frameSize = ReadU32(q + 4);
                if (frameSize > static_cast<size_t>(listEnd - q - 8))
                    return Fail("frame size past the end");
                if (std::memcmp(q, "icon", 4) == 0)
                {
                    if (cursor.frames.size() >= declared)
                        return Fail("more frames than declared");
                    CursorFrame frame{};
                    if (!ParseIconDirectory(q + 8, frameSize, frame))
                        return false;
                    cursor.frames.push_back(frame);
                }
                const size_t step = 8 + static_cast<size_t>(frameSize) + (frameSize & 1);
                if (step > static_cast<size_t>(listEnd - q))
                    break; // the pad byte of the last frame may be missing
                q += step;
            }
            frameList = true;
        }
        const size_t step = 8 + static_cast<size_t>(chunkSize) + (chunkSize & 1);
        if (step > static_cast<size_t>(end - p))
            break;
        p += step;
    }
    if (!header)
        return Fail("no anih header");
    if (!frameList || cursor.frames.empty())
        return Fail("no frames");
    cursor.animated = true;
    return true;
}
} // namespace

CursorHandle LoadCursorFromMemory(const uint8_t* bytes, size_t size)
{
    if (!bytes || size == 0)
    {
        Fail("empty file");
        return nullptr;
    }
    auto* cursor = new Cursor();
    bool ok = false;
    if (size >= 4 && std::memcmp(bytes, "RIFF", 4) == 0)
    {
        ok = size >= 12 && std::memcmp(bytes + 8, "ACON", 4) == 0
                 ? ParseAnimated(bytes, size, *cursor)
                 : Fail("RIFF file is not an animated cursor");
    }
    else
    {
        CursorFrame frame{};
        ok = ParseIconDirectory(bytes, size, frame);
        if (ok)
            cursor->frames.push_back(frame);
    }
    if (!ok)
    {
        delete cursor;
        return nullptr;
    }
    return cursor;
}

CursorHandle LoadCursorFromFile(const char16_t* path)
{
    if (!path)
        return nullptr;
    const std::string name = Detail::Utf16ToUtf8(path);
    std::ifstream file(name, std::ios::binary | std::ios::ate);
    if (!file)
    {
        std::fprintf(stderr, "Cursor file not found: %s\n", name.c_str());
        return nullptr;
    }
    const std::streamoff size = file.tellg();
    if (size <= 0 || size > static_cast<std::streamoff>(kMaxCursorFileBytes))
    {
        std::fprintf(stderr, "Cursor file rejected: %s has %lld bytes\n", name.c_str(),
                     static_cast<long long>(size));
        return nullptr;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
        return nullptr;
    return LoadCursorFromMemory(bytes.data(), bytes.size());
}

void DestroyCursor(CursorHandle cursor)
{
    if (!cursor)
        return;
    {
        CursorState& state = GetCursorState();
        std::lock_guard<std::mutex> guard(state.lock);
        for (auto& entry : state.classCursors)
            if (entry.second == cursor)
                entry.second = nullptr;
        if (state.current == cursor)
            state.current = nullptr;
    }
    delete cursor;
}

bool IsAnimatedCursor(CursorHandle cursor)
{
    return cursor && cursor->animated;
}

uint32_t GetCursorFrameCount(CursorHandle cursor)
{
    return cursor ? static_cast<uint32_t>(cursor->frames.size()) : 0;
}

bool GetCursorFrame(CursorHandle cursor, uint32_t index, CursorFrame& out)
{
    if (!cursor || index >= cursor->frames.size())
        return false;
    out = cursor->frames[index];
    return true;
}

CursorHandle SetClassCursor(Handle window, CursorHandle cursor)
{
    CursorState& state = GetCursorState();
    std::lock_guard<std::mutex> guard(state.lock);
    CursorHandle& slot = state.classCursors[window];
    CursorHandle previous = slot;
    slot = cursor;
    return previous;
}

CursorHandle GetClassCursor(Handle window)
{
    CursorState& state = GetCursorState();
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.classCursors.find(window);
    return found == state.classCursors.end() ? nullptr : found->second;
}

CursorHandle SetCursor(CursorHandle cursor)
{
    CursorState& state = GetCursorState();
    std::lock_guard<std::mutex> guard(state.lock);
    CursorHandle previous = state.current;
    state.current = cursor;
    return previous;
}

CursorHandle GetCursor()
{
    CursorState& state = GetCursorState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.current;
}

bool DefaultSetCursor(Handle window, int64_t lParam)
{
    if ((static_cast<uint64_t>(lParam) & 0xFFFF) != HTCLIENT)
        return false;
    CursorState& state = GetCursorState();
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.classCursors.find(window);
    if (found == state.classCursors.end() || !found->second)
        return false;
    state.current = found->second;
    return true;
}

void ResetCursorsForTests()
{
    CursorState& state = GetCursorState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.classCursors.clear();
    state.current = nullptr;
}
} // namespace Window
