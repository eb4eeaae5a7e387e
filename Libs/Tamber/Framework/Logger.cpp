#include "Tamber/Framework/Logger.h"

#include <cstdarg>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Time.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ContainerJson.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/LogMask.h"
#include "Tamber/Framework/MapImpl.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/SessionSwitches.h"
#include "Tamber/Framework/ThreadManager.h"

namespace tamber {
namespace {

std::atomic<Logger::DebugSink> g_debugSink{nullptr};

const char* LevelName(int32_t level)
{
    static const char* const kNames[] = {"***", "DBG", "INF", "WRN", "ERR", "FTL"};
    return level >= -1 && level <= 4 ? kNames[level + 1] : "???";
}

bool DebugModeOn()
{
    // Peeked, not made: logging must not create the session.
    const SessionSwitches* session = SessionSwitches::peek();
    return session != nullptr && session->debugMode.load(std::memory_order_relaxed) != 0;
}

// The message of one line: cut at the limit, line breaks turned into blanks.
std::string FormatMessage(const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string message;
    if (length <= 0)
        return message;
    const bool cut = static_cast<uint64_t>(length) > Logger::kMaxMessage;
    message.resize(cut ? Logger::kMaxMessage : static_cast<size_t>(length));
    std::vsnprintf(message.data(), message.size() + 1, format, args);
    if (cut)
        message += "...";
    for (char& c : message)
        if (c == '\r' || c == '\n')
            c = ' ';
    return message;
}

// The state of a forwarded log line.
constexpr int32_t kLogLineState = 2;

// Writes forwarded worker-thread lines on the pumping thread while the common API has no
// dispatcher of its own to write them.
class LogLineHandler : public DispatchCommand::Handler {
public:
    int32_t handleEvent(int32_t state, uint32_t, int32_t*, DispatchCommand* dispatcher) override
    {
        const DispatchCommand::CommandItem* item = dispatcher->getCurrentCommand();
        if (state != kLogLineState || item == nullptr || item->strings[0] == nullptr || item->strings[1] == nullptr)
            return kDispatchNothingToDispatch;
        Logger::GetInstance().writeLine(item->level, item->strings[0]->c_str(), item->strings[1]->c_str());
        return kDispatchHandled;
    }
};

LogLineHandler& TheLogLineHandler()
{
    static LogLineHandler handler;
    return handler;
}

// Worker threads never touch the file: their lines go to the pumping thread, stamped now.
bool ForwardLine(int32_t level, const char* header, const char* message)
{
    if (!ThreadManager::isOfType(TT_ThreadCommand) && !ThreadManager::isOfType(TT_TimerCommand))
        return false;
    // Once the shut-down has begun nothing pumps the queue again: the worker's last lines (a
    // transfer the shut-down stopped) are written here, under the file's lock, or never.
    if (Global::isShuttingDown() || Global::isExiting())
        return false;
    DispatchCommand& queue = DispatchCommand::GetInstance();
    const CommonFace* common = CommonFace::peek();
    int32_t id = common != nullptr ? common->logLineDispatcher() : 0;
    if (id == 0)
        id = queue.addHandler(&TheLogLineHandler(), 1);
    if (id == 0)
        return false; // no dispatcher to carry it: written here rather than lost
    string headerText(header);
    string messageText(message);
    string* strings[3] = {&headerText, &messageText, nullptr};
    return queue.AddEventCommand(0, kLogLineState, id, level, false, nullptr, strings, false);
}

} // namespace

bool Logger::isEnabled(int32_t level)
{
    if (level == -1)
        return true;
    if ((level & 7) < GetInstance().threshold.load(std::memory_order_relaxed))
        return false;
    return DebugModeOn();
}

int32_t Logger::getThreshold()
{
    return GetInstance().threshold.load(std::memory_order_relaxed);
}

void Logger::setThreshold(int32_t value)
{
    GetInstance().threshold.store(value, std::memory_order_relaxed);
}

void Logger::log(int32_t level, const char* format, ...)
{
    if (format == nullptr || !isEnabled(level))
        return;
    va_list args;
    va_start(args, format);
    const std::string message = FormatMessage(format, args);
    va_end(args);
    Platform::DateTime now;
    Platform::GetDateTime(now, Platform::GetTime());
    char header[64];
    std::snprintf(header, sizeof(header), "%02d/%02d/%04d-%02d:%02d:%02d:%s:%s", now.m_iMonth, now.m_iDay, now.m_iYear,
                  now.m_iHour, now.m_iMinute, now.m_iSecond, ThreadManager::currentThreadTag(), LevelName(level));
    if (!ForwardLine(level, header, message.c_str()))
        GetInstance().writeLine(level, header, message.c_str());
}

void Logger::logFailure(int32_t level, const char* format, ...)
{
    if (format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    const std::string message = FormatMessage(format, args);
    va_end(args);
    log(isEnabled(level) ? level : -1, "%s", message.c_str());
}

void Logger::logContainer(int32_t level, Container& container, int32_t indent)
{
    if (!isEnabled(level))
        return;
    static const char kSpaces[] = "                ";
    const int32_t width = indent < 0 ? 0 : (indent > 16 ? 16 : indent);
    // No credential reaches a log line: a masked copy is written.
    Container* masked = Container::createCopy(container);
    if (masked == nullptr)
        return;
    Utility::maskCredentials(*masked);
    for (auto* node = masked->m_nodes.begin(); node != nullptr; node = masked->m_nodes.next(node)) {
        string line(kSpaces, static_cast<uint64_t>(width));
        JsonWriter writer;
        writer.rawStrings = true;
        writer.inArray = masked->m_isArray != 0;
        if (writeJson(node->value, node->key, line, writer))
            log(level, "%s", line.c_str());
    }
    Container::destroy(masked);
}

void Logger::writeLine(int32_t, const char* header, const char* message)
{
    ScopedLock hold(fileLock);
    if (openFile(false)) {
        std::fprintf(file, "%s: %s\r\n", header, message);
        if (keepOpen == 1)
            std::fflush(file);
        else
            closeFile();
    }
    if (callback != nullptr)
        callback(header, message, userData);
}

void Logger::buildPath()
{
    filePath = FilepathManager::GetInstance().GetPath(FilepathManager::TYPE_LOG).append("tamberC.log", 11);
}

void Logger::init(int32_t thresholdValue, Callback callbackValue, void* userDataValue)
{
    {
        ScopedLock hold(settingsLock);
        ScopedLock writing(fileLock); // writeLine reads the callback under this one
        threshold.store(thresholdValue, std::memory_order_relaxed);
        callback = callbackValue;
        userData = userDataValue;
    }
    reopen();
}

void Logger::reopen()
{
    ScopedLock hold(fileLock);
    closeFile();
    buildPath();
    openFile(true);
    if (keepOpen == 0)
        closeFile();
}

void Logger::deinit()
{
    {
        ScopedLock hold(fileLock);
        closeFile();
        filePath.clear();
    }
    ScopedLock hold(settingsLock);
    ScopedLock writing(fileLock);
    threshold.store(0, std::memory_order_relaxed);
    callback = &Logger::defaultCallback;
    userData = nullptr;
}

void Logger::setCallback(Callback callbackValue, void* userDataValue)
{
    ScopedLock hold(fileLock);
    callback = callbackValue != nullptr ? callbackValue : &Logger::defaultCallback;
    userData = userDataValue;
}

void Logger::setFlushMode(int32_t keepOpenMode)
{
    ScopedLock hold(fileLock);
    keepOpen = keepOpenMode;
}

void Logger::closeFile()
{
    if (file == nullptr)
        return;
    std::fclose(file); // the lock goes with the descriptor
    file = nullptr;
}

bool Logger::openFile(bool truncate)
{
    ScopedLock hold(fileLock);
    const char* mode = truncate ? "wb" : "ab";
    if (file == nullptr && !filePath.empty()) {
        // Made private (the log may hold account data), and locked before it is truncated so a
        // second writer refused by the lock cannot empty the first one's file.
        const int fd = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fchmod(fd, 0600) != 0 ||
                (truncate && ::ftruncate(fd, 0) != 0)) {
                ::close(fd);
            } else if ((file = ::fdopen(fd, mode)) == nullptr) {
                ::close(fd);
            }
        }
    }
    if (!truncate)
        return file != nullptr;
    char line[1025];
    std::snprintf(line, sizeof(line), "Logger::openFile: Truncated logfile='%s', mode='%s', handle=%p: %s",
                  filePath.c_str(), mode, static_cast<void*>(file), file != nullptr ? "SUCCESS" : "FAILURE");
    if (file != nullptr) {
        std::fprintf(file, "%s\r\n", line);
        std::fflush(file);
    }
    return file != nullptr;
}

void Logger::setDebugSink(DebugSink sink)
{
    g_debugSink.store(sink, std::memory_order_release);
}

void Logger::debug(const char* format, ...)
{
    const DebugSink sink = g_debugSink.load(std::memory_order_acquire);
    if (sink == nullptr || format == nullptr)
        return;
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    sink(line);
}

} // namespace tamber
