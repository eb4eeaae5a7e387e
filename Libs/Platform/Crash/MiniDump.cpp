// Dump file format, text, one record per line (fields separated by one blank):
//   AurevantCrashDump 1
//   kind normal|full
//   signal <number> <name> code <si_code>           (when the dump has an exception)
//   exception 0x<code> <EXCEPTION_NAME>
//   access reading|writing 0x<address>               (when the exception names an address)
//   address 0x<faulting instruction>
//   thread <id>
//   register <name> 0x<value>                        (x86-64 general registers)
//   frames <count>, then frame <index> 0x<address>   (at most 61)
//   map <start>-<end> <perms> <offset> <path>        (executable mappings; $HOME as "~")
//   stack 0x<start> <length>, then stackdata <hex>   (full dumps only; 1 MiB at most)
//   end
// After "end" the crash reporter may append symbol <index> 0x<address> <function> TAB
// <file>:<line> TAB <module>. Nothing else of the process (environment, heap, names of the
// user or the machine) is written.
#include "Platform/Crash/MiniDump.h"

#include "Platform/Crash/CrashState.h"
#include "Platform/Crash/DebugHelper.h"
#include "Platform/Crash/DialogTemplate.h"
#include "Platform/Crash/ExceptionNames.h"
#include "Platform/Crash/SafeText.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#define UNW_LOCAL_ONLY
#include <libunwind.h>

namespace Platform
{
namespace
{
constexpr size_t kMaxFullStackBytes = 1024 * 1024;
constexpr char kDefaultCaption[] = "Application";

char g_caption[256] = "Application";
char g_folder[MiniDump::kMaxPath] = "/tmp/";
// Composed ahead of time from g_folder and g_caption, so that WriteDump only reads it. Code that
// changes either of them must rebuild it.
char g_dumpPath[MiniDump::kMaxPath] = "/tmp/Application.dmp";
std::atomic<bool> g_silent{false};
std::atomic<bool> g_fullDump{false};
std::atomic<MiniDump::DumpQuestion> g_question{nullptr};
// Owned here: created by Install, deleted by Shutdown, and null before and after, which a question
// callback must expect.
DialogTemplate* g_dialog = nullptr;

MiniDump::DumpAnswer DefaultQuestion(const DialogTemplate*)
{
    // No display to ask on: the answer of the focused button.
    return MiniDump::kNormalDump;
}

// Adds the slash only when it is missing: "/tmp" and "/tmp/" with caption "app" both give
// "/tmp/app.dmp". False means the path was cut, and callers then do not use it.
bool ComposePath(const char* folder, char* out, size_t capacity)
{
    SafeText path(out, capacity);
    path.Append(folder);
    if (path.Length() != 0 && path.Text()[path.Length() - 1] != '/')
        path.AppendChar('/');
    path.Append(g_caption).Append(".dmp");
    return !path.Truncated();
}

void RebuildPath()
{
    char path[MiniDump::kMaxPath];
    if (ComposePath(g_folder, path, sizeof(path)))
        std::memcpy(g_dumpPath, path, sizeof(path));
}

// Buffered writes straight to a descriptor.
class DumpWriter
{
public:
    explicit DumpWriter(int descriptor) : m_descriptor(descriptor) {}
    // Large input is split over several buffers. With 4090 bytes used, 10 new bytes go in as 6,
    // then a flush, then 4.
    void Put(const char* data, size_t size)
    {
        while (size != 0 && m_ok)
        {
            if (m_used == sizeof(m_buffer))
                Flush();
            size_t chunk = sizeof(m_buffer) - m_used;
            if (chunk > size)
                chunk = size;
            std::memcpy(m_buffer + m_used, data, chunk);
            m_used += chunk;
            data += chunk;
            size -= chunk;
        }
    }
    void Line(const SafeText& text)
    {
        Put(text.Text(), text.Length());
        Put("\n", 1);
    }
    // The first failed write makes m_ok false for good, so a caller needs to check only the last
    // Flush. Destruction does not flush, so the last bytes depend on that call.
    bool Flush()
    {
        if (m_ok && m_used != 0)
            m_ok = SafeWriteAll(m_descriptor, m_buffer, m_used);
        m_used = 0;
        return m_ok;
    }
    bool Ok() const { return m_ok; }

private:
    int m_descriptor;
    char m_buffer[4096];
    size_t m_used = 0;
    bool m_ok = true;
};

const char* SignalName(int signal)
{
    switch (signal)
    {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// Appends a path, writing the home folder as "~".
void AppendPrivatePath(SafeText& text, const char* path)
{
    const char* home = Crash::HomeFolder();
    size_t homeLength = SafeLength(home);
    // With home "/home/u", "/home/u/lib/a.so" becomes "~/lib/a.so", but "/home/u2/a.so" stays
    // whole because the next character is not a slash. The length test rules out an empty home,
    // which would match every absolute path.
    if (homeLength > 1 && std::strncmp(path, home, homeLength) == 0 &&
        (path[homeLength] == '/' || path[homeLength] == 0))
    {
        text.AppendChar('~');
        path += homeLength;
    }
    text.Append(path);
}

// Moves text past the digits, so the caller sees what ended the number: "1f-" gives 1 * 16 + 15 =
// 31 and stops at the '-'. Only lower-case letters count as digits.
uint64_t ParseHex(const char*& text)
{
    uint64_t value = 0;
    for (;; ++text)
    {
        char c = *text;
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return value;
        value = value * 16 + static_cast<uint64_t>(digit);
    }
}

// The pointers refer to the line buffer of ForEachMapping, so a visitor must copy what it wants to
// keep after it returns.
struct MapLine
{
    uint64_t start = 0;
    uint64_t end = 0;
    const char* perms = "";
    const char* offset = "";
    const char* path = "";
};

// Cuts the next blank-separated field out of a line in place.
char* NextField(char*& cursor)
{
    while (*cursor == ' ')
        ++cursor;
    char* field = cursor;
    while (*cursor != 0 && *cursor != ' ')
        ++cursor;
    // The blank becomes the terminator of the field. At the end of the line the cursor stays on
    // the final 0, so further calls return empty fields.
    if (*cursor == ' ')
        *cursor++ = 0;
    return field;
}

// Splits one /proc/self/maps line in place ("start-end perms offset dev inode   path").
bool ParseMapLine(char* line, MapLine& out)
{
    char* cursor = line;
    const char* range = NextField(cursor);
    out.start = ParseHex(range);
    if (*range != '-')
        return false;
    ++range;
    out.end = ParseHex(range);
    out.perms = NextField(cursor);
    out.offset = NextField(cursor);
    NextField(cursor); // device
    NextField(cursor); // inode
    // The rest of the line is taken whole, since a path may contain blanks; an anonymous mapping
    // leaves it empty.
    while (*cursor == ' ')
        ++cursor;
    out.path = cursor;
    // Visitors index perms[0] and perms[2] without a check, which this length guarantees.
    return SafeLength(out.perms) == 4;
}

// Calls visit(line) for every line of /proc/self/maps; stops when it returns false.
template <typename Visit> void ForEachMapping(Visit visit)
{
    // Works with plain system calls and stack buffers, so it needs no heap, which may be damaged
    // at the time of a crash. If the file cannot be opened, visit is not called.
    int descriptor = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    char buffer[4096];
    char line[1024];
    size_t lineLength = 0;
    bool skipping = false; // a line longer than the buffer: drop its rest
    for (;;)
    {
        ssize_t got = ::read(descriptor, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
        {
            char c = buffer[i];
            if (c == '\n')
            {
                line[lineLength] = 0;
                MapLine parsed;
                if (lineLength != 0 && ParseMapLine(line, parsed) && !visit(parsed))
                {
                    ::close(descriptor);
                    return;
                }
                lineLength = 0;
                skipping = false;
            }
            else if (!skipping)
            {
                // One byte stays free for the terminator. An overlong line keeps its first 1023
                // characters, so the range and permissions still parse and only the path is cut.
                if (lineLength + 1 < sizeof(line))
                    line[lineLength++] = c;
                else
                    skipping = true;
            }
        }
    }
    ::close(descriptor);
}

#if defined(__x86_64__)
// Indexed like gregs, so the order must follow the REG_ constants of ucontext.h: REG_R8 is 0 and
// REG_RSP is 15.
constexpr const char* kRegisterNames[NGREG] = {
    "r8",  "r9",  "r10", "r11", "r12", "r13", "r14",    "r15", "rdi",    "rsi",     "rbp", "rbx",
    "rdx", "rax", "rcx", "rsp", "rip", "efl", "csgsfs", "err", "trapno", "oldmask", "cr2",
};
#endif

// A raw copy of the stack also crosses the red zones of AddressSanitizer, which would report the
// read; the attribute turns that check off here.
__attribute__((no_sanitize_address)) uint8_t ReadStackByte(const uint8_t* address)
{
    return *static_cast<const volatile uint8_t*>(address);
}

// Writes the stack from the saved stack pointer up to the end of its mapping. The mapping must be
// found first, since reading past its end could fault in the middle of the dump.
void WriteStackBytes(DumpWriter& writer, const void* context)
{
#if defined(__x86_64__)
    if (context == nullptr)
        return;
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    const uint64_t sp = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
    uint64_t end = 0;
    ForEachMapping([&](const MapLine& map) {
        if (sp >= map.start && sp < map.end && map.perms[0] == 'r')
        {
            end = map.end;
            return false;
        }
        return true;
    });
    if (end == 0)
        return;
    if (end - sp > kMaxFullStackBytes)
        end = sp + kMaxFullStackBytes;
    char lineBuffer[256];
    SafeText line(lineBuffer, sizeof(lineBuffer));
    line.Append("stack 0x").AppendHex(sp).AppendChar(' ').AppendUnsigned(end - sp);
    writer.Line(line);
    // 64 bytes a line give 10 + 128 characters, which fit lineBuffer. A stack of 130 bytes is
    // written as lines of 64, 64 and 2 bytes.
    for (uint64_t at = sp; at < end; at += 64)
    {
        line.Clear();
        line.Append("stackdata ");
        for (uint64_t i = at; i < end && i < at + 64; ++i)
            line.AppendHexFixed(ReadStackByte(reinterpret_cast<const uint8_t*>(i)), 2);
        writer.Line(line);
    }
#else
    (void)writer;
    (void)context;
#endif
}

// Writes the records in file order through one writer and one reused line buffer, which is why
// later records start with Clear. True means that all bytes, including the end line, were written.
bool WriteDumpFile(int descriptor, ExceptionPointers* pointers, bool full)
{
    DumpWriter writer(descriptor);
    char lineBuffer[512];
    SafeText line(lineBuffer, sizeof(lineBuffer));
    writer.Line(line.Append("AurevantCrashDump 1"));
    line.Clear();
    writer.Line(line.Append("kind ").Append(full ? "full" : "normal"));

    const ExceptionRecord* record = pointers != nullptr ? pointers->exceptionRecord : nullptr;
    void* context = pointers != nullptr ? pointers->contextRecord : nullptr;
    // Without a context from the caller, the registers and frames are those of this function. The
    // capture must happen in this function, since the walk needs the captured frame to be still
    // active.
    unw_context_t here; // a ucontext_t on Linux
    if (context == nullptr && unw_getcontext(&here) == 0)
        context = &here;

    if (record != nullptr)
    {
        line.Clear();
        line.Append("signal ").AppendDecimal(record->signal).AppendChar(' ').Append(SignalName(record->signal));
        line.Append(" code ").AppendDecimal(record->signalCode);
        writer.Line(line);
        line.Clear();
        line.Append("exception 0x").AppendHex(record->code).AppendChar(' ').Append(GetExceptionName(record->code));
        writer.Line(line);
        if (record->numberParameters >= 2)
        {
            line.Clear();
            line.Append("access ").Append(record->parameters[0] != 0 ? "writing" : "reading");
            line.Append(" 0x").AppendHex(record->parameters[1]);
            writer.Line(line);
        }
        line.Clear();
        writer.Line(line.Append("address 0x").AppendHex(record->address));
    }
    line.Clear();
    writer.Line(line.Append("thread ").AppendUnsigned(static_cast<uint64_t>(::syscall(SYS_gettid))));

#if defined(__x86_64__)
    if (context != nullptr)
    {
        const ucontext_t* uc = static_cast<const ucontext_t*>(context);
        for (int i = 0; i < NGREG; ++i)
        {
            line.Clear();
            line.Append("register ").Append(kRegisterNames[i]).Append(" 0x");
            line.AppendHex(static_cast<uint64_t>(uc->uc_mcontext.gregs[i]));
            writer.Line(line);
        }
    }
#endif

    void* frames[DebugHelper::kMaxCapturedFrames];
    size_t frameCount = Crash::WalkContext(context, frames, DebugHelper::kMaxCapturedFrames);
    line.Clear();
    writer.Line(line.Append("frames ").AppendUnsigned(frameCount));
    for (size_t i = 0; i < frameCount; ++i)
    {
        line.Clear();
        line.Append("frame ").AppendUnsigned(i).Append(" 0x").AppendHex(reinterpret_cast<uintptr_t>(frames[i]));
        writer.Line(line);
    }

    ForEachMapping([&](const MapLine& map) {
        // perms looks like "r-xp", so index 2 is the execute flag. Returning true skips this
        // mapping and goes on with the next.
        if (map.perms[2] != 'x')
            return true;
        line.Clear();
        line.Append("map ").AppendHexFixed(map.start, 12).AppendChar('-').AppendHexFixed(map.end, 12);
        line.AppendChar(' ').Append(map.perms).AppendChar(' ').Append(map.offset).AppendChar(' ');
        AppendPrivatePath(line, map.path);
        writer.Line(line);
        return true;
    });

    if (full)
        WriteStackBytes(writer, context);

    line.Clear();
    writer.Line(line.Append("end"));
    // The writer still holds the last part of the text, and the result covers earlier failures
    // too.
    return writer.Flush();
}

void ShowMessage(const char* text)
{
    // No message boxes without a display: one line on stderr.
    char buffer[MiniDump::kMaxPath + 128];
    SafeText line(buffer, sizeof(buffer));
    line.Append(g_caption).Append(": ").Append(text).AppendChar('\n');
    SafeWriteAll(2, line.Text(), line.Length());
}
} // namespace

// The caption is settled before a path is composed, because it is the file name:
// "/opt/app/bin/app" gives "app" and, without TMPDIR, "/tmp/app.dmp". The dialog is built here so
// that WriteDump need not allocate it.
void MiniDump::Install()
{
    char executable[kMaxPath];
    ssize_t length = ::readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    if (length > 0)
    {
        executable[length] = 0;
        const char* slash = std::strrchr(executable, '/');
        const char* name = slash != nullptr ? slash + 1 : executable;
        if (name[0] != 0 && std::strlen(name) < sizeof(g_caption))
            std::strcpy(g_caption, name);
    }
    const char* temp = std::getenv("TMPDIR");
    char path[kMaxPath];
    // TMPDIR counts only when the full dump path fits; otherwise the folder is /tmp/.
    const char* folder = temp != nullptr && temp[0] != 0 && ComposePath(temp, path, sizeof(path)) ? temp : "/tmp/";
    SafeText(g_folder, sizeof(g_folder)).Append(folder);
    RebuildPath();
    if (g_dialog == nullptr)
    {
        g_dialog = new DialogTemplate();
        BuildDumpQuestion(*g_dialog);
    }
}

// Turns backslashes into slashes, so "logs\crash" with caption "app" gives "logs/crash/app.dmp". A
// null or empty folder changes nothing.
void MiniDump::SetDumpFolder(const char* folder)
{
    if (folder == nullptr || folder[0] == 0)
        return;
    char converted[kMaxPath];
    SafeText text(converted, sizeof(converted));
    for (const char* c = folder; *c != 0; ++c)
        text.AppendChar(*c == '\\' ? '/' : *c);
    char path[kMaxPath];
    // Both checks come before the first copy, so g_folder and g_dumpPath change together or not at
    // all.
    if (text.Truncated() || !ComposePath(converted, path, sizeof(path)))
        return;
    std::memcpy(g_folder, converted, sizeof(converted));
    std::memcpy(g_dumpPath, path, sizeof(path));
}

void MiniDump::SetSilent(bool silent, bool)
{
    g_silent.store(silent);
}

void MiniDump::SetFullDump(bool on)
{
    g_fullDump.store(on);
}

const char* MiniDump::GetDumpPath()
{
    return g_dumpPath;
}

bool MiniDump::GetFullDump()
{
    return g_fullDump.load();
}

const char* MiniDump::GetCaption()
{
    return g_caption;
}

void MiniDump::SetDumpQuestion(DumpQuestion question)
{
    g_question.store(question);
}

const DialogTemplate* MiniDump::GetDialog()
{
    return g_dialog;
}

// Returns 1 only when the dump was written completely; 0 covers a declined question as well as a
// failure. The order is question, removal of the old file, writing, message.
int32_t MiniDump::WriteDump(ExceptionPointers* pointers)
{
    // The caller may return to interrupted code, which must find errno as it left it.
    const int savedErrno = errno;
    const bool silent = g_silent.load();
    // The full-dump setting decides only in silent mode; otherwise the answer to the question
    // replaces it.
    DumpAnswer answer = g_fullDump.load() ? kFullDump : kNormalDump;
    if (!silent)
    {
        DumpQuestion question = g_question.load();
        answer = (question != nullptr ? question : DefaultQuestion)(g_dialog);
        // Leaves before the unlink, so an earlier dump survives.
        if (answer == kNoDump)
            return 0;
    }

    char messageBuffer[kMaxPath + 128];
    SafeText message(messageBuffer, sizeof(messageBuffer));
    int32_t result = 0;
    ::unlink(g_dumpPath);
    // O_EXCL after the unlink: never follows a link planted in the dump folder.
    int descriptor = ::open(g_dumpPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
    {
        message.Append("Failed to create dump file '").Append(g_dumpPath).Append("' (error ");
        message.AppendDecimal(errno).AppendChar(')');
    }
    else
    {
        if (WriteDumpFile(descriptor, pointers, answer == kFullDump))
        {
            message.Append("Saved dump file to '").Append(g_dumpPath).AppendChar('\'');
            result = 1;
        }
        else
        {
            message.Append("Failed to save dump file to '").Append(g_dumpPath).Append("' (error ");
            message.AppendDecimal(errno).AppendChar(')');
        }
        ::close(descriptor);
    }
    if (!silent)
        ShowMessage(message.Text());
    errno = savedErrno;
    return result;
}

void MiniDump::Shutdown()
{
    delete g_dialog;
    g_dialog = nullptr;
}

// Caption and folder are restored before RebuildPath reads them. The dialog is left alone.
void MiniDump::ResetForTests()
{
    std::strcpy(g_caption, kDefaultCaption);
    std::strcpy(g_folder, "/tmp/");
    RebuildPath();
    g_silent.store(false);
    g_fullDump.store(false);
    g_question.store(nullptr);
}
} // namespace Platform
