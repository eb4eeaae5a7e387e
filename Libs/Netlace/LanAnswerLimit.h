#pragma once
// Which LAN queriers get an answer: one a second per address, whatever port it asks from,
// and at most kSlots a second all together. It remembers the answers of the last second
// only, in a table of fixed size, so a flood of queriers neither grows it nor the answers.
#include <array>
#include <cstddef>
#include <cstdint>

class FLANAnswerLimit
{
public:
    static constexpr size_t kSlots = 32;
    static constexpr double kIntervalSeconds = 1.0;

    // True when the address may be answered at 'now' (seconds); the answer is then counted.
    bool Admit(uint32_t host, double now);
    // Answers remembered, at most kSlots.
    size_t GetRemembered() const;

private:
    struct Answered
    {
        uint32_t m_uiHost = 0;
        double m_fAt = 0.0;
        bool m_bUsed = false;
    };

    std::array<Answered, kSlots> m_answered{};
};
