#include "XMLSerialization/Document.h"

#include <cstring>
#include <new>

#include "Platform/File.h"
#include "Platform/Memory.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/LibraryDocument.h"

namespace XMLSerialization
{
namespace
{
constexpr int kParseFlags = rapidxml::parse_no_data_nodes | rapidxml::parse_trim_whitespace |
                            rapidxml::parse_no_string_terminators;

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

// Skips to just past `terminator`, or to the end of the text.
const char* SkipPast(const char* p, const char* terminator)
{
    const char* end = std::strstr(p, terminator);
    return end ? end + std::strlen(terminator) : p + std::strlen(p);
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

Document::~Document()
{
    ResetClaims();
    Platform::Free(m_pClaims);
    if (m_pDocument != nullptr)
    {
        m_pDocument->~LibraryDocument(); // frees the pool's heap blocks
        Platform::Free(m_pDocument);
    }
}

void Document::ResetClaims()
{
    m_claimCount = 0;
}

void Document::Clear(bool releaseMemory)
{
    ResetClaims();
    if (m_pDocument != nullptr)
        m_pDocument->clear();
    if (releaseMemory)
    {
        m_text.Release();
        m_text.Reset(&m_allocator, 0);
        Platform::Free(m_pClaims);
        m_pClaims = nullptr;
        m_claimCapacity = 0;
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

bool Document::FindClaim(const void* instanceNode, void** object,
                         const Reflection::TypeInfo** type) const
{
    for (uint32_t i = 0; i < m_claimCount; ++i)
    {
        if (m_pClaims[i].node == instanceNode)
        {
            *object = m_pClaims[i].object;
            *type = m_pClaims[i].type;
            return true;
        }
    }
    return false;
}

bool Document::AddClaim(const void* instanceNode, void* object, const Reflection::TypeInfo* type)
{
    if (m_claimCount == m_claimCapacity)
    {
        uint32_t capacity = m_claimCapacity ? m_claimCapacity * 2 : 16;
        auto* claims = static_cast<Claim*>(Platform::Allocate(sizeof(Claim) * capacity));
        if (claims == nullptr)
            return false;
        if (m_claimCount)
            std::memcpy(claims, m_pClaims, sizeof(Claim) * m_claimCount);
        Platform::Free(m_pClaims);
        m_pClaims = claims;
        m_claimCapacity = capacity;
    }
    m_pClaims[m_claimCount++] = Claim{instanceNode, object, type};
    return true;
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
