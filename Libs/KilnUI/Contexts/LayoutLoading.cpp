// Reading a context's layout: the root attributes, layout defaults, the child controls and
// Instance templates, and the attributes of a context element in a parent layout.
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/StyleChain.h"

#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/InstanceMap.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Core/XMLFault.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/TutorialManager.h"
#include "Platform/Utf.h"
#include "Types/String/StringPalette.h"
#include "XMLSerialization/Attribute.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace KilnUI
{
namespace
{
// The font layer's style names, by their first letters: 1 drop shadow, 2 glow, 3 stroke.
uint32_t ParseFontStyle(const char* text)
{
    if (!text)
        return 0;
    // Two letters are needed here because "Stroke" and "Shadow" both start with S. "stroke" gives
    // 3, "DropShadow" and "Shadow" give 1, "Glow" gives 2, and other text gives 0.
    if (strncasecmp(text, "St", 2) == 0)
        return 3;
    if (text[0] == 'D' || text[0] == 'd' || strncasecmp(text, "Sh", 2) == 0)
        return 1;
    if (text[0] == 'G' || text[0] == 'g')
        return 2;
    return 0;
}

bool IsElementNamed(const XML::Element& element, const char* name)
{
    const char* text = nullptr;
    uint32_t length = 0;
    // Compares by length and bytes, so the element's name need not end in a zero. Case counts:
    // "instance" is not "Instance" and would be built as a control.
    return element.GetNameString(text, length) && length == std::strlen(name) && std::memcmp(text, name, length) == 0;
}
} // namespace

// Turns the base file name into a readable path. The output is cleared first, so a refused path
// leaves it empty.
bool ContextBase::ResolveContentPath(const char16_t* extension, bool always, FileSystem::PathBuffer& out) const
{
    out.Clear();
    std::u16string name(m_BaseFileName.c_str(), m_BaseFileName.Length());
    // With always set, the extension is added whatever the name holds. Otherwise "Main" becomes
    // "Main.xml" while "Main.xml" stays as it is.
    if (always || (name.find(u".xml") == std::u16string::npos && name.find(u".XML") == std::u16string::npos))
        name += extension;
    // Cut before the copy below, which writes the whole name and its terminator into a fixed
    // buffer.
    if (name.size() > FileSystem::PathBuffer::kMaxLength)
        name.resize(FileSystem::PathBuffer::kMaxLength);
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    char16_t resolved[FileSystem::PathBuffer::kCapacity] = {};
    // A literal name skips the redirection but not the folder check, which looks at the resolved
    // path rather than the name that was asked for.
    if ((m_uFlags & LITERAL_FILE_NAME) || !manager)
        std::memcpy(resolved, name.c_str(), (name.size() + 1) * sizeof(char16_t));
    else
        manager->RedirectFilePath(name.c_str(), resolved, FileSystem::PathBuffer::kCapacity);
    // A file a mod imports over the game's resolves into the mods' folders: those are as
    // readable as the content folders, so a replaced layout loads after every configure.
    if (manager && !manager->IsInsideContentRoots(resolved) && !manager->IsInsideModRoots(resolved))
    {
        LogUI("Context '%s': refused to read '%s', outside the content folders\r\n", GetID() ? GetID() : "",
              Platform::Utf16ToUtf8(resolved).c_str());
        return false;
    }
    return out.Assign(resolved);
}

bool ContextBase::LoadXML()
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // Templates point into the document: a new parse replaces them all.
    m_Instances.clear();
    // An empty path is what a refused ResolveContentPath leaves behind; it counts as not loaded,
    // and neither a watch nor a fault message follows from it.
    const bool loaded = !m_FilePath.IsEmpty() && m_LayoutDocument.LoadFile(m_FilePath.c_str());
    if (manager && !m_FilePath.IsEmpty())
    {
        // Watched even when the file did not load, so a corrected file loads by itself.
        UnwatchLayout();
        m_FileWatch = FileWatchDelegate::Bind<&ContextBase::OnFileChangeNotification>(this);
        manager->AddFileChangedWatch(m_FilePath.c_str(), m_FileWatch);
    }
    XML::Element root;
    if (!loaded || !m_LayoutDocument.GetRootElement(root))
    {
        // The context goes on without its layout; the modder learns which file and why.
        if (!m_FilePath.IsEmpty())
            LogXMLFault("Layout", m_FilePath.c_str());
        return false;
    }
    ApplyRootAttributes(root);

    XML::Element child;
    for (bool more = root.GetFirstChild(child); more;)
    {
        if (IsElementNamed(child, "Instance"))
        {
            char name[kMaxAttributeLength];
            XML::Element first;
            // A template needs both a name and a child. Only its first child is kept, and that
            // child is what a later BuildInstance builds.
            if (ReadAttribute(child, "Name", name) && child.GetFirstChild(first))
            {
                // Templates are keyed by the hash of their name and the last one wins: with two
                // templates named "Row", the second one's child replaces the first's.
                const uint32_t hash = HashName(name);
                bool replaced = false;
                for (auto& entry : m_Instances)
                    if (entry.first == hash)
                    {
                        entry.second = first;
                        replaced = true;
                    }
                if (!replaced)
                    m_Instances.emplace_back(hash, first);
            }
        }
        else if (manager)
        {
            if (ControlBase* control = manager->BuildControl(child, this))
            {
                // The control's whole tree is made known to the context before the control is
                // attached as a child.
                control->RegisterTreeToContext(this);
                AddChild(control);
            }
        }
        XML::Element next;
        // The next sibling is read into a separate element, because the current one is still
        // needed to find it.
        more = child.GetNextSibling(next);
        child = next;
    }
    return true;
}

void ContextBase::ApplyRootAttributes(const XML::Element& root)
{
    char value[kMaxAttributeLength];
    // An ID set earlier, for example from the parent layout, wins over the name in the layout's
    // root.
    if (!GetID() && ReadAttribute(root, "Name", value))
        SetID(value);
    LoadLayoutDefaults(root);
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // A layer name longer than 64 characters is ignored, which matches the length compared below.
    if (manager && ReadAttribute(root, "Layer", value) && std::strlen(value) <= 64)
    {
        for (uint32_t layer = 0; layer < 8; ++layer)
        {
            // Unnamed layers are skipped. When no name matches, the flag and the layer keep their
            // former values.
            const char* name = manager->GetLayerName(layer);
            if (name && *name && strncasecmp(name, value, 64) == 0)
            {
                m_uFlags |= OWN_LAYER;
                m_uLayer = layer;
                break;
            }
        }
    }
    if (ReadAttribute(root, "ModalBlocksInput", value))
    {
        // Only the first character decides: "false", "F" and "0" let input pass, and other values
        // block it. Without the attribute the flag stays as it was.
        if (value[0] == 'f' || value[0] == 'F' || value[0] == '0')
            m_uMouseFlags |= MODAL_PASSES_INPUT;
        else
            m_uMouseFlags &= ~MODAL_PASSES_INPUT;
    }
    if (ReadAttribute(root, "TutorialActive", value) && ParseBool(value))
        if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
            manager->GetTutorialManager().AddControlToAlwaysReceiveInput(this);
}

void ContextBase::LoadLayoutDefaults(const XML::Element& element)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    // Named styles are applied first, by recursion, so that the attributes written on the element
    // itself overwrite what its styles set.
    ForEachNamedStyle(element, 63, [this](const XML::Element& style) { LoadLayoutDefaults(style); });
    char value[kMaxAttributeLength];
    if (manager && ReadAttribute(element, "ColorSet", value))
        manager->GetColors().GetColorSetByName(value, m_DefaultColorSet);
    const char* fontName = nullptr;
    // A buffer of its own, because fontName may still point here after value has been reused for
    // "FontName". When both attributes are given, "FontName" wins.
    char font[kMaxAttributeLength];
    if (ReadAttribute(element, "Font", font))
        fontName = font;
    if (ReadAttribute(element, "FontName", value))
        fontName = value;
    if (fontName)
    {
        // When the palette has no entry to give, the previous default font stays.
        if (const String::PaletteEntry* entry =
                String::StringPalette::Get()->FindOrAdd(fontName, std::strlen(fontName)))
            m_uDefaultFontNameID = static_cast<uint32_t>(entry->id);
    }
    // Held in an int8_t, so 127 is the largest size that comes through unchanged.
    if (ReadAttribute(element, "FontSize", value))
        m_cDefaultFontSize = static_cast<int8_t>(ParseInt(value));
    // "FontEffect" is read only when "FontStyle" is absent. An unknown style name sets 0, which
    // removes a style inherited from a named style.
    if (ReadAttribute(element, "FontStyle", value) || ReadAttribute(element, "FontEffect", value))
        m_eDefaultFontStyle = ParseFontStyle(value);
}

void ContextBase::BuildCoreFromXML(const XML::Element& element, ContextBase* context)
{
    BuildFromStyle(element, context);
    char value[kMaxAttributeLength];
    // File names in a parent layout are relative to this folder: "UI/Main" becomes
    // "../../Assets/UI/Main". Without the attribute the folder alone remains as the name.
    std::u16string name = u"../../Assets/";
    if (ReadAttribute(element, "FileName", value))
        name += Platform::Utf8ToUtf16(value);
    if (name.size() > FileSystem::PathBuffer::kMaxLength)
        name.resize(FileSystem::PathBuffer::kMaxLength);
    m_BaseFileName.Assign(name.c_str());
    // The flag is only ever set here, so a false value does not undo a deferral that is already in
    // place.
    if (ReadAttribute(element, "DeferLoad", value) && ParseBool(value))
        m_uFlags |= DEFERRED;
}

void ContextBase::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildCoreFromXML(element, context);
    ControlBase::BuildFromXML(element, context);
}

// Builds a live copy of a template. When the build fails, neither the parent nor the names map has
// been touched.
ControlBase* ContextBase::BuildInstanceFromElement(const XML::Element& element, InstanceMap& names, ControlBase* parent)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (!manager)
        return nullptr;
    ControlBase* copy = manager->BuildControl(element, this);
    if (!copy)
        return nullptr;
    (parent ? parent : this)->AddChild(copy);
    // The order matters: the copy has its parent and its names are in the caller's map before
    // Initialize runs, so its initialization can rely on both.
    copy->RegisterInstanceTree(names);
    copy->Initialize();
    return copy;
}

ControlBase* ContextBase::BuildInstance(const char* name, InstanceMap& names, ControlBase* parent)
{
    if (!name)
        return nullptr;
    const uint32_t hash = HashName(name);
    // Looks up by the same hash that LoadXML stored, so a name without a template ends in null.
    for (const auto& entry : m_Instances)
        if (entry.first == hash)
            return BuildInstanceFromElement(entry.second, names, parent);
    return nullptr;
}

// Unlike BuildInstance, the control is neither attached to a parent nor initialized and its names
// go into no map; the caller receives a loose control.
ControlBase* ContextBase::BuildTestInstance(const char* name)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (!name || !manager)
        return nullptr;
    const uint32_t hash = HashName(name);
    for (const auto& entry : m_Instances)
        if (entry.first == hash)
        {
            ControlBase* copy = manager->BuildControl(entry.second, this);
            if (copy)
                copy->SetFlags(NOT_REGISTERED);
            return copy;
        }
    return nullptr;
}

} // namespace KilnUI
