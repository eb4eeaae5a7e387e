// The crash callback in a crashing child: submission folder, the store's crash record, and
// its system report checked against the machine by Python.
#include "App/AppCrash.h"
#include "App/Vlq6App.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Reads the bytes as they are. A file that cannot be opened gives an empty string, so the caller's
// search fails and no exception is thrown.
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs the crash program in folder with HOME pointed at home; returns the wait status.
int RunCrashChild(const fs::path& folder, const fs::path& home)
{
    // Thread-sanitizer options already set are kept and the new ones appended after a blank. The
    // address-sanitizer options are replaced in the child.
    const char* tsan = std::getenv("TSAN_OPTIONS");
    const std::string tsanOptions =
        std::string(tsan ? tsan : "") + " handle_segv=0 handle_sigbus=0 handle_sigfpe=0 handle_abort=0";
    const pid_t child = fork();
    if (child == 0)
    {
        // These changes affect only the child. With the two XDG variables gone, the settings and
        // documents folders have to be found from HOME, which the report check relies on.
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DOCUMENTS_DIR");
        // The sanitizers leave the fault signals to the program's own crash handling.
        setenv("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:detect_leaks=0", 1);
        setenv("TSAN_OPTIONS", tsanOptions.c_str(), 1);
        execl(APP_CRASH_PROGRAM, APP_CRASH_PROGRAM, folder.c_str(), static_cast<char*>(nullptr));
        // Reached only if the program could not be started. _exit skips the exit handlers and
        // buffered output inherited from the test process. The parent then sees an ordinary exit
        // with 127 and not a signal, so the test fails.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// Splits the record at "comment: ", reads the length up to the line end and compares it with the
// bytes that follow, before any decoding. The tagged lines must all appear once and in this order.
// Kernel version, processor count and CPU flags are read from the machine again and compared; a
// None in the flag order means that "N" is expected. Host name, login name and home folder must
// not occur in the text. Problems are collected, so one run reports them all, and "OK" is printed
// only if there are none.
const char* kReportCheck = R"PY(
import os, platform, re, socket, sys, pwd
record = open(sys.argv[1], 'rb').read()
home = sys.argv[2]
head, _, rest = record.partition(b'comment: ')
length, _, comment = rest.partition(b'\n')
problems = []
def expect(cond, what):
    if not cond: problems.append(what)
expect(int(length) == len(comment), "comment length")
expect(len(comment) <= 8192, "report over 8192 bytes")
text = comment.decode('utf-8')
lines = text.split('\n')
tags = ["winver:", "sysinf:", "cpufea:", "DXDIAG", "sysmet:", "locale:", "names :",
        "window:", "progrm:", "prog86:", "appdat:", "mydocs:"]
found = [t for line in lines for t in tags if line.startswith(t)]
expect(found == tags, "tags %s" % found)
def line(tag): return next(l for l in lines if l.startswith(tag))
kernel = [int(x) for x in re.match(r'(\d+)\.(\d+)(?:\.(\d+))?', platform.release()).groups(default='0')]
expect(line("winver:").startswith("winver: %d.%d.%d " % tuple(kernel)), "kernel " + line("winver:"))
fields = line("sysinf:")[len("sysinf: "):].split(", ")
expect(int(fields[5]) == len(os.sched_getaffinity(0)), "processors " + fields[5])
if platform.machine() == "x86_64":
    flags = set()
    for l in open('/proc/cpuinfo'):
        if l.startswith('flags'):
            flags = set(l.split(':', 1)[1].split())
            break
    order = ['3dnow', None, 'cx8', 'cx16', None, None, None, 'mmx', 'nx', 'pae', 'tsc', 'pni', 'sse', 'sse2']
    want = ', '.join('Y' if f and f in flags else 'N' for f in order)
    expect(line("cpufea:") == "cpufea: " + want, "features %s vs %s" % (line("cpufea:"), want))
host = socket.gethostname()
login = pwd.getpwuid(os.getuid()).pw_name
expect(host not in text, "host name in report")
expect(re.search(r'\b%s\b' % re.escape(login), text) is None, "login name in report")
expect(home not in text, "home folder in report")
expect(line("appdat:") == "appdat: ~/.config", line("appdat:"))
expect(line("mydocs:") == "mydocs: ~/Documents", line("mydocs:"))
print("OK" if not problems else "; ".join(problems))
)PY";

TEST(AppCrash, CrashLeavesSubmissionAndStoreRecordWithSystemReport)
{
    char pattern[] = "/tmp/appcrash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    // A home of its own lets the check look for this exact path in the report and keeps the user's
    // real folders out of the test.
    const fs::path home = folder / "home";
    fs::create_directories(home / "Documents");
    fs::create_directories(home / ".config");

    const int status = RunCrashChild(folder, home);
    // The callback must not swallow the crash: the child still has to die from the signal.
    // WTERMSIG below has a meaning only if this holds.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    // One complete submission of type CRASH.
    std::vector<fs::path> submissions;
    for (const auto& entry : fs::directory_iterator(folder / "Dumps"))
        submissions.push_back(entry.path());
    // Exactly one submission, so a crash handled twice would fail here; it also guards the index
    // below.
    ASSERT_EQ(submissions.size(), 1u);
    const std::string header = ReadText(submissions[0] / "header.json");
    EXPECT_NE(header.find("\"SubmissionType\":\"CRASH\""), std::string::npos) << header;

    const fs::path record = folder / "appcrash.store.dmp";
    ASSERT_TRUE(fs::exists(record));
    // The mask leaves just the permission bits, which must be read and write for the owner and
    // nothing for anyone else.
    EXPECT_EQ(fs::status(record).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The segmentation fault is recorded under the Windows code for an access violation.
    EXPECT_NE(ReadText(record).find("exception: 0xC0000005\n"), std::string::npos);

    const fs::path script = folder / "check_report.py";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before Python starts.
    std::ofstream(script) << kReportCheck;
    std::string output;
    // Error output is merged in, so a Python traceback shows up in the failed comparison below. If
    // the pipe cannot be opened the output stays empty and fails as well.
    const std::string command =
        "python3 '" + script.string() + "' '" + record.string() + "' '" + home.string() + "' 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            output += buffer;
        pclose(pipe);
    }
    // Removes the line end that Python's print adds.
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    EXPECT_EQ(output, "OK");
    std::error_code ignored;
    // With the error code a failed clean-up does not throw and so cannot fail the test.
    fs::remove_all(folder, ignored);
}

TEST(AppCrash, ReportStartsOverEachTimeAndEndsWithAWholeLine)
{
    // A report built twice in the same buffer starts over, and every line is whole.
    static App::SystemReport report;
    // Fills the buffer without leaving a terminator, so text that is not properly ended, or old
    // content that is kept, would show up.
    std::memset(report.text, 'x', sizeof(report.text));
    App::Vlq6App::BuildSystemReport(report);
    const std::string first = report.text;
    // Strictly smaller, because the terminator needs a place too.
    EXPECT_LT(first.size(), App::SystemReport::kCapacity);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(first.rfind("winver: ", 0), 0u);
    EXPECT_EQ(first.back(), '\n');
    EXPECT_EQ(report.buildId, 0u);
    // If the second build appended to the first, the text would be longer than the copy taken
    // above.
    App::Vlq6App::BuildSystemReport(report);
    EXPECT_EQ(std::string(report.text), first);
}
} // namespace
