#include "XMLSerialization/Document.h"

#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/File.h"
#include "Platform/Memory.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/LibraryDocument.h"

namespace XMLSerialization
{
namespace
{
constexpr int kParseFlags =
    rapidxml::parse_no_data_nodes | rapidxml::parse_trim_whitespace | rapidxml::parse_no_string_terminators;

// The pool's hooks have no context pointer: both go straight to the engine heap, which is
// what the document's allocator uses. The library cannot take a null block, so a refusal
// becomes std::bad_alloc, caught where the parse or the edit began.
void* PoolAllocate(std::size_t size)
{
    void* p = Platform::AllocateAligned(size, 16);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void PoolFree(void* pointer)
{
    Platform::Free(pointer);
}

bool StartsWith(const char* p, const char* prefix)
{
    return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
}

// Skips to just past `terminator`, or to the end of the text. A plain scan rather than
// strstr: the sanitizers' strstr measures the whole rest of the text at every call, which
// made this check quadratic in the length of the file.
const char* SkipPast(const char* p, const char* terminator)
{
    for (; *p != '\0'; ++p)
    {
        if (*p != terminator[0])
            continue;
        // Stops at the first difference, so never reads past the text's terminating NUL.
        size_t i = 1;
        while (terminator[i] != '\0' && p[i] == terminator[i])
            ++i;
        if (terminator[i] == '\0')
            return p + i;
    }
    return p;
}

// The library's character classes, so the count below splits the text exactly as the
// parser will.
using Lookup = rapidxml::internal::lookup_tables<0>;

bool InClass(const unsigned char (&table)[256], char c)
{
    return table[static_cast<unsigned char>(c)] != 0;
}

const char* SkipBlanks(const char* p)
{
    while (InClass(Lookup::lookup_whitespace, *p))
        ++p;
    return p;
}

// After "<!DOCTYPE ": the parser's own skip, brackets counted naively (quotes and comments
// mean nothing to it). Null when the text ends first.
const char* SkipDoctype(const char* p)
{
    while (*p != '>')
    {
        if (*p == '\0')
            return nullptr;
        if (*p++ != '[')
            continue;
        for (int32_t depth = 1; depth > 0; ++p)
        {
            if (*p == '\0')
                return nullptr;
            if (*p == '[')
                ++depth;
            else if (*p == ']')
                --depth;
        }
    }
    return p + 1;
}

// After the '<' of an element: its name and attributes as the parser reads them. Sets
// `opens` when the tag has content (ends with '>', not "/>"); null when the parser would
// reject the tag.
const char* SkipOpenTag(const char* p, bool& opens)
{
    while (InClass(Lookup::lookup_node_name, *p))
        ++p;
    for (;;)
    {
        p = SkipBlanks(p);
        if (!InClass(Lookup::lookup_attribute_name, *p))
            break;
        while (InClass(Lookup::lookup_attribute_name, *p))
            ++p;
        p = SkipBlanks(p);
        if (*p != '=')
            return nullptr;
        p = SkipBlanks(p + 1);
        const char quote = *p;
        if (quote != '"' && quote != '\'')
            return nullptr;
        for (++p; *p != quote; ++p)
            if (*p == '\0')
                return nullptr;
        ++p;
    }
    opens = *p == '>';
    if (opens)
        return p + 1;
    return p[0] == '/' && p[1] == '>' ? p + 2 : nullptr;
}

// The library's parser recurses once per element level, so a deep text would exhaust the
// stack. Count the open elements first, splitting the text the way the parser does:
// comments, CDATA, processing instructions, declarations (the DOCTYPE with its internal
// subset) and quoted attribute values cannot open elements, and only where the parser itself
// skips them. Text the parser would reject fails here too. Unbalanced closing tags never
// lower the count below 0.
bool NestingWithinLimit(const char* p, int32_t limit)
{
    int32_t depth = 0;
    while (*p != '\0')
    {
        if (*p++ != '<')
            continue;
        if (*p == '?')
            p = SkipPast(p + 1, "?>");
        else if (p[0] == '!' && p[1] == '-' && p[2] == '-')
            p = SkipPast(p + 3, "-->");
        else if (StartsWith(p, "![CDATA["))
            p = SkipPast(p + 8, "]]>");
        else if (StartsWith(p, "!DOCTYPE") && InClass(Lookup::lookup_whitespace, p[8]))
            p = SkipDoctype(p + 9);
        else if (*p == '!')
            p = SkipPast(p + 1, ">"); // any other declaration ends at the first '>'
        else if (*p == '/')
        {
            if (depth > 0)
                --depth;
            p = SkipPast(p + 1, ">");
        }
        else
        {
            bool opens = false;
            p = SkipOpenTag(p, opens);
            if (opens && ++depth > limit)
                return false;
        }
        if (p == nullptr)
            return false;
    }
    return true;
}
} // namespace

Document::Document() : m_text(&m_allocator, 0)
{
    void* memory = Platform::AllocateAligned(sizeof(LibraryDocument), 16);
    if (memory != nullptr)
    {
        m_pDocument = ::new (memory) LibraryDocument();
        m_pDocument->owner = this;
        m_pDocument->set_allocator(&PoolAllocate, &PoolFree);
    }
}

struct Document::Lookup
{
    struct Claim
    {
        void* object;
        const Reflection::TypeInfo* type;
    };

    // Instance names, open addressing in one block: no allocation per instance.
    struct Entry
    {
        size_t hash;
        Node* node; // null: free
    };

    bool indexed = false;            // byName describes the tree as it is
    const Node* instances = nullptr; // the element indexed, null when the document has none
    std::vector<Entry> byName;       // a power of two entries, at most half of them used
    std::unordered_map<const void*, Claim> claims;

    static size_t Hash(std::string_view name) { return std::hash<std::string_view>{}(name); }
    static bool Holds(const Entry& entry, size_t hash, std::string_view name)
    {
        return entry.hash == hash && std::string_view(entry.node->name(), entry.node->name_size()) == name;
    }

    void Build(Node* element)
    {
        // One pass over the children (a long sibling chain is slow to walk), doubling the
        // table from the stored hashes alone whenever it becomes half full.
        instances = element;
        byName.assign(64, Entry{0, nullptr});
        size_t used = 0;
        for (Node* child = element ? element->first_node() : nullptr; child != nullptr; child = child->next_sibling())
        {
            const std::string_view name(child->name(), child->name_size());
            const size_t hash = Hash(name);
            const size_t mask = byName.size() - 1;
            size_t i = hash & mask;
            // The first of several children of one name wins, as a search from the front finds it.
            while (byName[i].node != nullptr && !Holds(byName[i], hash, name))
                i = (i + 1) & mask;
            if (byName[i].node != nullptr)
                continue;
            byName[i] = Entry{hash, child};
            if (++used * 2 > byName.size())
                Grow();
        }
        indexed = true;
    }

    void Grow()
    {
        std::vector<Entry> larger(byName.size() * 2, Entry{0, nullptr});
        const size_t mask = larger.size() - 1;
        for (const Entry& entry : byName)
        {
            if (entry.node == nullptr)
                continue;
            size_t i = entry.hash & mask;
            while (larger[i].node != nullptr)
                i = (i + 1) & mask;
            larger[i] = entry;
        }
        byName.swap(larger);
    }

    Node* Find(std::string_view name) const
    {
        if (byName.empty())
            return nullptr;
        const size_t hash = Hash(name);
        const size_t mask = byName.size() - 1;
        for (size_t i = hash & mask; byName[i].node != nullptr; i = (i + 1) & mask)
        {
            if (Holds(byName[i], hash, name))
                return byName[i].node;
        }
        return nullptr;
    }
};

Document::~Document()
{
    delete m_pLookup;
    if (m_pDocument != nullptr)
    {
        m_pDocument->~LibraryDocument(); // frees the pool's heap blocks
        Platform::Free(m_pDocument);
    }
}

void Document::ResetClaims(bool releaseMemory)
{
    if (m_pLookup == nullptr)
        return;
    if (releaseMemory)
    {
        delete m_pLookup;
        m_pLookup = nullptr;
        return;
    }
    m_pLookup->indexed = false;
    m_pLookup->instances = nullptr;
    m_pLookup->byName.clear();
    m_pLookup->claims.clear();
}

void Document::Clear(bool releaseMemory)
{
    ResetClaims(releaseMemory);
    if (m_pDocument != nullptr)
        m_pDocument->clear();
    if (releaseMemory)
    {
        m_text.Release();
        m_text.Reset(&m_allocator, 0);
    }
    else
    {
        m_text.SetSize(0);
    }
}

bool Document::ParseInPlace(char* text)
{
    ResetClaims();
    if (m_pDocument == nullptr)
        return false;
    m_pDocument->clear();
    if (text == nullptr)
        return false;
    if (!NestingWithinLimit(text, kMaxDepth))
        return false;
    try
    {
        m_pDocument->parse<kParseFlags>(text);
    }
    catch (const rapidxml::parse_error&)
    {
        return false;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

bool Document::Parse(char* text)
{
    return ParseInPlace(text);
}

bool Document::LoadFile(const char16_t* path)
{
    ResetClaims();
    if (m_pDocument != nullptr)
        m_pDocument->clear();
    m_text.SetSize(0);
    if (path == nullptr)
        return false;

    Platform::File file;
    file.m_uiOpenMode = Platform::FILE_MODE_READ;
    file.m_uiShareMode = Platform::FILE_SHARE_READ;
    if (Platform::OpenFile(path, file) != Platform::IO_OK)
        return false;
    const uint64_t size = file.m_uiSize;
    bool ok = m_text.Reserve(size + 1);
    uint64_t read = 0;
    if (ok)
        ok = file.Read(0, size, m_text.Data(), &read) == Platform::IO_OK && read == size;
    file.Close();
    if (!ok)
        return false;
    m_text.SetSize(read);
    const char terminator = '\0';
    m_text.Append(&terminator, 1);
    // A NUL inside the file ends the text there, as for any C string.
    return ParseInPlace(reinterpret_cast<char*>(m_text.Data()));
}

bool Document::GetRootElement(XML::Element& out) const
{
    out = XML::Element();
    if (m_pDocument == nullptr)
        return false;
    for (Node* node = m_pDocument->first_node(); node != nullptr; node = node->next_sibling())
    {
        if (node->type() == rapidxml::node_element)
        {
            out = XML::Element::FromNode(node);
            return true;
        }
    }
    return false;
}

bool Document::GetDocumentElement(XML::Element& out) const
{
    out = XML::Element::FromNode(static_cast<Node*>(m_pDocument));
    return m_pDocument != nullptr;
}

bool Document::FindInstance(XML::Element& out, const char* name, uint32_t length)
{
    out = XML::Element();
    if (m_pDocument == nullptr || name == nullptr || length == 0)
        return false;
    try
    {
        if (m_pLookup == nullptr)
            m_pLookup = new Lookup;
        Lookup& lookup = *m_pLookup;
        if (!lookup.indexed)
        {
            Node* instances = nullptr;
            constexpr char kInstances[] = "Instances";
            for (Node* child = m_pDocument->first_node(); child != nullptr; child = child->next_sibling())
            {
                if (NameMatches(child->name(), child->name_size(), kInstances, sizeof(kInstances) - 1))
                {
                    instances = child;
                    break;
                }
            }
            lookup.Build(instances);
        }
        Node* const found = lookup.Find(std::string_view(name, length));
        if (found == nullptr)
            return false;
        out = XML::Element::FromNode(found);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        // No memory for the index: search the tree itself.
        if (m_pLookup != nullptr)
        {
            m_pLookup->indexed = false;
            m_pLookup->byName.clear();
        }
        XML::Element top;
        XML::Element instances;
        return GetDocumentElement(top) && top.FindChild(instances, "Instances", 9) &&
               instances.FindChild(out, name, length);
    }
}

void Document::NoteRenamed(const void* node)
{
    if (m_pLookup == nullptr || !m_pLookup->indexed || node == nullptr)
        return;
    // Only a top-level element (it may become or stop being "Instances") or a child of the
    // indexed element can change what a lookup finds.
    const Node* parent = static_cast<const Node*>(node)->parent();
    if (parent == m_pDocument || parent == m_pLookup->instances || node == m_pLookup->instances)
    {
        m_pLookup->indexed = false;
        m_pLookup->byName.clear();
    }
}

bool Document::FindClaim(const void* instanceNode, void** object, const Reflection::TypeInfo** type) const
{
    if (m_pLookup == nullptr)
        return false;
    const auto found = m_pLookup->claims.find(instanceNode);
    if (found == m_pLookup->claims.end())
        return false;
    *object = found->second.object;
    *type = found->second.type;
    return true;
}

bool Document::AddClaim(const void* instanceNode, void* object, const Reflection::TypeInfo* type)
{
    try
    {
        if (m_pLookup == nullptr)
            m_pLookup = new Lookup;
        m_pLookup->claims.insert_or_assign(instanceNode, Lookup::Claim{object, type});
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

LibraryDocument* DocumentOf(Node* node)
{
    if (node == nullptr)
        return nullptr;
    while (node->parent() != nullptr)
        node = node->parent();
    if (node->type() != rapidxml::node_document)
        return nullptr;
    return static_cast<LibraryDocument*>(static_cast<rapidxml::xml_document<char>*>(node));
}

bool NameMatches(const char* nodeName, size_t nodeLength, const char* name, uint32_t length)
{
    if (name == nullptr)
        return true;
    const size_t wanted = length ? length : std::strlen(name);
    return nodeLength == wanted && (wanted == 0 || std::memcmp(nodeName, name, wanted) == 0);
}

const char* CopyToPool(LibraryDocument* document, const char* text, uint32_t length)
{
    if (length == 0)
        return "";
    try
    {
        return document->allocate_string(text, length);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
} // namespace XMLSerialization
