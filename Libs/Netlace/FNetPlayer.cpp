/*
 * Keeps a private copy of a player's identity, allocated when first set, and records snapshot
 * progress.
 */
#include "Netlace/FNetPlayer.h"

#include <cstring>

void FNetPlayer::SetIdentity(const FNetIdentity& identity)
{
    if (!m_pIdentity)
        m_pIdentity = std::make_unique<FNetIdentity>();
    *m_pIdentity = identity;
}

std::string FNetPlayer::GetName() const
{
    if (!m_pIdentity)
        return {};
    // A peer's name need not be terminated.
    return std::string(m_pIdentity->m_szName, strnlen(m_pIdentity->m_szName, sizeof m_pIdentity->m_szName));
}

// Clearing the flag also marks the snapshot done; setting it again does not undo that.
void FNetPlayer::SetSnapshotPending(bool pending)
{
    m_bSnapshotPending = pending;
    if (!pending)
        m_bSnapshotDone = true;
}
