#include "BLP/AssetObjects/InternedNames.h"

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace AssetObjects
{
namespace
{
struct Pool
{
    std::mutex mutex;
    // The texts never move (a deque keeps its strings in place), so views of them stay valid;
    // a text's id is its place in the deque, from 1.
    std::deque<std::string> texts;
    std::unordered_map<std::string_view, uint32_t> ids;
    uint64_t bytes = 0;
};

Pool& ThePool()
{
    // Never destroyed: names handed out stay valid for readers running at exit.
    static Pool* const pool = new Pool();
    return *pool;
}

// The id of the text in the pool, added when new; 0 when it is full.
uint32_t Intern(Pool& pool, const char* text)
{
    const std::string_view wanted(text);
    if (auto found = pool.ids.find(wanted); found != pool.ids.end())
        return found->second;
    // Hostile art may name values without end: past the cap its names are compared as texts.
    if (pool.bytes + wanted.size() + 1 > kMaxInternedBytes)
        return 0;
    pool.bytes += wanted.size() + 1;
    const std::string& kept = pool.texts.emplace_back(wanted);
    const auto id = static_cast<uint32_t>(pool.texts.size());
    pool.ids.emplace(std::string_view(kept), id);
    return id;
}
} // namespace

const char* InternName(const char* text)
{
    if (text == nullptr)
        return nullptr;
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> lock(pool.mutex);
    const uint32_t id = Intern(pool, text);
    return id != 0 ? pool.texts[id - 1].c_str() : nullptr;
}

uint32_t InternNameId(const char* text)
{
    if (text == nullptr)
        return 0;
    Pool& pool = ThePool();
    const std::lock_guard<std::mutex> lock(pool.mutex);
    return Intern(pool, text);
}
} // namespace AssetObjects
