#pragma once
// The change listener of a game configuration: one "GameCoreAppConfig.log" line and one
// queued GameConfigurationParameterChanged event per changed or removed value, held back
// while a batch is open and dropped entirely while tracking is off. The root and every
// container map of the configuration hold it through one shared handle.
#include <cstdint>
#include <deque>

#include "DataVariant/Data_VariantContainer.h"

class ConfigurationChangeListener final : public Data::VariantListener
{
public:
    // Additions are announced again as changes; nothing to do here.
    void OnValuesAdded(uint32_t, const uint32_t*, const Data::TypedVariant*, Data::VariantContainer*) override {}
    // Logged and queued once per key.
    void OnValuesChanged(uint32_t keyCount, const uint32_t* keys, const Data::TypedVariant* value,
                         Data::VariantContainer* container) override;
    // The root's tracking switch: what is the new flag; returns the previous one.
    bool OnQuery(uint32_t what, const void* data) override;

    void BeginBatch() { ++m_iBatchDepth; }
    void EndBatch();
    // Returns the previous flag.
    bool SetEnabled(bool enabled);
    bool IsEnabled() const { return m_bEnabled; }
    int GetBatchDepth() const { return m_iBatchDepth; }

    // A line in "GameCoreAppConfig.log" (skipped when the file cannot be opened).
    static void WriteLogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

private:
    struct Change
    {
        uint32_t m_uKey;
        uint32_t m_uConfigurationType;
        int32_t m_iPlayer;
        bool m_bRemoved;
    };

    void Flush();

    bool m_bEnabled = false;
    int m_iBatchDepth = 0;
    std::deque<Change> m_Pending;
};

// A suspended listener and the flag to give it back.
struct ChangeTrackingSuspension
{
    ConfigurationChangeListener* m_pListener = nullptr;
    bool m_bPrevious = false;

    void Restore()
    {
        if (m_pListener)
            m_pListener->SetEnabled(m_bPrevious);
    }
};
