#include "OmbrelLive/Client/IOmbrelLive.h"

#include "OmbrelLive/Client/Bridged/BridgedClient.h"
#include "OmbrelLive/Client/NullClient/NullClient.h"
#include "OmbrelLive/Core/UniqueId.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace OmbrelLive
{
namespace
{
std::mutex g_factoryLock;

// Set by tests only; function-local so nothing is built before main.
ClientFactory& Factory()
{
    static ClientFactory factory;
    return factory;
}

void WriteHexWords(char* out, const uint64_t* words, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        std::snprintf(out + i * 16, 17, "%016llx", static_cast<unsigned long long>(words[i]));
}
} // namespace

std::shared_ptr<IOmbrelLive> IOmbrelLive::Create(const InternalAttrib& attributes)
{
    ClientFactory factory;
    {
        std::lock_guard<std::mutex> guard(g_factoryLock);
        factory = Factory();
    }
    if (factory)
        return factory(attributes);
    if (std::shared_ptr<IOmbrelLive> bridged = BridgedClient::CreateConfigured(attributes))
        return bridged;
    return std::make_shared<NullClient>(attributes);
}

void SetClientFactoryForTests(ClientFactory factory)
{
    std::lock_guard<std::mutex> guard(g_factoryLock);
    Factory() = std::move(factory);
}

size_t IOmbrelLive::GetUniqueID(void* buffer, size_t size, int32_t format)
{
    return FormatUniqueID(buffer, size, format);
}

size_t FormatUniqueID(void* buffer, size_t size, int32_t format)
{
    // Bytes needed: the binary value, or the hexadecimal text and its NUL.
    static constexpr size_t kNeeded[6] = {8, 17, 16, 33, 32, 65};
    if (format < 0 || format > 5)
        return 0;
    const size_t needed = kNeeded[format];
    if (!buffer || size < needed)
        return needed;
    uint64_t words[4] = {};
    size_t count = 1;
    if (format <= 1)
        words[0] = NewID64();
    else if (format <= 3)
    {
        const UniqueId128 id = NewID128();
        std::memcpy(words, id.words, sizeof id.words);
        count = 2;
    }
    else
    {
        const UniqueId256 id = NewID256();
        std::memcpy(words, id.words, sizeof id.words);
        count = 4;
    }
    if (format % 2 == 0)
    {
        std::memcpy(buffer, words, count * 8);
        return count * 8;
    }
    WriteHexWords(static_cast<char*>(buffer), words, count);
    return count * 16;
}
} // namespace OmbrelLive
