/*
 * Admits a peer by decoding its 64-bit store id: the account number must be nonzero and the
 * account type one of three.
 */
#include "Netlace/Steam/FNetLobbySteamBase.h"

#include "Store/Steam.h"

bool FNetLobbySteamBase::ConnectionAttempt(uint64_t steamID) const
{
    const EAccountType type = CSteamID(steamID).GetEAccountType();
    return CSteamID(steamID).GetAccountID() != 0 &&
           (type == k_EAccountTypeIndividual || type == k_EAccountTypeGameServer ||
            type == k_EAccountTypeAnonGameServer);
}
