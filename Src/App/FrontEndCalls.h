#pragma once
// What the front-end view states (init screen, start-up, main menu) ask of the application;
// tests hand the states their own calls.
#include <cstdint>
#include <functional>

namespace App
{
class Vlq6App;

struct FrontEndCalls
{
    std::function<void()> goToMainMenu;
    std::function<bool()> saveAppOptions;
    std::function<void()> requestQuit;
    std::function<void()> applyUserOptions;
    // An integer entry of "AppOptions.txt" by section and key.
    std::function<int32_t(const char* section, const char* key)> appOption;
};

FrontEndCalls FrontEndCallsOf(Vlq6App& app);
} // namespace App
