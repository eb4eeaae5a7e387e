#pragma once
// Helpers shared by the preprocessor tests.
#include "CPreprocessor/CPreprocessor.h"
#include "Platform/Allocator.h"

#include <string>
#include <vector>

namespace CPreprocessorTest
{

// Heap allocations, counted.
class CountingAllocator final : public Platform::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        sizes.push_back(size);
        return Platform::GetDefaultAllocator()->Allocate(size, alignment);
    }
    void Free(void* pointer) override
    {
        ++frees;
        Platform::GetDefaultAllocator()->Free(pointer);
    }
    size_t Allocations() const { return sizes.size(); }

    std::vector<size_t> sizes;
    size_t frees = 0;
};

struct Message
{
    bool error;
    std::string file;
    uint32_t line;
    std::string text;
};

class RecordingReporter final : public CPreprocessor::ErrorReporter
{
public:
    void Error(const char* file, uint32_t line, const char* message) override
    {
        messages.push_back({true, file, line, message});
    }
    void Warning(const char* file, uint32_t line, const char* message) override
    {
        messages.push_back({false, file, line, message});
    }
    std::vector<Message> messages;
};

inline std::string Text(const CPreprocessor::Token& token)
{
    return std::string(token.m_pBegin, token.m_pEnd);
}

inline std::vector<std::string> Texts(const CPreprocessor::TokenRange& range)
{
    std::vector<std::string> texts;
    for (CPreprocessor::TokenIterator it = range.m_begin; it != range.m_end; ++it)
        texts.push_back(Text(*it));
    return texts;
}

inline std::vector<std::string> Texts(const CPreprocessor::TokenList& list)
{
    return Texts(list.GetRange());
}

// A pool and one list over it, released at the end of the test.
struct PooledList
{
    explicit PooledList(Platform::Allocator* allocator = nullptr)
    {
        pool.Init(allocator);
        list.Init(&pool);
    }
    ~PooledList() { pool.Release(); }
    PooledList(const PooledList&) = delete;
    PooledList& operator=(const PooledList&) = delete;

    CPreprocessor::TokenPool pool;
    CPreprocessor::TokenList list;
};

} // namespace CPreprocessorTest
