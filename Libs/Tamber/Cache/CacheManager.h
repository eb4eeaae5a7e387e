#pragma once
// Stand-in: the response cache's file names, set once before start-up. The cache itself
// comes with the full API.
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class CacheManager : public StaticSingleton<CacheManager> {
public:
    string precacheFileName;
    string cacheFileName;
};

} // namespace tamber
