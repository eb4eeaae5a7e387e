/*
 * Turns a failed check into up to two reports: an "assert" telemetry event and a call to the
 * installed handler. The static entry points pack their arguments and hand them to raise on one
 * shared object, which formats the message and decides on each report separately. The default
 * handlers both end in report, which writes to the logger's debug channel.
 */
#include "Tamber/Framework/Asserter.h"

#include "Tamber/Framework/Callstack.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/SessionSwitches.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/String.h"
#include "Tamber/Framework/TelemetrySink.h"

namespace tamber {
namespace {

// The "assert" event: only the texts the failure gave, the file name as the caller gave it.
void QueueAssertEvent(const char* expression, const string& message, int32_t line, const char* file)
{
    Container* event = Container::create();
    if (event == nullptr)
        return;
    event->insertString(keys::k_eventName, keys::k_assert.c_str());
    if (expression != nullptr)
        event->insertCString(keys::k_expression, expression);
    if (!message.empty())
        event->insertString(keys::k_message, message.c_str());
    if (file != nullptr)
        event->insertCString(keys::k_filename, file);
    event->insertInt(keys::k_line, line);
    // Drawn before the sink is looked up, so an event that is then dropped has taken an id too.
    const int32_t requestId = Context::GetInstance().nextRequestId();
    TelemetrySink* telemetry = TelemetrySink::peek();
    if (telemetry == nullptr) {
        // With no sink to hand it to, the event is released here; otherwise it goes to QueueEvent
        // and is not touched again.
        Container::destroy(event);
        return;
    }
    telemetry->QueueEvent(event, 0, requestId, nullptr);
}

} // namespace

Asserter::Asserter() : assertHandler(&Asserter::onAssert), breakHandler(&Asserter::onBreak)
{
}

Asserter& GetAssertHandlers()
{
    // Built on first use, so a check that fails during static initialisation still finds its
    // handlers set.
    static Asserter asserter;
    return asserter;
}

void Asserter::fail(const char* expression, int32_t line, const char* file, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    GetAssertHandlers().raise(expression, line, file, format, args);
    va_end(args);
}

void Asserter::failNoExpression(int32_t line, const char* file, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The null expression makes raise choose the break handler.
    GetAssertHandlers().raise(nullptr, line, file, format, args);
    va_end(args);
}

void Asserter::raise(const char* expression, int32_t line, const char* file, const char* format, va_list args)
{
    // Formatted once, because a va_list cannot be walked twice; the event and the handler share
    // the text.
    const string message = format != nullptr ? string::formatV(format, args) : string();
    // A report reads the switches of what exists; it never brings an API into being.
    SessionSwitches* session = SessionSwitches::peek();
    const bool debugMode = session != nullptr && session->debugMode.load(std::memory_order_relaxed) == 1;
    if (debugMode || reportAsEvent != 0)
        QueueAssertEvent(expression, message, line, file);
    // Gates the handlers only: with enabled 0 and reportAsEvent 1 a failure still queues its event
    // but logs nothing here.
    if (enabled == 0)
        return;
    if (expression != nullptr)
        assertHandler(expression, message.c_str(), line, file);
    else
        breakHandler(line, file);
}

void Asserter::setAssertHandler(AssertHandler handler)
{
    // Null falls back to the default, so raise can call the pointer untested.
    assertHandler = handler != nullptr ? handler : &Asserter::onAssert;
}

void Asserter::setBreakHandler(BreakHandler handler)
{
    breakHandler = handler != nullptr ? handler : &Asserter::onBreak;
}

void Asserter::onAssert(const char* expression, const char* message, int32_t line, const char* file)
{
    report("ASSERT", file, line, expression, message, true);
}

void Asserter::onBreak(int32_t line, const char* file)
{
    report("BREAK", file, line, nullptr, nullptr, true);
}

void Asserter::report(const char* kind, const char* file, int32_t line, const char* first, const char* second,
                      bool captureStack)
{
    Logger::debug("%s (%d): %s %s %s", file != nullptr ? file : "", line, kind, first != nullptr ? first : "",
                  second != nullptr ? second : "");
    if (!captureStack)
        return;
    // Never null; a failed capture has a count of 0 and adds no lines.
    const Callstack::Frames* stack = SystemCallstack::getInstance().capture();
    for (uint32_t i = 0; i < stack->count; ++i) {
        const CallstackFrame& frame = stack->frames[i];
        Logger::debug("%s (%d): %s (+%llu Bytes)", frame.file, static_cast<int32_t>(frame.line), frame.function,
                      static_cast<unsigned long long>(frame.displacement));
    }
}

} // namespace tamber
