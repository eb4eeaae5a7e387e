#pragma once
// Base of every variant container: its manager, an optional listener and an optional
// parent. Changed entries are reported to the listener, or else to the parent.
#include <cstdint>
#include <memory>

#include "DataVariant/Data_TypedVariant.h"

namespace Data
{
class VariantContainer;

class VariantListener
{
public:
    virtual ~VariantListener();
    virtual void OnValuesAdded(uint32_t keyCount, const uint32_t* keys, const TypedVariant* value,
                               VariantContainer* container);
    // value is null when the key was removed.
    virtual void OnValuesChanged(uint32_t keyCount, const uint32_t* keys, const TypedVariant* value,
                                 VariantContainer* container);
    // Pass-through hooks that containers only forward.
    virtual void OnForwarded(uint32_t what, const void* data, uint64_t value);
    virtual void OnReserved();
    virtual bool OnQuery(uint32_t what, const void* data);
};

// A list of keys that limits a copy, merge or clear; a null list means every key.
struct KeyList
{
    const uint32_t* m_pKeys = nullptr;
    uint32_t m_uiCount = 0;

    bool Contains(uint32_t key) const;
    static bool Includes(const KeyList* list, uint32_t key) { return !list || list->Contains(key); }
};

enum VariantContainerKind : uint32_t
{
    vck_VariantMap = 0,
    vck_VariantVector = 1,
    vck_TypedVariantMap = 2,
    vck_TypedVariantVectorMap = 3,
    vck_TypedVariantVector = 4,
};

// Containers nested deeper than this are refused by the binary and JSON readers.
inline constexpr uint32_t kMaxVariantNesting = 64;

class VariantContainer
{
public:
    explicit VariantContainer(TypedVariantManager* manager);
    VariantContainer(const VariantContainer&) = delete;
    VariantContainer& operator=(const VariantContainer&) = delete;
    virtual ~VariantContainer();

    virtual VariantContainerKind GetKind() const = 0;
    // Null selects the fallback manager.
    virtual void SetManager(TypedVariantManager* manager);
    virtual TypedVariantManager* GetManager();
    virtual const TypedVariantManager* GetManager() const;
    virtual void OnValueAdded(uint32_t key, const TypedVariant* value);
    virtual void OnValueChanged(uint32_t key, const TypedVariant* value);
    virtual void ForwardToListener(uint32_t what, const void* data);
    virtual void ForwardToListener(uint32_t what, uint64_t value);
    virtual bool AskListener(uint32_t what, const void* data);

    void SetListener(const std::shared_ptr<VariantListener>& listener);
    const std::shared_ptr<VariantListener>& GetListener() const { return m_pListener; }
    void SetParent(VariantContainer* parent) { m_pParent = parent; }
    VariantContainer* GetParent() const { return m_pParent; }

protected:
    VariantContainer* m_pParent = nullptr;
    std::shared_ptr<VariantListener> m_pListener;
    TypedVariantManager* m_pManager;
};
} // namespace Data
