#pragma once
// Helpers shared by the preprocessor tests.
#include "CPreprocessor/CPreprocessor.h"
#include "CPreprocessor/StackGuard.h"
#include "Platform/Allocator.h"

#include <pthread.h>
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

// What a thread's start takes of its stack: the C library keeps the thread's static TLS
// there, and a sanitizer's runtime keeps a large one (and may enlarge the stack asked for).
struct StackStart
{
    size_t size = 0;
    size_t left = 0;
};

inline void* RecordStackStart(void* out)
{
    auto* start = static_cast<StackStart*>(out);
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0)
    {
        void* low = nullptr;
        if (pthread_attr_getstack(&attributes, &low, &start->size) != 0)
            start->size = 0;
        pthread_attr_destroy(&attributes);
    }
    start->left = CPreprocessor::StackLeft();
    return nullptr;
}

inline bool RunOnThread(void* (*entry)(void*), void* argument, size_t stackSize)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackSize);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, entry, argument) == 0;
    if (started)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return started;
}

// Runs entry on a thread whose stack has about room bytes free where the thread starts.
inline bool RunWithStackRoom(void* (*entry)(void*), void* argument, size_t room)
{
    StackStart start;
    if (!RunOnThread(RecordStackStart, &start, room) || start.left > start.size)
        return false;
    return RunOnThread(entry, argument, room + (start.size - start.left));
}

} // namespace CPreprocessorTest
