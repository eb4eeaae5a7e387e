#pragma once
// The crash-dump writer. A dump is a text file in our own format (see MiniDump.cpp): the
// signal, the registers, the raw frames and the executable mappings; a full dump adds the
// crashing thread's stack bytes. It is named after the executable: "<exe>.dmp".
#include <cstdint>

namespace Platform
{
struct ExceptionPointers;
class DialogTemplate;

class MiniDump
{
public:
    enum DumpAnswer : int32_t
    {
        kNoDump = 0,
        kNormalDump = 1,
        kFullDump = 2,
    };
    // Asked before a dump that is not silent; it stands for the dump dialog.
    using DumpQuestion = DumpAnswer (*)(const DialogTemplate* dialog);
    static constexpr int kMaxPath = 1024;

    // Caption = the executable's file name; dump path = $TMPDIR (else /tmp/) + caption +
    // ".dmp"; builds the dump question. Called by DebugHelper::Install.
    static void Install();
    // dumpPath = folder + caption + ".dmp" ("\\" read as "/", a missing final '/' added).
    // Null, empty or too long folders are ignored.
    static void SetDumpFolder(const char* folder);
    // install has no effect here: the crash handler always writes the dump.
    static void SetSilent(bool silent, bool install);
    static void SetFullDump(bool on);
    static const char* GetDumpPath();
    static bool GetFullDump();
    static const char* GetCaption();
    // The dump question; null restores the default, which answers kNormalDump (no display).
    static void SetDumpQuestion(DumpQuestion question);
    // 1 when a dump was saved, else 0. Silent: no question, no message; the silent path is
    // async-signal-safe. pointers may be null (a dump of the calling thread, no exception).
    static int32_t WriteDump(ExceptionPointers* pointers);
    static void Shutdown();
    static const DialogTemplate* GetDialog();

    // Tests: start over with caption "Application" and the default folder.
    static void ResetForTests();
};
} // namespace Platform
