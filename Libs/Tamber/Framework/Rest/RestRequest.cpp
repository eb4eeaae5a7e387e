#include "Tamber/Framework/Rest/RestRequest.h"

#include "Tamber/Rest/HttpTransport.h"

namespace tamber {

bool RestRequest::setNetworkEnabled(bool enabled)
{
    const bool wasSuspended = transportSuspended;
    transportSuspended = !enabled;
    if (!wasSuspended && !enabled)
        Rest::close(true);
    else if (wasSuspended && enabled)
        Rest::open();
    return true;
}

void RestRequest::setCooperativeRequestMode(bool on)
{
    Rest::setCooperativeRequestMode(on);
}

} // namespace tamber
