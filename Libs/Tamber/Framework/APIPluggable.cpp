/*
 * Keeps m_restUrl in step with service discovery through one process-wide lookup function, held in
 * an atomic.
 */
#include "Tamber/Framework/APIPluggable.h"

#include <atomic>

namespace tamber {

namespace {

constinit std::atomic<APIPluggable::EndpointLookup> g_endpointLookup{nullptr};

} // namespace

bool ShouldRegisterApi(TAMBER_API apiId)
{
    // The enum leaves out 10 and 13, so those, negative ids and TAMBER_API_COUNT give false.
    return (apiId >= TAMBER_API_COMMON && apiId <= TAMBER_API_Application) || apiId == TAMBER_API_Player ||
           apiId == TAMBER_API_StorageAPI || (apiId >= TAMBER_API_Telemetry && apiId <= TAMBER_API_News);
}

void APIPluggable::setEndpointLookup(EndpointLookup lookup)
{
    g_endpointLookup.store(lookup);
}

void APIPluggable::onServiceDefsRetrieved(bool isConfigOnly)
{
    // Loaded once, so the null test and the call see the same pointer.
    const EndpointLookup lookup = g_endpointLookup.load();
    if (isConfigOnly || lookup == nullptr)
        m_restUrl.clear();
    else
        m_restUrl = lookup(getServiceName());
}

} // namespace tamber
