#pragma once
// When an open pull-down closes: the rules over one input record that neither its button nor its
// popup frame took.
#include <cstdint>

namespace KilnUI
{
enum class PullDownInputOutcome : uint8_t
{
    Pass,             // not the pull-down's business: ordinary routing goes on
    Consume,          // taken, the popup stays open
    Close,            // close and take the input
    CloseAndContinue, // close, then route the input on as usual
};

// `messageType` and `key` are the record's; `overPullDown` is whether the pointer is over the
// popup frame or the button.
PullDownInputOutcome DecidePullDownClosing(uint8_t messageType, uint32_t key, bool overPullDown);
} // namespace KilnUI
