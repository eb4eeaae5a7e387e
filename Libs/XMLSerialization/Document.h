#pragma once
// Owner of one XML tree. The text is parsed in place by RapidXML; nodes, attributes and
// every name or value set through a handle come from the document's pool (a built-in
// 64 KiB area, then heap blocks) and live until the document is cleared or destroyed.
// One thread at a time.
#include <cstdint>

#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"

namespace Reflection { struct TypeInfo; }
namespace XML { class Element; }

namespace XMLSerialization
{
struct LibraryDocument;

class Document
{
public:
    // Deeper element nesting fails the parse (the library's parser recurses per level).
    static constexpr int32_t kMaxDepth = 256;

    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Reads the whole file and parses it in place. False when the file cannot be read or
    // does not parse.
    bool LoadFile(const char16_t* path);
    // Parses a caller-owned, NUL-terminated, writable text in place; the text must outlive
    // the document's use. False for null text, too deep nesting or a syntax error (the
    // nodes built before the error stay in the tree).
    bool Parse(char* text);
    // Detaches every top-level node and forgets the claimed instances. With release, the
    // pool's heap blocks and the text buffer's storage are freed too.
    void Clear(bool releaseMemory);
    bool GetRootElement(XML::Element& out) const;
    // The document node itself: the parent of the top-level elements.
    bool GetDocumentElement(XML::Element& out) const;

    // Shared instances read from this document: instance element -> {object, type}. Kept
    // beside the tree, never written into it.
    bool FindClaim(const void* instanceNode, void** object, const Reflection::TypeInfo** type) const;
    bool AddClaim(const void* instanceNode, void* object, const Reflection::TypeInfo* type);

    LibraryDocument* GetLibraryDocument() const { return m_pDocument; }

private:
    struct Claim
    {
        const void* node;
        void* object;
        const Reflection::TypeInfo* type;
    };

    bool ParseInPlace(char* text);
    void ResetClaims();

    Platform::HeapAllocator<0, 0> m_allocator;
    Platform::MemoryBuffer m_text;
    LibraryDocument* m_pDocument = nullptr;
    Claim* m_pClaims = nullptr;
    uint32_t m_claimCount = 0;
    uint32_t m_claimCapacity = 0;
};
} // namespace XMLSerialization
