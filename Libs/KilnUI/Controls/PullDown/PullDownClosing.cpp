#include "KilnUI/Controls/PullDown/PullDownClosing.h"

namespace KilnUI
{
namespace
{
enum PullDownInput : uint8_t
{
    kPullDownKeyUp = 1,
    kPullDownLButtonDown = 13,
    kPullDownLButtonUp = 14,
    kPullDownRButtonUp = 17,
    kPullDownMouseWheel = 22,
    kPullDownPointerDown = 29,
};
constexpr uint32_t kPullDownEscape = 103;
} // namespace

PullDownInputOutcome DecidePullDownClosing(uint8_t messageType, uint32_t key, bool overPullDown)
{
    // Escape closes on its release only, so the press cannot reach whatever is under the popup.
    if ((messageType == kPullDownKeyUp && key == kPullDownEscape) || messageType == kPullDownRButtonUp)
        return PullDownInputOutcome::Close;
    switch (messageType)
    {
    case kPullDownPointerDown:
        return overPullDown ? PullDownInputOutcome::Pass : PullDownInputOutcome::Close;
    case kPullDownLButtonDown:
        // The press outside is swallowed; its release closes.
        return overPullDown ? PullDownInputOutcome::Pass : PullDownInputOutcome::Consume;
    case kPullDownLButtonUp:
        return overPullDown ? PullDownInputOutcome::Pass : PullDownInputOutcome::CloseAndContinue;
    case kPullDownMouseWheel:
        // A wheel the list did not use closes, over the pull-down or not.
        return PullDownInputOutcome::Close;
    default:
        return PullDownInputOutcome::Pass;
    }
}
} // namespace KilnUI
