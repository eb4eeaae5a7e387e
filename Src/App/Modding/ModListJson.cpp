#include "App/Modding/ModListJson.h"

#include "Platform/Log.h"

namespace ModListJson
{
void Write(std::string& out, const Data::TypedVariantMap&, const Data::TypedVariant&)
{
    out.clear();
    Platform::LogLinePrintf(u"Modding.log", "Status: the mod list JSON is not available\r\n");
}
} // namespace ModListJson
