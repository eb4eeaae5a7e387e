// The process-wide message queue; a display back end fills it from its events when the
// queue runs dry.
#include "Window/Cursors.h"
#include "Window/Display.h"
#include "Window/Window.h"
#include "Window/WindowState.h"

#include <cstring>
#include <deque>
#include <mutex>

namespace Window
{
namespace
{
// Quit is a flag beside the messages rather than an entry among them, so messages still waiting
// are handed out before WM_QUIT, and a second PostQuitMessage just replaces the code. The lock
// guards the other three fields.
struct Queue
{
    std::mutex lock;
    std::deque<Message> messages;
    bool quitPending = false;
    int32_t quitCode = 0;
};

Queue& GetQueue()
{
    static Queue queue;
    return queue;
}

// Gives up the lock before it returns, so the caller can go on to Pump. A pending quit counts as
// not empty: no further events are pulled in once the program has asked to end.
bool QueueIsEmpty()
{
    Queue& queue = GetQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    return queue.messages.empty() && !queue.quitPending;
}

// What reached DefWindowProc since the last ResetQueue. It has its own lock, apart from the
// queue's.
struct DefaultRecord
{
    std::mutex lock;
    uint32_t count = 0;
    Message last{};
};

DefaultRecord& GetDefaultRecord()
{
    static DefaultRecord record;
    return record;
}
} // namespace

// The handle is not checked here: a message for an unknown window is queued all the same, and
// SendMessage answers 0 for it if no procedure is found.
bool PostMessage(Handle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    Queue& queue = GetQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.messages.push_back(Message{window, message, wParam, lParam});
    return true;
}

void PostQuitMessage(int32_t exitCode)
{
    Queue& queue = GetQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.quitPending = true;
    queue.quitCode = exitCode;
}

bool PeekMessage(Message& out, bool remove)
{
    // Only a taking peek pumps, and only on an empty queue: the drain then ends even while
    // the player keeps moving the mouse.
    if (remove)
    {
        Detail::DisplayBackend* display = Detail::GetDisplayBackend();
        // Pump must run with the queue unlocked. The back end adds its events through PostMessage,
        // which takes the same non-recursive mutex and would otherwise deadlock.
        if (display && QueueIsEmpty())
            display->Pump();
    }
    Queue& queue = GetQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    if (!queue.messages.empty())
    {
        out = queue.messages.front();
        if (remove)
            queue.messages.pop_front();
        return true;
    }
    if (queue.quitPending)
    {
        // The code is sign-extended on its way into wParam: -1 travels as 0xFFFFFFFFFFFFFFFF, and
        // a cast back to int32_t gives -1 again.
        out = Message{0, WM_QUIT, static_cast<uint64_t>(static_cast<int64_t>(queue.quitCode)), 0};
        if (remove)
            queue.quitPending = false;
        return true;
    }
    return false;
}

Result DispatchMessage(const Message& message)
{
    return SendMessage(message.window, message.message, message.wParam, message.lParam);
}

// Runs the procedure on the calling thread, past the queue and with no queue lock held, so the
// procedure may itself post or peek.
Result SendMessage(Handle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    // As on Windows, the active window has already changed when WM_ACTIVATE arrives.
    if (message == WM_ACTIVATE && IsWindow(window))
    {
        // The low word holds the state and the high word the minimised flag, so 0x10000 still
        // reads as inactive. A deactivation clears the active window when it is still this one;
        // arriving after another window took over, it changes nothing.
        if ((wParam & 0xFFFF) != WA_INACTIVE)
            SetActiveWindow(window);
        else if (GetActiveWindow() == window)
            SetActiveWindow(0);
    }
    WindowProc procedure = Detail::GetWindowProc(window);
    if (!procedure)
        return 0;
    return procedure(window, message, wParam, lParam);
}

Result DefWindowProc(Handle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    DefaultRecord& record = GetDefaultRecord();
    // Held until the return, so DefaultSetCursor runs under it and must not lead back into
    // DefWindowProc on this thread.
    std::lock_guard<std::mutex> guard(record.lock);
    ++record.count;
    record.last = Message{window, message, wParam, lParam};
    if (message == WM_SETCURSOR)
        return DefaultSetCursor(window, lParam) ? 1 : 0;
    return 0;
}

uint32_t GetDefWindowProcCount()
{
    DefaultRecord& record = GetDefaultRecord();
    std::lock_guard<std::mutex> guard(record.lock);
    return record.count;
}

Message GetLastDefWindowProcMessage()
{
    DefaultRecord& record = GetDefaultRecord();
    std::lock_guard<std::mutex> guard(record.lock);
    return record.last;
}

namespace Detail
{
// The inner block ends the queue's lock before the record's is taken; the two are not held
// together, so no lock order arises.
void ResetQueue()
{
    {
        Queue& queue = GetQueue();
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.messages.clear();
        queue.quitPending = false;
        queue.quitCode = 0;
    }
    DefaultRecord& record = GetDefaultRecord();
    std::lock_guard<std::mutex> guard(record.lock);
    record.count = 0;
    record.last = Message{};
}
} // namespace Detail

namespace
{
struct NamedValue
{
    const char* name;
    uint32_t value;
};

// A row X(A, 5) becomes {"A", 5}. The # operator takes the name as spelled, without expanding it.
#define X(name, value) {#name, value},
constexpr NamedValue kMessageNames[] = {
#include "Window/Messages.def"
};
constexpr NamedValue kVirtualKeyNames[] = {
#include "Window/VirtualKeys.def"
};
#undef X
} // namespace

// On failure out keeps its old value. The comparison is exact, case included.
bool FindMessageId(const char* name, uint32_t& out)
{
    if (!name)
        return false;
    for (const NamedValue& row : kMessageNames)
    {
        if (std::strcmp(row.name, name) == 0)
        {
            out = row.value;
            return true;
        }
    }
    return false;
}

// When two rows share a value, the earlier one in the table gives the name. Null when no row
// matches.
const char* GetMessageName(uint32_t message)
{
    for (const NamedValue& row : kMessageNames)
    {
        if (row.value == message)
            return row.name;
    }
    return nullptr;
}

const char* GetVirtualKeyName(uint32_t virtualKey)
{
    static constexpr const char* kLettersAndDigits[] = {
        "VK_0", "VK_1", "VK_2", "VK_3", "VK_4", "VK_5", "VK_6", "VK_7", "VK_8", "VK_9", "VK_A", "VK_B",
        "VK_C", "VK_D", "VK_E", "VK_F", "VK_G", "VK_H", "VK_I", "VK_J", "VK_K", "VK_L", "VK_M", "VK_N",
        "VK_O", "VK_P", "VK_Q", "VK_R", "VK_S", "VK_T", "VK_U", "VK_V", "VK_W", "VK_X", "VK_Y", "VK_Z"};
    if (virtualKey >= '0' && virtualKey <= '9')
        return kLettersAndDigits[virtualKey - '0'];
    // The ten digits come first in the array: 'C' gives 10 + 67 - 65 = 12, which is "VK_C".
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return kLettersAndDigits[10 + virtualKey - 'A'];
    for (const NamedValue& row : kVirtualKeyNames)
    {
        if (row.value == virtualKey)
            return row.name;
    }
    return nullptr;
}

bool FindVirtualKey(const char* name, uint32_t& out)
{
    if (!name)
        return false;
    // Takes names of exactly four characters, whose code is the character itself: "VK_F" gives 70,
    // while "VK_F1" goes on to the table. name[4] is read only once name[3] is known not to be the
    // terminator.
    if (std::strncmp(name, "VK_", 3) == 0 && name[3] && !name[4])
    {
        const char c = name[3];
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        {
            out = static_cast<uint32_t>(c);
            return true;
        }
    }
    for (const NamedValue& row : kVirtualKeyNames)
    {
        if (std::strcmp(row.name, name) == 0)
        {
            out = row.value;
            return true;
        }
    }
    return false;
}
} // namespace Window
