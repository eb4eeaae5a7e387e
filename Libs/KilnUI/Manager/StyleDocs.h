#pragma once
// Up to four style documents. A style is an element directly under a document's root; its tag
// is the style's name. Later documents win. Changed files are read again on reload; a file
// that fails to parse never replaces the document in use.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace XML
{
class Element;
}
namespace XMLSerialization
{
class Document;
}

namespace KilnUI
{
class StyleDocs
{
public:
    static constexpr uint32_t kMaxDocs = 4;
    static constexpr size_t kMaxPath = 260;
    // Maps a path (the manager's RedirectFilePath); false leaves the slot unused.
    using Redirect = std::function<bool(const char16_t* in, char16_t* out, size_t size)>;

    StyleDocs();
    ~StyleDocs();
    void SetRedirect(Redirect redirect) { m_Redirect = std::move(redirect); }

    void LoadStyleDoc(const char16_t* path);
    bool GetStyleElement(XML::Element& out, const char* name, size_t length) const;
    bool GetStyleElement(XML::Element& out, const char* name) const;
    // The file that holds the style `GetStyleElement` finds for the name, empty for none.
    std::u16string GetStyleFile(const char* name, size_t length) const;
    // True the first time a loop through these styles is met, so each is logged once.
    bool FirstTimeForLoop(const std::string& chain) const;
    // Loops met so far (each counted once).
    size_t GetNumLoops() const { return m_LoggedLoops.size(); }
    void ReloadStyleDocs();
    // Accumulates `seconds`; above one second, reads again every file written since it was
    // last read, and starts counting again.
    void CheckStylesReload(float seconds);
    uint32_t GetNumDocs() const { return m_uCount; }
    // Parses done so far (for tests: an unchanged file is not read again).
    uint32_t GetNumParses() const { return m_uParses; }
    void Clear();

private:
    struct Slot;
    bool MapPath(const char16_t* in, std::u16string& out) const;
    // Parses `path` into a new document; swaps it into the slot only when that succeeds.
    bool ParseInto(Slot& slot, const std::u16string& path);

    std::unique_ptr<Slot[]> m_Slots;
    uint32_t m_uCount = 0;
    uint32_t m_uParses = 0;
    float m_fAccumulator = 0.0f;
    Redirect m_Redirect;
    mutable std::set<std::string> m_LoggedLoops;
};
} // namespace KilnUI
