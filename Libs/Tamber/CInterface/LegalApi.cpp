// The legal family of the C interface: manifest and text requests handed to the legal API,
// and legal results read from dispatch values.
#include "Tamber/API/Legal/Legal.h"
#include "Tamber/CInterface/Converters.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/Singleton.h"

using tamber::Container;
using tamber::HeapSingleton;
using tamber::Legal;

namespace {

constexpr int32_t kLegalApiType = 9;
constexpr int32_t kSdkOutOfMemory = -109;

int32_t TakeRequestId(int32_t* out)
{
    const int32_t id = tamber::Context::GetInstance().nextRequestId();
    if (out != nullptr)
        *out = id;
    return id;
}

} // namespace

extern "C" {

int32_t Legal_RequestText(uint32_t flags, const char* locale, const char* region, int32_t type, int32_t startIndex,
                          int32_t count, void* result, int32_t* requestId, TamberRequestCallback callback)
{
    if (result == nullptr)
        return -1;
    const int32_t id = TakeRequestId(requestId);
    Legal* legal = HeapSingleton<Legal>::getInstance();
    if (legal == nullptr)
        return tamber::ConvertCPPLegalResultToCAPI(kSdkOutOfMemory);
    return tamber::ConvertCPPLegalResultToCAPI(
        legal->GetText(id, tamber::ConvertCAPICommonFlagsToCPP(flags), locale != nullptr ? locale : "",
                       region != nullptr ? region : "", tamber::ConvertCAPILegalTypeToCPP(type), startIndex, count,
                       static_cast<Container*>(result), callback));
}

int32_t Legal_RequestManifest(uint32_t flags, const char* locale, const char* region, void* result, int32_t* requestId,
                              TamberRequestCallback callback)
{
    if (result == nullptr)
        return -1;
    const int32_t id = TakeRequestId(requestId);
    Legal* legal = HeapSingleton<Legal>::getInstance();
    if (legal == nullptr)
        return tamber::ConvertCPPLegalResultToCAPI(kSdkOutOfMemory);
    return tamber::ConvertCPPLegalResultToCAPI(
        legal->GetManifest(id, tamber::ConvertCAPICommonFlagsToCPP(flags), locale != nullptr ? locale : "en-US",
                           region != nullptr ? region : "", static_cast<Container*>(result), callback));
}

int32_t Legal_GetLegalResult(int32_t dispatchValue)
{
    const int32_t slot = static_cast<uint32_t>(dispatchValue) > 0x10FFFFFFu ? 0 : dispatchValue >> 24;
    tamber::DispatchCommand& dispatcher = tamber::DispatchCommand::GetInstance();
    if (slot == 0 || dispatchValue < 0 || !dispatcher.hasHandler(slot) || dispatcher.getApiType(slot) != kLegalApiType)
        return -1;
    const int32_t low = dispatchValue & 0xFFFFFF;
    const int32_t code = (low & 0x800000) != 0 ? static_cast<int32_t>(static_cast<uint32_t>(low) | 0xFF000000u) : low;
    return tamber::ConvertCPPLegalResultToCAPI(code);
}

int32_t Legal_CountDocuments(void* documents)
{
    return documents != nullptr ? Legal::countValidDocuments(*static_cast<Container*>(documents)) : -1;
}

void Legal_GetDocumentInfo(int32_t index, void* documents, void* out)
{
    if (documents == nullptr || out == nullptr)
        return;
    tamber::LegalAcceptance::DocumentSummary summary;
    Legal::getDocumentSummary(index, *static_cast<Container*>(documents), summary);
    Container& record = *static_cast<Container*>(out);
    record.insertString(tamber::staticstring::literal("context"),
                        summary.context != nullptr ? summary.context->c_str() : "");
    record.insertString(tamber::staticstring::literal("title"), summary.title != nullptr ? summary.title->c_str() : "");
    record.insertI64(tamber::staticstring::literal("totalSize"), summary.totalSize);
    record.insertI64(tamber::staticstring::literal("type"), summary.type);
    record.insertBool(tamber::staticstring::literal("mustRead"), summary.mustRead);
}

} // extern "C"
