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
// What a CursorHandle points to. frames and pixels run in parallel, one entry for each image,
// while order and frameTimes are indexed by step. The accessors use order entries as indexes
// without checking them, relying on ReadSequence having refused those out of range. ParseCursor
// allocates the object and DestroyCursor frees it.
struct Cursor
{
    bool animated = false;
    uint32_t frameMilliseconds = 0;
    std::vector<uint32_t> frameTimes; // per step when the file has a rate table, else empty
    std::vector<CursorFrame> frames;
    std::vector<std::vector<uint8_t>> pixels; // a frame's RGBA rows, top first
    std::vector<uint32_t> order;              // the frame each step shows ("seq "), else empty
};

namespace
{
// What the accessors call frames are the steps shown in turn: the file's frames in order, or
// the frames its "seq " chunk names, a frame named twice shown twice.
uint32_t StepCount(const Cursor& cursor)
{
    return static_cast<uint32_t>(cursor.order.empty() ? cursor.frames.size() : cursor.order.size());
}

// The step must be below StepCount; callers check that first.
uint32_t FrameOfStep(const Cursor& cursor, uint32_t step)
{
    return cursor.order.empty() ? step : cursor.order[step];
}
} // namespace

namespace
{
// Refers to cursors without owning them. A window with a null entry counts as having no class
// cursor, the same as a window without an entry.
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

// Puts the little-endian value together byte by byte, so the data may lie at any alignment. The
// caller has already checked that the bytes are there.
uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadU32(const uint8_t* p)
{
    // Each byte is widened to unsigned before the shift; a top byte of 0x80 or more shifted as an
    // int would run into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The first check that failed; the loader writes it in one line with the file's name.
thread_local const char* t_why = nullptr;

// Returns false so that a check can fail and give its reason in one statement. Just the pointer is
// kept, so pass a string literal. The reason is kept per thread, so loads running in parallel do
// not mix theirs.
bool Fail(const char* why)
{
    t_why = why;
    return false;
}

constexpr uint32_t kMaxImageSide = 256;

// A 32-bit BITMAPINFOHEADER image (colour rows bottom-up, then the AND mask) of the entry's
// size as RGBA rows, top first. Without any alpha the mask gives the transparency.
bool DecodeImage(const uint8_t* bytes, size_t size, const CursorFrame& frame, std::vector<uint8_t>& out)
{
    if (size >= 8 && std::memcmp(bytes, "\x89PNG", 4) == 0)
        return Fail("PNG images are not read");
    if (size < 40)
        return Fail("image header truncated");
    const uint32_t headerSize = ReadU32(bytes);
    const int32_t width = static_cast<int32_t>(ReadU32(bytes + 4));
    const int32_t height = static_cast<int32_t>(ReadU32(bytes + 8));
    const uint16_t bits = ReadU16(bytes + 14);
    const uint32_t compression = ReadU32(bytes + 16);
    // The header size is also the offset of the pixels. Keeping it within size stops the
    // subtractions of headerSize below from wrapping.
    if (headerSize < 40 || headerSize > size)
        return Fail("image header size out of range");
    // The header's height normally covers the colour rows and the mask together, so a 32 by 32
    // entry comes with a height of 64. A height of 32 is accepted as well.
    if (width <= 0 || static_cast<uint32_t>(width) != frame.width ||
        (static_cast<uint32_t>(height) != frame.height * 2 && static_cast<uint32_t>(height) != frame.height))
        return Fail("image size disagrees with its entry");
    if (bits != 32 || compression != 0)
        return Fail("only uncompressed 32-bit images are read");
    const size_t w = frame.width;
    const size_t h = frame.height;
    // Both sides come from the directory entry and are at most 256, so this is at most 262144
    // bytes and cannot overflow.
    const size_t colourBytes = w * h * 4;
    // The mask has one bit a pixel, with rows padded to 32 bits: a width of 48 gives (48 + 31) /
    // 32 = 2 words, or 8 bytes.
    const size_t maskRow = (w + 31) / 32 * 4;
    if (colourBytes > size - headerSize)
        return Fail("image pixels past the end");
    const uint8_t* colour = bytes + headerSize;
    // A missing or cut-off mask does not reject the image; without alpha such an image comes out
    // fully opaque.
    const bool hasMask = maskRow * h <= size - headerSize - colourBytes;
    bool anyAlpha = false;
    for (size_t i = 0; i < w * h && !anyAlpha; ++i)
        anyAlpha = colour[i * 4 + 3] != 0;
    out.assign(colourBytes, 0);
    for (size_t y = 0; y < h; ++y)
    {
        // Output row 0 is read from the last stored row, h - 1, which turns the bottom-up image
        // the right way. The mask rows are flipped in the same way.
        const uint8_t* row = colour + (h - 1 - y) * w * 4;
        const uint8_t* mask = colour + colourBytes + (h - 1 - y) * maskRow;
        for (size_t x = 0; x < w; ++x)
        {
            uint8_t* pixel = out.data() + (y * w + x) * 4;
            // The file stores blue, green, red, alpha, so the first and third bytes change places.
            pixel[0] = row[x * 4 + 2];
            pixel[1] = row[x * 4 + 1];
            pixel[2] = row[x * 4 + 0];
            // The mask counts only when no pixel has alpha, and a set bit means transparent. The
            // leftmost pixel is the highest bit: x = 10 looks at byte 1 with 0x80 >> 2 = 0x20.
            if (anyAlpha)
                pixel[3] = row[x * 4 + 3];
            else
                pixel[3] = hasMask && (mask[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
        }
    }
    return true;
}

// An icon directory (type 1, icon; type 2, cursor) with its images inside the bytes. The
// first image gives the frame.
bool ParseIconDirectory(const uint8_t* bytes, size_t size, CursorFrame& frame, std::vector<uint8_t>& pixels)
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
    // The data range of every entry is checked although only the first image is decoded, so a bad
    // later entry still rejects the file.
    for (uint16_t i = 0; i < count; ++i)
    {
        const uint8_t* entry = bytes + 6 + i * 16;
        const uint32_t length = ReadU32(entry + 8);
        const uint32_t offset = ReadU32(entry + 12);
        // Testing offset first keeps size - offset from wrapping. Adding the two 32-bit values
        // instead could overflow and let a huge length through.
        if (length == 0 || offset > size || length > size - offset)
            return Fail("image data past the end");
        if (i == 0)
        {
            // A side is stored in one byte, where 0 stands for 256.
            frame.width = entry[0] ? entry[0] : kMaxImageSide;
            frame.height = entry[1] ? entry[1] : kMaxImageSide;
            // These two fields hold the hot spot in cursor files only; in icons they hold colour
            // planes and bit depth, so an icon gets 0, 0.
            frame.hotspotX = type == 2 ? ReadU16(entry + 4) : 0;
            frame.hotspotY = type == 2 ? ReadU16(entry + 6) : 0;
            if (frame.hotspotX >= frame.width || frame.hotspotY >= frame.height)
                return Fail("hot spot outside the image");
            if (!DecodeImage(bytes + offset, length, frame, pixels))
                return false;
        }
    }
    return true;
}

// Rates are in sixtieths of a second; 0 would spin and a very long one looks hung.
uint32_t JiffiesToMilliseconds(uint32_t jiffies)
{
    // Rates of 0 or above 600 are replaced by 8, which gives 8 * 1000 / 60 = 133 ms. The shortest
    // result is 16 ms for a rate of 1 and the longest 10000 ms for 600, so a parsed time is never
    // 0 and the product cannot overflow.
    return (jiffies == 0 || jiffies > 600 ? 8 : jiffies) * 1000 / 60;
}

// The "seq " chunk: the frame each step shows, as many steps as the header declares; read once
// the frames are known, as the chunk may come before the frame list.
bool ReadSequence(const uint8_t* data, uint32_t size, uint32_t steps, Cursor& cursor)
{
    if (steps == 0 || steps > kMaxCursorFrames)
        return Fail("step count out of range");
    // An exact match, so 3 steps need 12 bytes, is what lets the loop below read without further
    // bounds checks.
    if (size != static_cast<size_t>(steps) * 4)
        return Fail("sequence size disagrees with the step count");
    cursor.order.resize(steps);
    for (uint32_t i = 0; i < steps; ++i)
    {
        cursor.order[i] = ReadU32(data + i * 4);
        if (cursor.order[i] >= cursor.frames.size())
            return Fail("sequence names a frame past the frame list");
    }
    return true;
}

// The "rate" chunk: one rate a step, as many as the header declares. Without a "seq " chunk the
// steps are the frames in order, so there must be as many as frames.
bool ReadRateTable(const uint8_t* data, uint32_t size, uint32_t steps, Cursor& cursor)
{
    if (steps == 0 || steps > kMaxCursorFrames)
        return Fail("step count out of range");
    if (size != static_cast<size_t>(steps) * 4)
        return Fail("rate table size disagrees with the step count");
    // With a sequence present, order already has exactly steps entries, as ReadSequence ran first.
    // This check covers the other case, where a step is a frame.
    if (cursor.order.empty() && steps != cursor.frames.size())
        return Fail("rate table disagrees with the frame count");
    cursor.frameTimes.resize(steps);
    for (uint32_t i = 0; i < steps; ++i)
        cursor.frameTimes[i] = JiffiesToMilliseconds(ReadU32(data + i * 4));
    return true;
}

// RIFF "ACON": "anih" first declares the frames; the "fram" list holds one "icon" chunk a
// frame, "seq " the order the steps show them in and "rate" a time a step. Other chunks ("INFO"
// lists) are skipped.
bool ParseAnimated(const uint8_t* bytes, size_t size, Cursor& cursor)
{
    if (size < 12)
        return Fail("RIFF header truncated");
    const uint32_t riffSize = ReadU32(bytes + 4);
    // The RIFF size leaves out the first 8 bytes but includes the 4 of "ACON", hence the lower
    // limit. Bytes after the declared end are ignored.
    if (riffSize < 4 || riffSize > size - 8)
        return Fail("RIFF size past the end");
    const uint8_t* end = bytes + 8 + riffSize;
    const uint8_t* p = bytes + 12;
    uint32_t declared = 0;
    uint32_t steps = 0;
    bool header = false;
    bool frameList = false;
    const uint8_t* sequence = nullptr;
    uint32_t sequenceSize = 0;
    const uint8_t* rates = nullptr;
    uint32_t ratesSize = 0;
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
            // The header gives the frame count at offset 4, the step count at 8 and the default
            // rate at 28. The step count is checked later, and just when a sequence or rate table
            // uses it.
            declared = ReadU32(data + 4);
            if (declared == 0 || declared > kMaxCursorFrames)
                return Fail("frame count out of range");
            steps = ReadU32(data + 8);
            cursor.frameMilliseconds = JiffiesToMilliseconds(ReadU32(data + 28));
            header = true;
        }
        else if (std::memcmp(p, "rate", 4) == 0)
        {
            if (!header)
                return Fail("rate table before the anih header");
            if (rates)
                return Fail("more than one rate table");
            // Only the place is remembered here. The table is read after the loop, when the frames
            // and the sequence it is checked against are known.
            rates = data;
            ratesSize = chunkSize;
        }
        else if (std::memcmp(p, "seq ", 4) == 0)
        {
            if (!header)
                return Fail("sequence before the anih header");
            if (sequence)
                return Fail("more than one sequence");
            sequence = data;
            sequenceSize = chunkSize;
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
                    // The declared count is an upper limit; a file with fewer frames, but at least
                    // one, is accepted.
                    if (cursor.frames.size() >= declared)
                        return Fail("more frames than declared");
                    CursorFrame frame{};
                    std::vector<uint8_t> pixels;
                    if (!ParseIconDirectory(q + 8, frameSize, frame, pixels))
                        return false;
                    cursor.frames.push_back(frame);
                    cursor.pixels.push_back(std::move(pixels));
                }
                // RIFF chunks are padded to an even length that the size field leaves out: a frame
                // of 5 bytes takes 8 + 5 + 1 = 14. Without the pad the next header would be read
                // one byte too early.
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
    // The sequence has to be read before the rates, because ReadRateTable looks at order to decide
    // whether the steps must equal the frames.
    if (sequence && !ReadSequence(sequence, sequenceSize, steps, cursor))
        return false;
    if (rates && !ReadRateTable(rates, ratesSize, steps, cursor))
        return false;
    cursor.animated = true;
    return true;
}
} // namespace

namespace
{
// Null with the reason in t_why.
CursorHandle ParseCursor(const uint8_t* bytes, size_t size)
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
        ok = size >= 12 && std::memcmp(bytes + 8, "ACON", 4) == 0 ? ParseAnimated(bytes, size, *cursor)
                                                                  : Fail("RIFF file is not an animated cursor");
    }
    else
    {
        CursorFrame frame{};
        std::vector<uint8_t> pixels;
        // Bytes that do not start with "RIFF" are taken as a still cursor or icon. It gets one
        // frame, no order or rate table, and a frame time of 0.
        ok = ParseIconDirectory(bytes, size, frame, pixels);
        if (ok)
        {
            cursor->frames.push_back(frame);
            cursor->pixels.push_back(std::move(pixels));
        }
    }
    if (!ok)
    {
        // A parser may fail after adding some frames; deleting the whole object means callers
        // never see a half-filled cursor.
        delete cursor;
        return nullptr;
    }
    return cursor;
}

CursorHandle LoadNamed(const uint8_t* bytes, size_t size, const char* name)
{
    // Cleared so that a reason left by an earlier load on this thread is not printed for this one.
    t_why = nullptr;
    CursorHandle cursor = ParseCursor(bytes, size);
    if (!cursor)
        std::fprintf(stderr, "Cursor file rejected: %s: %s\n", name, t_why ? t_why : "unreadable");
    return cursor;
}
} // namespace

CursorHandle LoadCursorFromMemory(const uint8_t* bytes, size_t size)
{
    return LoadNamed(bytes, size, "(memory)");
}

CursorHandle LoadCursorFromFile(const char16_t* path)
{
    if (!path)
        return nullptr;
    const std::string name = Detail::Utf16ToUtf8(path);
    // Opened at the end so that tellg gives the size; the seekg below goes back to the start
    // before reading.
    std::ifstream file(name, std::ios::binary | std::ios::ate);
    if (!file)
    {
        std::fprintf(stderr, "Cursor file not found: %s\n", name.c_str());
        return nullptr;
    }
    const std::streamoff size = file.tellg();
    // Checked before the buffer is allocated, so an oversized file costs no memory. A failing
    // tellg returns -1 and is caught here too.
    if (size <= 0 || size > static_cast<std::streamoff>(kMaxCursorFileBytes))
    {
        std::fprintf(stderr, "Cursor file rejected: %s has %lld bytes\n", name.c_str(), static_cast<long long>(size));
        return nullptr;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
    {
        std::fprintf(stderr, "Cursor file rejected: %s could not be read\n", name.c_str());
        return nullptr;
    }
    return LoadNamed(bytes.data(), bytes.size(), name.c_str());
}

void DestroyCursor(CursorHandle cursor)
{
    if (!cursor)
        return;
    {
        // References are removed first, then the display is told, and the memory is freed last, so
        // the backend is notified while the object still exists. The lock is released before that
        // call, because a backend asking for GetCursor would otherwise block on it. The handle is
        // invalid afterwards.
        CursorState& state = GetCursorState();
        std::lock_guard<std::mutex> guard(state.lock);
        for (auto& entry : state.classCursors)
            if (entry.second == cursor)
                entry.second = nullptr;
        if (state.current == cursor)
            state.current = nullptr;
    }
    if (Detail::DisplayBackend* display = Detail::GetDisplayBackend())
        display->CursorDestroyed(cursor);
    delete cursor;
}

bool IsAnimatedCursor(CursorHandle cursor)
{
    return cursor && cursor->animated;
}

uint32_t GetCursorFrameCount(CursorHandle cursor)
{
    return cursor ? StepCount(*cursor) : 0;
}

bool GetCursorFrame(CursorHandle cursor, uint32_t index, CursorFrame& out)
{
    if (!cursor || index >= StepCount(*cursor))
        return false;
    out = cursor->frames[FrameOfStep(*cursor, index)];
    return true;
}

const uint8_t* GetCursorFramePixels(CursorHandle cursor, uint32_t index)
{
    // Points into the cursor's own storage and stays valid until DestroyCursor. The buffer holds
    // width * height * 4 bytes, with the sizes GetCursorFrame reports for the same index.
    return cursor && index < StepCount(*cursor) ? cursor->pixels[FrameOfStep(*cursor, index)].data() : nullptr;
}

uint32_t GetCursorFrameMilliseconds(CursorHandle cursor)
{
    return cursor ? cursor->frameMilliseconds : 0;
}

uint32_t GetCursorFrameMilliseconds(CursorHandle cursor, uint32_t index)
{
    if (!cursor || index >= StepCount(*cursor))
        return 0;
    // Without a rate table frameTimes is empty, so each step falls back to the default time.
    return index < cursor->frameTimes.size() ? cursor->frameTimes[index] : cursor->frameMilliseconds;
}

// Moves frame and frameStart forward to the step due at now and tells whether the step changed.
// With times 100 and 200, frame 0 started at 1000 and now 1450, 450 ms have passed: one cycle of
// 300 moves the start to 1300, then frame 0 uses 100 of the remaining 150, leaving frame 1 started
// at 1400.
bool AdvanceCursorFrame(const uint32_t* times, size_t count, uint32_t now, uint32_t& frame, uint32_t& frameStart)
{
    if (!times || count < 2)
        return false;
    uint64_t cycle = 0;
    for (size_t i = 0; i < count; ++i)
        cycle += times[i];
    // A cycle of 0 would divide by zero below.
    if (cycle == 0)
        return false;
    const uint32_t before = frame;
    if (frame >= count)
        frame = 0;
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    uint32_t elapsed = now - frameStart;
    // Whole cycles end on the frame they started on.
    if (elapsed >= cycle)
    {
        const uint32_t whole = static_cast<uint32_t>(elapsed / cycle * cycle);
        frameStart += whole;
        elapsed -= whole;
    }
    // Less than one cycle remains here, so the loop ends within one round. Steps with a time of 0
    // are passed over.
    while (times[frame] <= elapsed)
    {
        frameStart += times[frame];
        elapsed -= times[frame];
        frame = static_cast<uint32_t>((frame + 1) % count);
    }
    // False does not mean nothing was written: after whole cycles frameStart has moved while frame
    // is the same. A frame that was out of range counts as changed.
    return frame != before;
}

CursorHandle SetClassCursor(Handle window, CursorHandle cursor)
{
    CursorState& state = GetCursorState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Adds an entry for a window seen for the first time, so the previous cursor is then null. The
    // replaced cursor is not freed; that stays with the caller.
    CursorHandle& slot = state.classCursors[window];
    CursorHandle previous = slot;
    slot = cursor;
    return previous;
}

CursorHandle GetClassCursor(Handle window)
{
    CursorState& state = GetCursorState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Uses find, since operator[] would add an entry for each window asked about.
    auto found = state.classCursors.find(window);
    return found == state.classCursors.end() ? nullptr : found->second;
}

namespace
{
void TellDisplayOfCursor()
{
    if (Detail::DisplayBackend* display = Detail::GetDisplayBackend())
        display->CursorChanged();
}
} // namespace

CursorHandle SetCursor(CursorHandle cursor)
{
    CursorHandle previous = nullptr;
    {
        CursorState& state = GetCursorState();
        std::lock_guard<std::mutex> guard(state.lock);
        previous = state.current;
        state.current = cursor;
    }
    // Called after the lock is released, so a backend that reads the new cursor through GetCursor
    // does not deadlock.
    TellDisplayOfCursor();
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
    // The low 16 bits of lParam carry the hit-test code, as in the Win32 WM_SETCURSOR message; the
    // upper bits are ignored. Outside the client area, or without a class cursor, the result is
    // false and the current cursor stays as it was.
    if ((static_cast<uint64_t>(lParam) & 0xFFFF) != HTCLIENT)
        return false;
    {
        CursorState& state = GetCursorState();
        std::lock_guard<std::mutex> guard(state.lock);
        auto found = state.classCursors.find(window);
        if (found == state.classCursors.end() || !found->second)
            return false;
        state.current = found->second;
    }
    TellDisplayOfCursor();
    return true;
}

void ResetCursorsForTests()
{
    CursorState& state = GetCursorState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Forgets the handles without freeing the cursors, so whoever loaded them still has to call
    // DestroyCursor. The display is not told.
    state.classCursors.clear();
    state.current = nullptr;
}
} // namespace Window
