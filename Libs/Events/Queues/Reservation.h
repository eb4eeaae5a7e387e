#pragma once
// A queued payload being written. It is move-only and completes the record when it goes out
// of scope (or at Commit): a lock-free record counts its poster out of its half, a buffered
// record releases the system's publish lock word. An empty reservation means the event was
// dropped; nothing may be written then.
#include <cstdint>
#include <type_traits>

namespace Events
{

template <typename Data> class Reservation
{
public:
    using CommitFunction = void (*)(uint32_t* word);

    Reservation() = default;
    Reservation(Data* payload, uint32_t* word, CommitFunction commit)
        : m_pPayload(payload), m_pWord(word), m_pfnCommit(commit)
    {
    }
    Reservation(Reservation&& other) noexcept
        : m_pPayload(other.m_pPayload), m_pWord(other.m_pWord), m_pfnCommit(other.m_pfnCommit)
    {
        other.m_pPayload = nullptr;
        other.m_pfnCommit = nullptr;
    }
    Reservation& operator=(Reservation&& other) noexcept
    {
        if (this != &other)
        {
            Commit();
            m_pPayload = other.m_pPayload;
            m_pWord = other.m_pWord;
            m_pfnCommit = other.m_pfnCommit;
            other.m_pPayload = nullptr;
            other.m_pfnCommit = nullptr;
        }
        return *this;
    }
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    ~Reservation() { Commit(); }

    void Commit()
    {
        if (m_pfnCommit)
            m_pfnCommit(m_pWord);
        m_pfnCommit = nullptr;
        m_pPayload = nullptr;
    }

    explicit operator bool() const { return m_pPayload != nullptr; }
    Data* operator->() const { return m_pPayload; }
    std::add_lvalue_reference_t<Data> operator*() const { return *m_pPayload; }
    Data* Get() const { return m_pPayload; }

    // Re-types an untyped reservation; the commit moves along.
    template <typename Other> Reservation<Other> Cast() &&
    {
        Reservation<Other> typed(reinterpret_cast<Other*>(m_pPayload), m_pWord, m_pfnCommit);
        m_pPayload = nullptr;
        m_pfnCommit = nullptr;
        return typed;
    }

private:
    Data* m_pPayload = nullptr;
    uint32_t* m_pWord = nullptr;
    CommitFunction m_pfnCommit = nullptr;
};

} // namespace Events
