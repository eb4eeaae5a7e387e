/*
 * Keeps the state of the phone companion page and reacts to the host's events about it. A device
 * arriving, or a focus event while unconnected, uploads the index page and the folder's images;
 * taps and orientation changes are queued as events. Uploading reads each file whole into memory
 * and hands it to the lighting library under a plain name. HasARX needs both the active and the
 * connected flag, and different events set them.
 */
#include "App/Applet/ArxApplet.h"

#include "AppHost/HostEvent.h"
#include "Events/Events_Base.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "Lighting/Lighting.h"
#include "Platform/Allocator.h"
#include "Platform/Directories.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/StandInTrace.h"
#include "Platform/TempHeap.h"
#include "Platform/Utf.h"
#include "Platform/WholeFile.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// UTF-8 of text, cut at the last whole character that fits in capacity bytes. Unpaired
// surrogates become U+FFFD.
size_t ToUtf8Whole(const char16_t* text, char* out, size_t capacity)
{
    // Counts bytes written and never passes capacity. No terminator is added, so the caller needs
    // room for one more byte. Null text gives 0.
    size_t used = 0;
    for (size_t i = 0; text != nullptr && text[i] != 0;)
    {
        char32_t code = text[i++];
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        // Looking at the next unit stays inside the text, since at worst it is the terminator,
        // which fails the range test.
        if (code >= 0xD800 && code <= 0xDBFF && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (char32_t(text[i++]) - 0xDC00);
        else if (code >= 0xD800 && code <= 0xDFFF)
            code = 0xFFFD;
        char encoded[4];
        const int length = Platform::EncodeUtf8(code, encoded);
        // A character is written whole or not at all. With capacity 255 and 253 bytes used, a
        // three-byte character would reach 256, so the text ends at 253.
        if (length <= 0 || used + static_cast<size_t>(length) > capacity)
            break;
        std::memcpy(out + used, encoded, static_cast<size_t>(length));
        used += static_cast<size_t>(length);
    }
    return used;
}

// Callback for the folder search; data must be the vector of paths that AddImages passes in.
void CollectPng(const char16_t* path, int kind, void* data)
{
    if (kind == Platform::FIND_KIND_FILE)
        static_cast<std::vector<std::u16string>*>(data)->emplace_back(path);
}
} // namespace

ArxApplet* ArxApplet::Get()
{
    static ArxApplet applet;
    return &applet;
}

void ArxApplet::HandleEvent(const AppHost::HostEvent& event)
{
    switch (event.type)
    {
    case AppHost::HostEventType::ArxDevice:
    {
        const auto& device = static_cast<const AppHost::HostEventArxDevice&>(event);
        // A departing device clears only this flag. The active flag and the last device type keep
        // their values.
        m_connected = device.arrived;
        if (!device.arrived)
            return;
        m_active = true;
        m_deviceType = device.value;
        UploadContent();
        return;
    }
    case AppHost::HostEventType::ArxTagTap:
    {
        const auto& tap = static_cast<const AppHost::HostEventArxTagTap&>(event);
        char16_t identifier[AppHost::kArxTextUnits];
        std::memcpy(identifier, tap.text, sizeof(identifier));
        // Ends the copy even if the host filled every unit, because the conversion runs until it
        // meets a zero.
        identifier[AppHost::kArxTextUnits - 1] = 0;
        QueueTap(identifier);
        return;
    }
    case AppHost::HostEventType::ArxFocus:
    {
        m_portrait = static_cast<const AppHost::HostEventArxFocus&>(event).focus;
        // Queued for each focus event, including one that leaves the orientation unchanged.
        Events::Queue<LocalMachineEvent::ARXOrientationChanged>();
        if (m_connected)
            return;
        // Focus also counts as proof of a connection, so content is uploaded if no arrival was
        // noted. Setting the flag first means the next focus event does not upload again.
        m_connected = true;
        UploadContent();
        return;
    }
    default:
        return;
    }
}

void ArxApplet::QueueTap(const char16_t* identifier)
{
    char text[kMaxTapBytes + 1] = {};
    const size_t length = ToUtf8Whole(identifier, text, kMaxTapBytes);
    text[length] = 0;
    // The queue may return nothing, in which case the tap is dropped. The copy takes the
    // terminator too, up to 256 bytes.
    if (auto tap = Events::Queue<LocalMachineEvent::ARXTap>())
        std::memcpy(tap->m_szText, text, length + 1);
}

void ArxApplet::MarkReady(bool sdkStarted)
{
    if (!sdkStarted)
        return;
    // Sets the state only; content is uploaded by a later device arrival, not from here.
    m_active = true;
    m_connected = true;
}

void ArxApplet::Reset()
{
    // Shut-down order is checked from the trace.
    Platform::StandInTrace::Record("ArxApplet", "Reset");
    // Enough to make HasARX false. The connected flag, orientation and device type remain.
    m_active = false;
}

bool ArxApplet::AddIndexPage(const char* fileName, const char16_t* contentName, const char16_t* mimeType)
{
    const std::u16string wide = Platform::Utf8ToUtf16(fileName ? fileName : "");
    // An empty or null name is refused before the catalogs are asked, as is one above 511 units.
    if (wide.empty() || wide.size() > 511)
        return false;
    char16_t found[1024];
    if (FileSystem::CatalogManager::FindFile(wide.c_str(), found, sizeof(found) / sizeof(found[0])) == 0)
        return false;
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    // Zero is success for this reader, the reverse of the catalog lookup above, where zero means
    // not found.
    if (Platform::ReadCompleteFile(found, buffer) != 0)
        return false;
    return Lighting::LogiArxAddContentAs(buffer.Data(), static_cast<int32_t>(buffer.Size()), contentName, mimeType);
}

uint32_t ArxApplet::AddImages(const char* folder)
{
    // Listed in the platform's order (sub-folders first, names sorted), the same everywhere.
    std::vector<std::u16string> files;
    Platform::FindFiles(Platform::Utf8ToUtf16(folder ? folder : "").c_str(), u"*.png", true, &CollectPng, &files);
    uint32_t added = 0;
    Platform::TempHeapAllocator temporary;
    for (const std::u16string& path : files)
    {
        Platform::MemoryBuffer buffer(&temporary, 0);
        // An unreadable image is skipped and not counted; the others are still added.
        if (Platform::ReadCompleteFile(path.c_str(), buffer) != 0)
            continue;
        // Keeps what follows the last slash of either kind, so "a/b/icon.png" becomes "icon.png".
        // Without a slash the search gives npos, which wraps to 0 when 1 is added, and the whole
        // path is kept.
        std::u16string name = path.substr(path.find_last_of(u"/\\") + 1);
        if (name.size() > 259)
            name.resize(259);
        if (Lighting::LogiArxAddContentAs(buffer.Data(), static_cast<int32_t>(buffer.Size()), name.c_str(),
                                          u"image/png"))
            ++added;
    }
    return added;
}

void ArxApplet::UploadContent()
{
    AddIndexPage("index.html", u"index.html", u"text/html");
    AddImages(m_folder.empty() ? kContentFolder : m_folder.c_str());
    // Named after the page and its images have been handed over. The results of those steps are
    // not checked, so a missing image does not stop the page from being set.
    Lighting::LogiArxSetIndex(u"index.html");
}

void ArxApplet::SetContentFolderForTests(const std::string& folder)
{
    m_folder = folder;
}

void ArxApplet::ResetForTests()
{
    // Unlike Reset, this puts every member back to its initial value, including the content
    // folder.
    m_active = false;
    m_connected = false;
    m_portrait = false;
    m_deviceType = 0;
    m_folder.clear();
}
