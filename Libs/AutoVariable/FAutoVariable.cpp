/*
 * Holds the part common to all auto-variables, which is the link to the archive and the change
 * delegate, and the 32-bit integer kind. Set stores a value and marks it in the archive; ReadValue
 * only stores, and the archive refreshes its cached hash afterwards. The delegate is separate from
 * this path: it runs when NotifyChanged is called, not from Set.
 */
#include "AutoVariable/FAutoVariable.h"

#include "AutoVariable/AutoVariableWire.h"
#include "AutoVariable/FAutoArchive.h"

#include <cstdio>

FAutoVariable::FAutoVariable(const char* name) : m_name(name ? name : "")
{
}

FAutoVariable::~FAutoVariable() = default;

void FAutoVariable::SetChangeDelegate(ChangeDelegate delegate, void* user)
{
    m_pfnChanged = delegate;
    m_pChangedUser = user;
}

void FAutoVariable::NotifyChanged()
{
    if (m_pfnChanged)
        m_pfnChanged(m_pChangedUser, *this);
}

void FAutoVariable::MarkChanged()
{
    // A variable that has not been added to an archive simply has nothing to mark.
    if (m_pArchive)
        m_pArchive->MarkChanged(m_uiIndex);
}

std::string FAutoVariable::AppendCallStacks(std::string text, const FAutoCallStackList& callStacks)
{
    for (const FAutoCallStack& stack : callStacks)
        text += " [" + stack.m_first + " | " + stack.m_second + "]";
    return text;
}

FAutoVariableInt32::FAutoVariableInt32(const char* name, int32_t value)
    : FAutoVariable(name), m_iValue(value), m_iCommitted(value)
{
}

void FAutoVariableInt32::Set(int32_t value)
{
    // Compares with the current value, not the committed one: going from 10 to 11 and back to 10
    // leaves the variable marked.
    if (value == m_iValue)
        return;
    m_iValue = value;
    MarkChanged();
}

bool FAutoVariableInt32::WriteValue(Serialization::OutputStream& stream) const
{
    return stream.WriteU32(static_cast<uint32_t>(m_iValue));
}

bool FAutoVariableInt32::ReadValue(Serialization::InputStream& stream)
{
    return AutoVariableWire::Read(stream, m_iValue);
}

bool FAutoVariableInt32::SkipValue(Serialization::InputStream& stream) const
{
    int32_t ignored = 0;
    return AutoVariableWire::Read(stream, ignored);
}

bool FAutoVariableInt32::ReadRemote(Serialization::InputStream& stream, bool& differs)
{
    // The remote value is kept apart from the variable's own, which stays as it is until
    // ReadValue. DescribeDifference prints what was stored here last, so it belongs after this
    // call.
    if (!AutoVariableWire::Read(stream, m_iRemote))
        return false;
    differs = m_iRemote != m_iValue;
    return true;
}

std::string FAutoVariableInt32::DescribeDifference(const FAutoCallStackList& callStacks) const
{
    char text[320];
    // snprintf cuts the line at 319 characters if the name is very long; the call stacks are added
    // outside that limit.
    std::snprintf(text, sizeof text, "AutoVariable %s differs: local=%d host=%d", GetName().c_str(), m_iValue,
                  m_iRemote);
    return AppendCallStacks(text, callStacks);
}
