#pragma once
// The view's constants for the model draws. The software device's model path reads the view
// block from a draw's package instance (its second constant set), and a compiled model's instance
// holds only its material's sets. Given the view's set, each draw names an instance of the same
// package with the material's first set (or the view's) and the view's; an instance of two or
// more sets keeps its own, so nothing of a material is dropped. Lookups from any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Graphics
{
class ModelVisViewSets
{
public:
    ModelVisViewSets() = default;
    ~ModelVisViewSets();
    ModelVisViewSets(const ModelVisViewSets&) = delete;
    ModelVisViewSets& operator=(const ModelVisViewSets&) = delete;

    // 0: every draw keeps its own instance. A change releases the instances made so far.
    void SetViewConstants(uint16_t viewConstants);
    uint16_t GetViewConstants() const { return m_uView.load(std::memory_order_acquire); }
    // The instance a draw of the model's instance names.
    uint16_t InstanceFor(uint16_t instance);
    // Releases the instances made (their references of the sets go with them).
    void Release();
    uint32_t GetMadeCount() const { return m_uMade.load(std::memory_order_relaxed); }

private:
    uint16_t Make(uint16_t instance, uint32_t package, const uint16_t* sets, uint32_t count);

    std::mutex m_Lock;
    std::atomic<uint16_t> m_uView{0};
    std::atomic<uint32_t> m_uMade{0};
    // By the model's instance: (package + 1) << 16 | the instance made; 0 none yet.
    std::unique_ptr<std::atomic<uint32_t>[]> m_pMade;
};
} // namespace Graphics
