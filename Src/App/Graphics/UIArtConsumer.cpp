/*
 * Counts Configure passes in one shared consumer, leaving the art set unread.
 */
#include "App/Graphics/UIArtConsumer.h"

namespace App
{
void UIArtConsumer::Configure(AssetObjects::ArtDefSet&)
{
    ++m_nConfigured;
}

UIArtConsumer& GetUIArtConsumer()
{
    static UIArtConsumer consumer;
    return consumer;
}
} // namespace App
