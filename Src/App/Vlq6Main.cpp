// Program entry of the client.
#include "App/UserFolders.h"
#include "App/Version.h"
#include "Platform/TempHeap.h"

#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    // Scratch memory for the start-up and every frame; released again at the very end.
    constexpr uint64_t kTempHeapSize = 16u << 20;
    Platform::GetTempHeap().Init(kTempHeapSize, nullptr);
    std::printf("%s %d.%d.%d (%s, headless)\n", App::kProductName, App::kVersionMajor, App::kVersionMinor,
                App::kVersionPatch, App::kExecutableName);
    const std::string product = App::GetProductFolder();
    std::printf("Product folder: %s\n", product.c_str());
    std::printf("Logs folder:    %s/Logs\n", product.c_str());
    std::printf("Dumps folder:   %s/Dumps\n", product.c_str());
    Platform::GetTempHeap().Shutdown();
    return 0;
}
