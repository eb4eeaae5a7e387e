#include "KilnUI/Manager/StyleDocs.h"

#include "KilnUI/Core/XMLFault.h"
#include "Platform/FileOps.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

#include <cstring>

namespace KilnUI
{
struct StyleDocs::Slot
{
    std::unique_ptr<XMLSerialization::Document> document;
    XML::Element root;
    std::u16string path;
    uint64_t writeTime = 0;
};

StyleDocs::StyleDocs() : m_Slots(new Slot[kMaxDocs])
{
}
StyleDocs::~StyleDocs() = default;

bool StyleDocs::MapPath(const char16_t* in, std::u16string& out) const
{
    char16_t buffer[kMaxPath] = {};
    if (m_Redirect)
    {
        // A redirect that returns false refuses the path, and the caller then skips that file.
        if (!m_Redirect(in, buffer, kMaxPath))
            return false;
    }
    else
    {
        size_t i = 0;
        for (; in[i] && i + 1 < kMaxPath; ++i)
            buffer[i] = in[i];
        buffer[i] = u'\0';
    }
    // A redirect may fill the whole buffer, so the end is forced before the string is built.
    buffer[kMaxPath - 1] = u'\0';
    out = buffer;
    return true;
}

bool StyleDocs::ParseInto(Slot& slot, const std::u16string& path)
{
    // Failed attempts count as well.
    ++m_uParses;
    // A file an editor is still writing may not parse: keep the document in use until a new
    // one parses whole.
    auto document = std::make_unique<XMLSerialization::Document>();
    XML::Element root;
    if (!document->LoadFile(path.c_str()) || !document->GetRootElement(root))
    {
        LogXMLFault("Style sheet", path.c_str());
        return false;
    }
    slot.document = std::move(document);
    slot.root = root;
    slot.path = path;
    uint64_t time = 0;
    if (Platform::GetFileWriteTime(path.c_str(), time) == 0)
        slot.writeTime = time;
    return true;
}

void StyleDocs::LoadStyleDoc(const char16_t* path)
{
    if (!path || m_uCount >= kMaxDocs)
        return;
    std::u16string mapped;
    if (!MapPath(path, mapped))
        return;
    // A failed parse leaves the slot empty and the count unchanged, so the next load uses the same
    // slot.
    if (ParseInto(m_Slots[m_uCount], mapped))
        ++m_uCount;
}

bool StyleDocs::GetStyleElement(XML::Element& out, const char* name, size_t length) const
{
    if (!name || length == 0 || length > UINT32_MAX)
        return false;
    // The test runs before the decrement, so the body sees kMaxDocs - 1 down to 0 and the unsigned
    // index ends the loop without wrapping in the body. Slots without a document are passed over.
    for (uint32_t i = kMaxDocs; i-- > 0;)
    {
        const Slot& slot = m_Slots[i];
        if (slot.document && slot.root.FindChild(out, name, static_cast<uint32_t>(length)))
            return true;
    }
    return false;
}

std::u16string StyleDocs::GetStyleFile(const char* name, size_t length) const
{
    XML::Element found;
    if (!name || length == 0 || length > UINT32_MAX)
        return {};
    // The order must match GetStyleElement, or the path could name a different file from the one
    // that supplied the element.
    for (uint32_t i = kMaxDocs; i-- > 0;)
    {
        const Slot& slot = m_Slots[i];
        if (slot.document && slot.root.FindChild(found, name, static_cast<uint32_t>(length)))
            return slot.path;
    }
    return {};
}

bool StyleDocs::FirstTimeForLoop(const std::string& chain) const
{
    // True only the first time a chain is seen; Clear does not forget the chains.
    return m_LoggedLoops.insert(chain).second;
}

bool StyleDocs::GetStyleElement(XML::Element& out, const char* name) const
{
    return GetStyleElement(out, name, name ? std::strlen(name) : 0);
}

void StyleDocs::ReloadStyleDocs()
{
    for (uint32_t i = 0; i < kMaxDocs; ++i)
    {
        Slot& slot = m_Slots[i];
        std::u16string mapped;
        if (!slot.path.empty() && MapPath(slot.path.c_str(), mapped))
            ParseInto(slot, mapped);
    }
}

void StyleDocs::CheckStylesReload(float seconds)
{
    m_fAccumulator += seconds;
    // Steps of 0.5 seconds trigger the check on the third call, at 1.5, since exactly 1.0 is not
    // enough.
    if (!(m_fAccumulator > 1.0f))
        return;
    for (uint32_t i = 0; i < kMaxDocs; ++i)
    {
        Slot& slot = m_Slots[i];
        uint64_t time = 0;
        // A file whose time can't be read is skipped, and its last good document stays in use.
        if (slot.path.empty() || Platform::GetFileWriteTime(slot.path.c_str(), time) != 0 || time <= slot.writeTime)
            continue;
        // The new time is kept even when the parse fails: the finished file is read at its
        // next change.
        slot.writeTime = time;
        const std::u16string path = slot.path;
        // ParseInto stores the time it reads after parsing, which may be newer than the one seen
        // above. Putting the earlier time back catches a save in between: with 100 seen and 105
        // stored, the slot returns to 100 and the next check parses again.
        if (ParseInto(slot, path))
            slot.writeTime = time;
    }
    m_fAccumulator = 0.0f;
}

void StyleDocs::Clear()
{
    // Assigning an empty slot frees its document and clears its path, so neither lookups nor
    // reloads consider it.
    for (uint32_t i = 0; i < kMaxDocs; ++i)
        m_Slots[i] = Slot();
    m_uCount = 0;
    m_fAccumulator = 0.0f;
}
} // namespace KilnUI
