#include "AppHost/BugSubmission.h"
#include "AppHost/MachineFacts.h"

#include "Platform/Directories.h"
#include "Platform/FileOps.h"
#include "Platform/Log.h"
#include "Platform/System/RunProgram.h"
#include "Platform/Time.h"
#include "Platform/Utf.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace AppHost
{
namespace
{
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Texts from reports are not trusted to be UTF-8: invalid bytes become U+FFFD, so the
// header is always valid JSON.
void String(JsonWriter& writer, const std::string& text)
{
    std::string valid;
    valid.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        char32_t code = 0;
        const int used = Platform::DecodeUtf8(text.data() + i, text.size() - i, code);
        if (used > 0)
        {
            valid.append(text, i, static_cast<size_t>(used));
            i += static_cast<size_t>(used);
        }
        else
        {
            valid += "\xEF\xBF\xBD";
            ++i;
        }
    }
    writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
}

void WriteFileEntry(JsonWriter& writer, const BugFile& file)
{
    writer.StartObject();
    writer.Key("File");
    String(writer, file.file);
    writer.Key("MD5");
    String(writer, file.md5);
    writer.EndObject();
}

void WriteModule(JsonWriter& writer, const ModuleRecord& module)
{
    writer.StartObject();
    writer.Key("file");
    String(writer, module.file);
    writer.Key("baseAddr");
    writer.Uint64(module.baseAddress);
    writer.Key("size");
    writer.Uint64(module.size);
    writer.Key("guid1");
    writer.Uint(module.guid1);
    writer.Key("guid2");
    writer.Uint(module.guid2);
    writer.Key("guid3");
    writer.Uint(module.guid3);
    writer.Key("guid4");
    writer.StartArray();
    for (uint8_t byte : module.guid4)
        writer.Uint(byte);
    writer.EndArray();
    writer.Key("age");
    writer.Uint(module.age);
    writer.Key("pdbPath");
    String(writer, module.pdbPath);
    writer.EndObject();
}

std::string FormatLocalTime(int64_t time)
{
    Platform::DateTime date{};
    Platform::GetDateTime(date, time);
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", date.m_iYear, date.m_iMonth, date.m_iDay,
                  date.m_iHour, date.m_iMinute, date.m_iSecond);
    return text;
}

std::mutex g_helperFolderLock;
std::string& HelperFolderOverride()
{
    static std::string folder;
    return folder;
}

std::string HelperFolder()
{
    {
        std::lock_guard<std::mutex> hold(g_helperFolderLock);
        if (!HelperFolderOverride().empty())
            return HelperFolderOverride();
    }
    const std::string executable = GetExecutablePath();
    const size_t slash = executable.rfind('/');
    return slash == std::string::npos ? std::string() : executable.substr(0, slash);
}

std::u16string Normalised(const char16_t* path)
{
    std::u16string result;
    for (const char16_t* c = path; *c != 0; ++c)
    {
        const char16_t ch = *c == u'\\' ? u'/' : *c;
        if (ch == u'/' && !result.empty() && result.back() == u'/')
            continue;
        result.push_back(ch);
    }
    return result;
}

struct AttachContext
{
    BugCollector* collector;
    int32_t id;
};

void AttachFound(const char16_t* path, int kind, void* data)
{
    if (kind != Platform::FIND_KIND_FILE)
        return;
    auto* context = static_cast<AttachContext*>(data);
    AttachLogFile(*context->collector, context->id, path);
}
} // namespace

std::string BuildHeader(const BugReport& report, uint64_t sessionHash, int64_t startTime)
{
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("GUID");
    String(writer, report.guid);
    writer.Key("Application");
    String(writer, report.application);
    writer.Key("SubmissionType");
    String(writer, report.submissionType);
    writer.Key("Host");
    String(writer, report.host);
    writer.Key("Time");
    String(writer, FormatLocalTime(report.time));
    writer.Key("File");
    String(writer, report.file);
    writer.Key("Line");
    writer.Uint(report.line);
    writer.Key("Message");
    String(writer, report.message);
    writer.Key("Callstack");
    writer.StartArray();
    for (uint64_t frame : report.callstack)
        writer.Uint64(frame);
    writer.EndArray();

    writer.Key("Catalog");
    writer.StartObject();
    writer.Key("Log");
    WriteFileEntry(writer, report.log);
    writer.Key("Dump");
    WriteFileEntry(writer, report.dump);
    writer.Key("Attachments");
    writer.StartArray();
    for (const BugFile& attachment : report.attachments)
        WriteFileEntry(writer, attachment);
    writer.EndArray();
    writer.EndObject();

    writer.Key("Exception");
    writer.StartObject();
    writer.Key("Message");
    String(writer, report.message);
    writer.Key("StackTrace");
    String(writer, report.message);
    writer.EndObject();

    writer.Key("ModuleInfo");
    writer.StartArray();
    for (const ModuleRecord& module : report.modules)
        WriteModule(writer, module);
    writer.EndArray();

    writer.Key("Version");
    writer.StartObject();
    writer.Key("Major");
    writer.Uint(report.version.major);
    writer.Key("Minor");
    writer.Uint(report.version.minor);
    writer.Key("Rev");
    writer.Uint(report.version.revision);
    writer.Key("Build");
    writer.Uint(report.version.build);
    writer.EndObject();
    writer.Key("Changelist");
    writer.Uint(static_cast<uint32_t>(report.version.changelist));

    writer.Key("Session");
    writer.StartObject();
    writer.Key("Hash");
    writer.Uint64(sessionHash);
    writer.Key("Time");
    writer.Int64(startTime);
    writer.EndObject();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool WriteHeader(const std::u16string& folder, const std::string& document)
{
    const std::string temporary = Platform::Utf16ToUtf8(folder) + "header.json.tmp";
    const std::string final = Platform::Utf16ToUtf8(folder) + "header.json";
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor < 0)
        return false;
    size_t written = 0;
    while (written < document.size())
    {
        const ssize_t step = ::write(descriptor, document.data() + written, document.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            break;
        written += static_cast<size_t>(step);
    }
    const bool complete = written == document.size() && ::fsync(descriptor) == 0;
    const bool closed = ::close(descriptor) == 0;
    if (!complete || !closed || ::rename(temporary.c_str(), final.c_str()) != 0)
    {
        ::unlink(temporary.c_str());
        return false;
    }
    MarkReadOnly(Platform::Utf8ToUtf16(final));
    return true;
}

bool MarkReadOnly(const std::u16string& path)
{
    const std::string narrow = Platform::Utf16ToUtf8(path);
    struct stat status
    {
    };
    if (::stat(narrow.c_str(), &status) != 0)
        return false;
    return ::chmod(narrow.c_str(), status.st_mode & 07555) == 0;
}

void AttachLogFile(BugCollector& collector, int32_t id, const char16_t* path)
{
    if (path == nullptr)
        return;
    const std::u16string normalised = Normalised(path);
    collector.AddAttachment(id, normalised.c_str());
}

void AttachLogFiles(BugCollector& collector, int32_t id, bool collectLogs)
{
    char16_t root[Platform::kLogPathCapacity];
    if (Platform::GetLogPathA(root, "") == 0)
        return;
    if (!collectLogs)
    {
        const std::u16string renderer = std::u16string(root) + u"Renderer.log";
        if (Platform::FileExists(renderer.c_str()))
            AttachLogFile(collector, id, renderer.c_str());
        return;
    }
    AttachContext context{&collector, id};
    Platform::FindFiles(root, u"*.log", false, &AttachFound, &context);
    Platform::FindFiles(root, u"*.csv", false, &AttachFound, &context);
}

bool StartBugHelper()
{
    const std::string folder = HelperFolder();
    bool started = false;
    if (!folder.empty())
    {
        for (const char* program : kBugHelperPrograms)
        {
            // By absolute path only: a program of that name in the working folder never runs.
            const std::string path = folder + "/" + program;
            if (Platform::RunProgram(path.c_str(), nullptr, folder.c_str(), false) > 0)
            {
                started = true;
                break;
            }
        }
    }
    Platform::LogPrintf(u"Engine.log", started ? " Started bug helper\r\n" : " Failed to start bug helper\r\n");
    return started;
}

void SetBugHelperFolderForTests(const std::string& folder)
{
    std::lock_guard<std::mutex> hold(g_helperFolderLock);
    HelperFolderOverride() = folder;
}
} // namespace AppHost
