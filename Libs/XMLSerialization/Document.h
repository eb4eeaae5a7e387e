#pragma once
// Owner of one XML tree. The text is parsed in place by RapidXML; nodes, attributes and
// every name or value set through a handle come from the document's pool (a built-in
// 64 KiB area, then heap blocks) and live until the document is cleared or destroyed.
// One thread at a time.
#include <cstdint>

#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"

namespace Reflection
{
struct TypeInfo;
}
namespace XML
{
class Element;
}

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

    // The first child named `name` of the first top-level "Instances" element. Found through
    // an index of that element's children built on first use, so reading a document with N
    // instances stays linear; renaming a top-level element or one of the instances drops the
    // index, to be built again at the next lookup.
    bool FindInstance(XML::Element& out, const char* name, uint32_t length);
    // Called by Element::SetName after a node got a new name.
    void NoteRenamed(const void* node);

    // Shared instances read from this document: instance element -> {object, type}. Kept
    // beside the tree, never written into it.
    bool FindClaim(const void* instanceNode, void** object, const Reflection::TypeInfo** type) const;
    bool AddClaim(const void* instanceNode, void* object, const Reflection::TypeInfo* type);

    LibraryDocument* GetLibraryDocument() const { return m_pDocument; }

private:
    struct Lookup; // the instance index and the claims, hashed

    bool ParseInPlace(char* text);
    // Forgets the claims and the instance index; with release, their memory too.
    void ResetClaims(bool releaseMemory = false);

    Platform::HeapAllocator<0, 0> m_allocator;
    Platform::MemoryBuffer m_text;
    LibraryDocument* m_pDocument = nullptr;
    Lookup* m_pLookup = nullptr; // created on first use
};
} // namespace XMLSerialization
