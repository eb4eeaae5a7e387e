#include "BLP/AssetObjects/InternedNames.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace AssetObjects
{
namespace
{
struct Pool
{
    std::mutex mutex;
    // The texts never move (a deque keeps its strings in place), so views of them stay valid.
    std::deque<std::string> texts;
    std::unordered_set<std::string_view> index;
    uint64_t bytes = 0;
};

Pool& ThePool()
{
    // Never destroyed: names handed out stay valid for readers running at exit.
    static Pool* const pool = new Pool();
    return *pool;
}
} // namespace

const char* InternName(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const std::string_view wanted(text);
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> lock(pool.mutex);
    if (auto found = pool.index.find(wanted); found != pool.index.end())
        return found->data();
    // Hostile art may name values without end: past the cap its names are compared as texts.
    if (pool.bytes + wanted.size() + 1 > kMaxInternedBytes)
        return nullptr;
    pool.bytes += wanted.size() + 1;
    const std::string& kept = pool.texts.emplace_back(wanted);
    pool.index.insert(std::string_view(kept));
    return kept.c_str();
}
} // namespace AssetObjects
