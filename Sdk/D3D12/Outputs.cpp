// Outputs of the software device: the display list D3D12Test sets, listed and matched as
// DXGI does. There is no display server, so the list is the whole truth about the displays.
#include "Internal.h"

#include "Window/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

namespace D3D12Internal
{
namespace
{
// State shared by the whole process; hold the lock while touching the other two fields.
struct OutputList
{
    std::mutex lock;
    // Tells a list set to be empty, which means no outputs at all, from no list set, which means
    // the default output.
    bool custom = false;
    std::vector<D3D12Test::OutputSetup> outputs;
};

// Built on first use, so it works even when called during static initialisation. It takes no lock
// itself; callers do.
OutputList& Outputs()
{
    static OutputList list;
    return list;
}

// 1280x720 and 1920x1080, and the window layer's primary monitor (the headless display's size)
// when it is neither: full screen on that monitor then takes the monitor's size, as frames on a
// real display would.
D3D12Test::OutputSetup DefaultOutput()
{
    D3D12Test::OutputSetup output{};
    const char16_t name[] = u"SoftwareOutput0";
    // The size includes the terminating zero, so the copied name ends properly.
    std::memcpy(output.name, name, sizeof(name));
    // Clamped before the cast, since a negative size would turn into a huge unsigned one. Zero
    // means no monitor size to add.
    const UINT monitorWidth = static_cast<UINT>(std::max(0, Window::GetScreenWidth()));
    const UINT monitorHeight = static_cast<UINT>(std::max(0, Window::GetScreenHeight()));
    std::vector<std::pair<UINT, UINT>> sizes = {{1280, 720}, {1920, 1080}};
    if (monitorWidth > 0 && monitorHeight > 0 &&
        std::find(sizes.begin(), sizes.end(), std::make_pair(monitorWidth, monitorHeight)) == sizes.end())
        sizes.insert(uint64_t(monitorWidth) * monitorHeight < 1280u * 720u    ? sizes.begin()
                     : uint64_t(monitorWidth) * monitorHeight < 1920u * 1080u ? sizes.begin() + 1
                                                                              : sizes.end(),
                     {monitorWidth, monitorHeight});
    // Modes are grouped by format, with sizes ascending inside each group. FindClosestMatchingMode
    // settles ties by this order.
    for (DXGI_FORMAT format : {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_R10G10B10A2_UNORM})
        for (const auto& [width, height] : sizes)
            output.modes.push_back(
                {width, height, {60, 1}, format, DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE, DXGI_MODE_SCALING_UNSPECIFIED});
    return output;
}

// Hands out a copy made under the lock, so the caller can use it after the list changes. The
// default is rebuilt on each call and so follows the current monitor size.
bool GetOutputSetup(UINT index, D3D12Test::OutputSetup& out)
{
    OutputList& list = Outputs();
    std::lock_guard<std::mutex> guard(list.lock);
    if (!list.custom)
    {
        if (index != 0)
            return false;
        out = DefaultOutput();
        return true;
    }
    if (index >= list.outputs.size())
        return false;
    out = list.outputs[index];
    return true;
}

// Hertz of a rate; a zero denominator reads as 0 Hz.
double Hertz(const DXGI_RATIONAL& rate)
{
    return rate.Denominator == 0 ? 0.0 : double(rate.Numerator) / double(rate.Denominator);
}

// Works on its own copy of the setup, taken when it was made: later SetOutputs or ResetOutputs
// calls don't affect it, and its methods need no lock.
class Output final : public IDXGIOutput
{
public:
    explicit Output(D3D12Test::OutputSetup setup) : m_setup(std::move(setup)) {}

    HRESULT GetDesc(DXGI_OUTPUT_DESC* desc) override
    {
        if (!desc)
            return E_INVALIDARG;
        *desc = DXGI_OUTPUT_DESC{};
        std::memcpy(desc->DeviceName, m_setup.name, sizeof(desc->DeviceName));
        // Ends the name even when the setup fills the whole array.
        desc->DeviceName[31] = 0;
        // The desktop is the largest mode listed.
        for (const DXGI_MODE_DESC& mode : m_setup.modes)
        {
            // Compares areas, starting from an empty rectangle at 0,0. Of two modes with equal
            // area the first stays, and with no modes the rectangle stays empty.
            if (uint64_t(mode.Width) * mode.Height >
                uint64_t(desc->DesktopCoordinates.right) * uint64_t(desc->DesktopCoordinates.bottom))
            {
                desc->DesktopCoordinates.right = int32_t(mode.Width);
                desc->DesktopCoordinates.bottom = int32_t(mode.Height);
            }
        }
        desc->AttachedToDesktop = 1;
        desc->Rotation = 1;
        // The object's address serves as the handle, so two live Outputs made for the same index
        // report different monitors.
        desc->Monitor = reinterpret_cast<uint64_t>(this);
        return S_OK;
    }

    // Meant to be called twice: with null modes it only counts, then with an array it fills it. On
    // entry count holds the array's room, on return the number of modes found or written.
    HRESULT GetDisplayModeList(DXGI_FORMAT format, UINT, UINT* count, DXGI_MODE_DESC* modes) override
    {
        if (!count)
            return DXGI_ERROR_INVALID_CALL;
        UINT found = 0;
        const UINT room = *count;
        for (const DXGI_MODE_DESC& mode : m_setup.modes)
        {
            if (mode.Format != format)
                continue;
            if (modes)
            {
                // Reached only when one more mode matches than fits. With room for 2 of 3 modes, 2
                // are written, count says 2 and the result is DXGI_ERROR_MORE_DATA.
                if (found == room)
                {
                    *count = found;
                    return DXGI_ERROR_MORE_DATA;
                }
                modes[found] = mode;
            }
            ++found;
        }
        *count = found;
        return S_OK;
    }

    // Scores each mode and keeps the lowest. Format is a filter rather than a score, so no mode of
    // another format is returned when one is asked for. The device is only tested for null.
    HRESULT FindClosestMatchingMode(const DXGI_MODE_DESC* wanted, DXGI_MODE_DESC* closest,
                                    IUnknown* concernedDevice) override
    {
        if (!wanted || !closest)
            return DXGI_ERROR_INVALID_CALL;
        if (wanted->Format == DXGI_FORMAT_UNKNOWN && !concernedDevice)
            return DXGI_ERROR_INVALID_CALL;
        const DXGI_MODE_DESC* best = nullptr;
        // Ordered by weight: size, refresh rate, scanline order, scaling. A later entry counts
        // only when all earlier ones are equal.
        double bestScore[4] = {};
        for (const DXGI_MODE_DESC& mode : m_setup.modes)
        {
            if (wanted->Format != DXGI_FORMAT_UNKNOWN && mode.Format != wanted->Format)
                continue;
            double score[4] = {};
            // A zero width or height means no preference and adds nothing. Asking for 1600x900
            // scores 320 + 180 = 500 against both 1280x720 and 1920x1080, so the later entries or
            // the list order decide.
            if (wanted->Width)
                score[0] += std::fabs(double(mode.Width) - double(wanted->Width));
            if (wanted->Height)
                score[0] += std::fabs(double(mode.Height) - double(wanted->Height));
            if (wanted->RefreshRate.Denominator && wanted->RefreshRate.Numerator)
                score[1] = std::fabs(Hertz(mode.RefreshRate) - Hertz(wanted->RefreshRate));
            if (wanted->ScanlineOrdering != DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED)
                score[2] = mode.ScanlineOrdering == wanted->ScanlineOrdering ? 0.0 : 1.0;
            if (wanted->Scaling != DXGI_MODE_SCALING_UNSPECIFIED)
                score[3] = mode.Scaling == wanted->Scaling ? 0.0 : 1.0;
            // The first candidate is always taken. After that a full tie leaves better false, so
            // the earlier mode in the list wins.
            bool better = !best;
            for (int i = 0; !better && i < 4; ++i)
            {
                if (score[i] != bestScore[i])
                {
                    better = score[i] < bestScore[i];
                    break;
                }
            }
            if (better)
            {
                // Points into m_setup.modes, which must not change before the copy into closest.
                best = &mode;
                std::memcpy(bestScore, score, sizeof(score));
            }
        }
        if (!best)
            return DXGI_ERROR_NOT_FOUND;
        *closest = *best;
        return S_OK;
    }

private:
    D3D12Test::OutputSetup m_setup;
};
} // namespace

// The output pointer is cleared before the lookup, so it is null when the index is past the end.
// That DXGI_ERROR_NOT_FOUND is what ends a caller's enumeration loop.
HRESULT MakeOutput(UINT index, IDXGIOutput** output)
{
    if (!output)
        return DXGI_ERROR_INVALID_CALL;
    *output = nullptr;
    D3D12Test::OutputSetup setup;
    if (!GetOutputSetup(index, setup))
        return DXGI_ERROR_NOT_FOUND;
    *output = new Output(std::move(setup));
    return S_OK;
}
} // namespace D3D12Internal

// Replaces the whole list with a copy of the array. A null pointer or a zero count sets an empty
// list, which leaves the device with no outputs rather than the default one.
void D3D12Test::SetOutputs(const OutputSetup* outputs, UINT count)
{
    D3D12Internal::OutputList& list = D3D12Internal::Outputs();
    std::lock_guard<std::mutex> guard(list.lock);
    list.custom = true;
    list.outputs.assign(outputs, outputs + (outputs ? count : 0));
}

// Clearing the flag is what brings the default output back; emptying the list alone would mean no
// displays.
void D3D12Test::ResetOutputs()
{
    D3D12Internal::OutputList& list = D3D12Internal::Outputs();
    std::lock_guard<std::mutex> guard(list.lock);
    list.custom = false;
    list.outputs.clear();
}
