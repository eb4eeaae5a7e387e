/*
 * Loads the route art and reports the outcome. Configure hands the set to the route art data, then
 * logs a summary line and up to kNamedReports faults: 25 faults give 20 lines and a note of 5
 * more. The material library has to be registered before that, as the pieces refer to its entries.
 */
#include "Graphics/WorldView/Routes/RouteArtConsumer.h"

#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Platform/Log.h"

#include <algorithm>

namespace WorldView
{
void RouteArtConsumer::RegisterMaterialLibrary()
{
    AssetLibraryRegistry::Get().RegisterLibrary(kDecalMaterialLibraryName, &m_Materials);
}

std::span<const char* const> RouteArtConsumer::RootCollections()
{
    // Static, because the returned span only points at the array and has to outlive the call.
    static constexpr const char* kRoots[] = {
        "RouteTypes",  "RoutePieces", "Route Descriptions", "Route Transition Doodads", "Route Internal Doodads",
        "RouteGlobals"};
    return kRoots;
}

void RouteArtConsumer::Configure(AssetObjects::ArtDefSet& set)
{
    m_Data.Load(set);
    // A default whose type was never registered has no name and is logged as "unnamed".
    const char* fallback =
        m_Data.Default() == &m_Data.BuiltIn() ? "built-in" : FindRouteName(m_Data.Default()->typeHash);
    Platform::LogLinePrintf(u"Renderer.log",
                            " Route art configured: %zu route descriptions, default description %s, %zu reports\r\n",
                            m_Data.Table().size(), fallback ? fallback : "unnamed", m_Data.Reports().size());
    // Each fault of the art named once where it stands; a flood of them is cut after a few.
    const size_t named = std::min(m_Data.Reports().size(), kNamedReports);
    for (size_t i = 0; i < named; ++i)
        Platform::LogPrintf(u"ArtDef.log", " Route art: %s at %s\r\n", m_Data.Reports()[i].summary.c_str(),
                            m_Data.Reports()[i].location.c_str());
    if (m_Data.Reports().size() > named)
        Platform::LogPrintf(u"ArtDef.log", " Route art: %zu more reports not named\r\n",
                            m_Data.Reports().size() - named);
}
} // namespace WorldView
