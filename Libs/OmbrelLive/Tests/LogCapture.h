#pragma once
// Captures the library's log lines while in scope, then puts the previous sink back.
#include "OmbrelLive/Core/Log.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace OmbrelLiveTest
{
class CapturedLines : public OmbrelLive::ILogTarget
{
public:
    size_t GetLevel() override { return 99; }
    void Output(const char* text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.emplace_back(text);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    // Lines holding `text`.
    size_t Count(const std::string& text)
    {
        size_t count = 0;
        for (const std::string& line : Lines())
            count += line.find(text) != std::string::npos;
        return count;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class LogCapture
{
public:
    LogCapture() : m_target(std::make_shared<CapturedLines>()), m_previous(OmbrelLive::SetLogSink(m_target)) {}
    ~LogCapture() { OmbrelLive::SetLogSink(m_previous); }
    CapturedLines& operator*() { return *m_target; }
    CapturedLines* operator->() { return m_target.get(); }

private:
    std::shared_ptr<CapturedLines> m_target;
    std::shared_ptr<OmbrelLive::ILogTarget> m_previous;
};

inline std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t n = 0; n + 1 < hex.size(); n += 2)
        bytes.push_back(uint8_t(std::stoul(hex.substr(n, 2), nullptr, 16)));
    return bytes;
}

inline std::string ToHex(const uint8_t* data, size_t length)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t n = 0; n < length; ++n)
    {
        text += kDigits[data[n] >> 4];
        text += kDigits[data[n] & 15];
    }
    return text;
}
} // namespace OmbrelLiveTest
