#pragma once
// The phone companion page (the Arx applet): its state, the content uploaded when a phone
// connects (an index page and the PNG images of the applet folder), and taps and
// orientation changes forwarded to scripts as local-machine events. Without the SDK the
// upload calls do nothing and the state still follows the events. Main thread only.
#include <cstdint>
#include <string>

namespace AppHost
{
struct HostEvent;
}

class ArxApplet
{
public:
    // The applet folder, relative to the program's folder.
    static constexpr const char* kContentFolder = "../../Assets/ARX/";
    // Longest tap identifier queued, in UTF-8 bytes (a terminator follows).
    static constexpr uint32_t kMaxTapBytes = 255;

    static ArxApplet* Get();

    // Connection (30), tap (31) and orientation (32); other kinds are ignored.
    void HandleEvent(const AppHost::HostEvent& event);
    // After start-up: when the host started the SDK, the applet is active and connected.
    void MarkReady(bool sdkStarted);
    void Reset();

    // Reads a file found through the catalogs and adds it under contentName.
    bool AddIndexPage(const char* fileName, const char16_t* contentName, const char16_t* mimeType);
    // Adds every "*.png" of folder and its sub-folders under its bare name; returns how many.
    uint32_t AddImages(const char* folder);
    // Queues LocalMachineEvent::ARXTap with the identifier as UTF-8, cut at the last whole
    // character within kMaxTapBytes.
    static void QueueTap(const char16_t* identifier);

    bool HasARX() const { return m_active && m_connected; }
    bool IsPortrait() const { return m_portrait; }
    int32_t GetDeviceType() const { return m_deviceType; }
    bool IsActive() const { return m_active; }
    bool IsConnected() const { return m_connected; }

    // Tests: another applet folder (empty: the default) and a clean state.
    void SetContentFolderForTests(const std::string& folder);
    void ResetForTests();

private:
    void UploadContent();

    bool m_active = false;
    bool m_connected = false;
    bool m_portrait = false;
    int32_t m_deviceType = 0;
    std::string m_folder;
};
