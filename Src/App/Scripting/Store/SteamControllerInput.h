#pragma once
// Lets a store controller drive the application's input actions. The store maps the
// controller's buttons to named digital actions of the action set "InGameControls"; every
// input action whose identifier names such a digital action gets one binding per controller,
// and each tick the digital actions are polled and presses are fed to the input bindings as if
// a key had been pressed. Without the store's controller interface everything does nothing.
// Main thread only.
#include "App/Input/InputGesture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace App
{
class InputBindings;

// One (controller, digital action) pair bound to an input action.
class SteamControllerBinding final : public InputGesture
{
public:
    static constexpr uint32_t kKind = 0x66F1A81C;

    SteamControllerBinding(int32_t sourceId, uint64_t controller, uint64_t action)
        : m_iSourceId(sourceId), m_uController(controller), m_uAction(action)
    {
    }
    uint32_t GetKind() const override { return kKind; }
    int32_t GetDeviceId() const override { return m_iSourceId; }
    // The names of the controller inputs mapped to the action, joined by "+"; built on the first
    // request that finds some, and kept.
    const char* GetDisplayString() override;
    // Same kind, same controller and digital action; false for null.
    bool Equals(const InputGesture* other) const override;

    uint64_t GetController() const { return m_uController; }
    uint64_t GetAction() const { return m_uAction; }

private:
    std::string m_Display;
    int32_t m_iSourceId;
    uint64_t m_uController;
    uint64_t m_uAction;
};

class SteamControllerInput
{
public:
    static constexpr const char* kActionSet = "InGameControls";

    // Activates the action set on every controller and binds the connected ones.
    explicit SteamControllerInput(InputBindings& bindings);
    virtual ~SteamControllerInput();
    SteamControllerInput(const SteamControllerInput&) = delete;
    SteamControllerInput& operator=(const SteamControllerInput&) = delete;

    // Binds controllers plugged in since, then dispatches new presses; true when an input
    // action handled one. Releases are only remembered.
    bool Update();
    // Forgets the poll list and binds every known controller again (bindings already on an
    // action stay; equal ones are not added twice).
    virtual void Refresh();
    void AddController(uint64_t controller);

    // The name of a controller input; "" for a value without one.
    static const char* GetOriginName(int32_t origin);

    size_t GetPollEntryCount() const { return m_Poll.size(); }

private:
    struct PollEntry
    {
        bool lastState = false;
        uint64_t action = 0;
        uint64_t controller = 0;
        int32_t sourceId = 0;
    };

    void AddNewControllers();

    InputBindings& m_Bindings;
    std::vector<uint64_t> m_Controllers;
    std::vector<PollEntry> m_Poll;
};
} // namespace App
