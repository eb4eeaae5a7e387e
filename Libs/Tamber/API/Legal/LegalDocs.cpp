/*
 * Works out from an answer container what the player still has to accept. Missing or malformed
 * data counts as nothing to accept and is not reported as an error.
 */
#include "Tamber/API/Legal/LegalDocs.h"

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/TextTests.h"

namespace tamber::Legal {

int32_t countLegalDocsToAccept(Container& result)
{
    Container* docs = nullptr;
    if (result.findContainer(staticstring("legalDocs"), docs) == Container::end() || docs == nullptr ||
        !docs->isArray())
        return 0;
    int32_t count = 0;
    for (Container::iterator it = docs->begin(); it != Container::end(); ++it) {
        Container* doc = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        if (doc == nullptr)
            continue;
        int64_t type = 0;
        int64_t totalSize = 0;
        string title;
        // A document has to pass all four tests. With type 3, a title, a valid context and
        // totalSize 2048 it adds one; with totalSize 0 or type 7 it adds nothing.
        const bool typed = doc->findI64(staticstring("type"), type) != Container::end() && type >= 1 && type <= 6;
        const bool titled = doc->findString(staticstring("title"), title) != Container::end() && !title.empty();
        const bool sized = doc->findI64(staticstring("totalSize"), totalSize) != Container::end() && totalSize != 0;
        if (typed && titled && sized && Utility::hasHexString(*doc, "context"))
            ++count;
    }
    return count;
}

bool hasPendingTos(Container& result)
{
    string text;
    // Both parts are required, so a text without a valid context is not pending.
    return Utility::hasHexString(result, "tosContext") &&
           result.findString(staticstring("tosText"), text) != Container::end() && !text.empty();
}

} // namespace tamber::Legal
