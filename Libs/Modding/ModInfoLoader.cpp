/*
 * Reads a .modinfo XML document into memory, parses it and stores one mod with its files, texts,
 * relations, settings and components through ModStore. LoadModInfo stores the mod row first,
 * because the rows that follow carry its id. It then walks kModInfoSections and hands the "root"
 * rows to Reader::ReadSection in turn. Settings and components go on to Reader::ReadPart, which
 * walks the same table again for the rows nested under them.
 */
#include "Modding/ModInfoLoader.h"

#include "Modding/FilePath.h"
#include "Modding/ModStore.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

#include <fstream>
#include <string_view>
#include <vector>

namespace Modding
{
namespace
{
// Chooses the branch that handles a section's children. kItem and kPartProperty belong to rows
// nested in a setting or component and are handled in ReadPart, the others in ReadSection.
enum class SectionAction
{
    kProperty,
    kRelation,
    kFile,
    kLocalizedText,
    kSetting,
    kComponent,
    kItem,
    kPartProperty,
};

// One section of the document. The child element null means every child element. Sections are
// read in table order, whatever their order in the document.
struct ModInfoSection
{
    const char* parent; // "root", "setting" or "component"
    const char* element;
    const char* child;
    const char* attributes;
    const char* procedure;
    SectionAction action;
    // Bound as the kind of relation by the kRelation rows; null in the rest, which do not read it.
    const char* relationship;
};

// The order matters: with "Files" below "Settings", GetFileId would find no row for a setting's
// items, and they would be warned about and left out. Rows whose parent is "setting" or
// "component" are skipped by the top-level walk and picked up by ReadPart.
constexpr ModInfoSection kModInfoSections[] = {
    {"root", "Properties", nullptr, "", "AddProperty", SectionAction::kProperty, nullptr},
    {"root", "Dependencies", "Mod", "id title", "AddModRelation", SectionAction::kRelation, "Depends"},
    {"root", "References", "Mod", "id title", "AddModRelation", SectionAction::kRelation, "References"},
    {"root", "Blocks", "Mod", "id title", "AddModRelation", SectionAction::kRelation, "Blocks"},
    {"root", "Files", "File", "", "AddFile", SectionAction::kFile, nullptr},
    {"root", "LocalizedText", "Text", "id", "AddLocalizedText", SectionAction::kLocalizedText, nullptr},
    {"root", "Settings", nullptr, "id", "AddSetting", SectionAction::kSetting, nullptr},
    {"setting", "Items", "File", "Priority", "AddSettingFile", SectionAction::kItem, nullptr},
    {"setting", "Properties", nullptr, "", "AddSettingProperty", SectionAction::kPartProperty, nullptr},
    {"root", "Components", nullptr, "id", "AddComponent", SectionAction::kComponent, nullptr},
    {"component", "Items", "File", "Priority", "AddComponentFile", SectionAction::kItem, nullptr},
    {"component", "Properties", nullptr, "", "AddComponentProperty", SectionAction::kPartProperty, nullptr},
};

// Empty when the node has no name, which ForEachChild and the localized text loop use to skip
// nodes that are not elements.
std::string NameOf(const XML::Element& element)
{
    const char* text = nullptr;
    uint32_t length = 0;
    return element.GetName(text, length) && text ? std::string(text, length) : std::string();
}

// An element without text gives an empty string, so callers cannot tell a missing value from an
// empty one.
std::string ValueOf(const XML::Element& element)
{
    const char* text = nullptr;
    uint32_t length = 0;
    return element.GetValue(text, length) && text ? std::string(text, length) : std::string();
}

// True for an attribute that is present but empty. When it returns false, value keeps what the
// caller had in it.
bool ReadAttribute(const XML::Element& element, const char* name, std::string& value)
{
    XMLSerialization::Attribute attribute;
    if (!element.FindAttribute(attribute, name))
        return false;
    const char* text = nullptr;
    uint32_t length = 0;
    if (!attribute.GetValue(text, length))
        return false;
    value.assign(text ? text : "", text ? length : 0);
    return true;
}

// Absent, or holding a byte above 127: the default. Otherwise a decimal number as strtol reads
// it, clamped to 32 bits.
int32_t ReadIntegerAttribute(const XML::Element& element, const char* name, int32_t fallback)
{
    XMLSerialization::Attribute attribute;
    int32_t value = fallback;
    if (element.FindAttribute(attribute, name) && attribute.ReadInt32(value))
        return value;
    // Returns the fallback itself, so whatever a failed ReadInt32 left in value is dropped.
    return fallback;
}

// Calls visit for every child element of the section's element (every element child, or
// those with the child name).
template <typename Visit> void ForEachChild(const XML::Element& parent, const ModInfoSection& section, Visit visit)
{
    XML::Element holder;
    // A section is optional: without its element there are no visits and no warning.
    if (!parent.FindChild(holder, section.element))
        return;
    XML::Element child;
    // The same choice is made again for the siblings below, so a section with a child name steps
    // from match to match, while one without it steps through each node.
    bool more = section.child ? holder.FindChild(child, section.child) : holder.GetFirstChild(child);
    while (more)
    {
        if (!NameOf(child).empty())
            visit(child);
        XML::Element next; // the lookups clear their output first, so it must not be the source
        more = section.child ? child.FindNextSibling(next, section.child) : child.GetNextSibling(next);
        child = next;
    }
}

// Carries what the section readers share during one load. modRowId must hold the id from AddMod
// before a section is read, since it is bound into the rows stored here.
struct Reader
{
    IFramework& framework;
    ModStore& store;
    uint32_t modRowId;

    // Stores one setting or component, then its items and properties under the new row id.
    // parentName picks the nested table rows: with "setting", only the "Items" and "Properties"
    // rows whose parent is "setting" are read.
    void ReadPart(const XML::Element& element, ModPart part, const char* parentName)
    {
        std::string id;
        // Remembered apart from the text, so that a missing id is stored as NULL and an empty one
        // as empty text.
        const bool hasId = ReadAttribute(element, "id", id);
        uint32_t rowId = 0;
        // A failed insertion stores none of its items or properties.
        if (!store.AddPart(part, modRowId, hasId ? id.c_str() : nullptr, NameOf(element), rowId))
            return;
        for (const ModInfoSection& section : kModInfoSections)
        {
            // The string_view makes this a comparison of characters; two plain pointers would be
            // compared by address.
            if (std::string_view(section.parent) != parentName)
                continue;
            ForEachChild(element, section, [&](const XML::Element& child) {
                if (section.action == SectionAction::kItem)
                {
                    const std::string path = ValueOf(child);
                    const int32_t priority = ReadIntegerAttribute(child, "Priority", 0);
                    // Row id 0 means that the mod has no such file. An item "a.xml" with Priority
                    // "5" is linked with priority 5 if "a.xml" was stored from the Files section,
                    // and otherwise only warned about.
                    if (const uint32_t fileRowId = store.GetFileId(modRowId, path))
                        store.AddPartFile(part, rowId, fileRowId, priority);
                    else
                        store.WarnUnlistedItem(part, NameOf(element) + (hasId ? " " + id : ""), path);
                }
                else
                {
                    const std::string value = ValueOf(child);
                    store.AddPartProperty(part, rowId, NameOf(child), value.c_str());
                }
            });
        }
    }

    // Applies one "root" table row to each matching child. A child that cannot be stored does not
    // stop the ones after it.
    void ReadSection(const XML::Element& root, const ModInfoSection& section)
    {
        ForEachChild(root, section, [&](const XML::Element& child) {
            switch (section.action)
            {
            case SectionAction::kProperty:
            {
                const std::string value = ValueOf(child);
                store.AddProperty(modRowId, NameOf(child), value.c_str());
                break;
            }
            case SectionAction::kRelation:
            {
                std::string id, title;
                ReadAttribute(child, "id", id);
                ReadAttribute(child, "title", title);
                // An absent or empty title becomes NULL in the database.
                store.AddRelation(modRowId, id, section.relationship, title.empty() ? nullptr : title.c_str());
                break;
            }
            case SectionAction::kFile:
                // The new row id is not kept, because ReadPart later looks files up by path.
                store.AddFile(modRowId, ValueOf(child), nullptr);
                break;
            case SectionAction::kLocalizedText:
            {
                std::string tag;
                if (!ReadAttribute(child, "id", tag) || tag.empty())
                {
                    framework.LogWarning("Missing attribute 'id' in Text.");
                    // Leaves the switch only, so the next Text element is still read.
                    break;
                }
                XML::Element text;
                // Each child element is one locale: its name is the locale and its text the
                // translation, all stored under the same tag.
                for (bool more = child.GetFirstChild(text); more;)
                {
                    XML::Element current = text;
                    // Advances before the name is tested, so the continue below cannot repeat the
                    // same node. The copy in current keeps source and output apart.
                    more = current.GetNextSibling(text);
                    const std::string locale = NameOf(current);
                    if (locale.empty())
                        continue;
                    const std::string value = ValueOf(current);
                    store.AddLocalizedText(modRowId, tag, locale, value.c_str());
                }
                break;
            }
            case SectionAction::kSetting:
                ReadPart(child, ModPart::kSetting, "setting");
                break;
            case SectionAction::kComponent:
                ReadPart(child, ModPart::kComponent, "component");
                break;
            case SectionAction::kItem:
            case SectionAction::kPartProperty:
                break;
            }
        });
    }
};

// The whole file and four zero bytes; false when it cannot be read or is too long.
bool ReadWholeFile(const FilePath& path, std::vector<char>& bytes)
{
    // Opened at the end so that tellg gives the size.
    std::ifstream in(path.GetUtf8(), std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure. The limit is 16 * 1024 * 1024 = 16777216 bytes, and a file of
    // exactly that size is still accepted.
    if (size < 0 || static_cast<uint64_t>(size) > kMaxModInfoBytes)
        return false;
    // Document::Parse receives a pointer without a length, so the trailing zeros are the only end
    // mark it gets.
    bytes.assign(static_cast<size_t>(size) + 4, '\0');
    in.seekg(0);
    // An empty file counts as read and is left to the parser; a short read fails.
    return size == 0 || static_cast<bool>(in.read(bytes.data(), size));
}
} // namespace

ModInfoResult LoadModInfo(IFramework& framework, ModStore& store, const FilePath& path, uint32_t scannedFileId,
                          RowIdList& newMods)
{
    std::vector<char> bytes;
    if (!ReadWholeFile(path, bytes))
    {
        framework.LogWarning((std::string("Cannot read .modinfo file: ") + path.GetUtf8()).c_str());
        return ModInfoResult::kUnreadable;
    }
    // Checked before anything is stored, so a database lacking a procedure fails the load instead
    // of storing part of a mod.
    if (!store.HasAll())
        return ModInfoResult::kFailed;

    XMLSerialization::Document document;
    XML::Element root;
    if (!document.Parse(bytes.data()) || !document.GetRootElement(root))
    {
        framework.LogError("Cannot parse .modinfo file.");
        return ModInfoResult::kFailed;
    }
    std::string modId;
    if (!ReadAttribute(root, "id", modId))
        return ModInfoResult::kFailed;
    const int32_t version = ReadIntegerAttribute(root, "version", 1);
    // Set before the sections are read, because the warnings about refused and unlisted files name
    // the mod.
    store.SetModId(modId);

    Reader reader{framework, store, 0};
    if (!store.AddMod(scannedFileId, modId, version, reader.modRowId))
        return ModInfoResult::kFailed;
    for (const ModInfoSection& section : kModInfoSections)
        if (std::string_view(section.parent) == "root")
            reader.ReadSection(root, section);
    // Reported once the mod row exists and its sections were walked; a property or file that could
    // not be stored does not change the result.
    newMods.push_back(reader.modRowId);
    return ModInfoResult::kLoaded;
}
} // namespace Modding
