#include "Tamber/Auth/LegalAcceptance.h"

#include <cstring>
#include <vector>

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/TextTests.h"

namespace tamber {

namespace {

using keys::k_accepted;
using keys::k_context;
using keys::k_legalDocs;

struct Document {
    Container* node = nullptr;
    string context;
    string title;
    int64_t type = 0;
    int64_t totalSize = 0;
    bool mustRead = false;
};

int32_t toInt32(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

Document read(Container* node)
{
    Document doc;
    doc.node = node;
    if (node == nullptr)
        return doc;
    node->findString(k_context, doc.context);
    node->findString(staticstring::literal("title"), doc.title);
    node->findI64(staticstring::literal("type"), doc.type);
    node->findI64(staticstring::literal("totalSize"), doc.totalSize);
    node->findBool(staticstring::literal("mustRead"), doc.mustRead);
    return doc;
}

// The documents of a list, in order; nothing for a list that is not an array.
std::vector<Document> documentsOf(Container& list)
{
    std::vector<Document> docs;
    if (!list.isArray())
        return docs;
    for (Container::iterator it = list.begin(); it != Container::end(); ++it)
        docs.push_back(read(it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr));
    return docs;
}

bool isCounted(const Document& doc)
{
    return Utility::isValidID(doc.context) && LegalAcceptance::isValidType(doc.type);
}

// The settings' record array, made when asked and missing.
Container* recordsOf(Container& settings, bool create)
{
    Container* records = nullptr;
    if (settings.findContainer(k_legalDocs, records) != Container::end() && records != nullptr)
        return records;
    if (!create)
        return nullptr;
    Container* made = Container::create();
    if (made == nullptr)
        return nullptr;
    made->m_isArray = 1;
    if (settings.insert(k_legalDocs, made) == Container::end()) {
        Container::destroy(made);
        return nullptr;
    }
    return made;
}

Container* findRecord(Container& records, const string& context)
{
    for (Container::iterator it = records.begin(); it != Container::end(); ++it) {
        Container* record = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        string held;
        if (record != nullptr && record->findString(k_context, held) != Container::end() && held == context)
            return record;
    }
    return nullptr;
}

// One record per context: an existing one is changed, else one is appended.
bool recordAnswer(Container& records, const string& context, bool accepted)
{
    Container* record = findRecord(records, context);
    const bool fresh = record == nullptr;
    if (fresh && (record = Container::create()) == nullptr)
        return false;
    record->insertString(k_context, context.c_str());
    record->insertBool(k_accepted, accepted);
    if (fresh && records.pushBackContainer(record) == Container::end()) {
        Container::destroy(record);
        return false;
    }
    return true;
}

// A plain decimal of the read answers; anything else reads as 0. Saturates at the int32 range.
int64_t readDecimal(const string& text)
{
    const char* at = text.c_str();
    bool negative = false;
    if (*at == '-' || *at == '+')
        negative = *at++ == '-';
    int64_t value = 0;
    for (; *at >= '0' && *at <= '9'; ++at)
        if (value < INT32_MAX)
            value = value * 10 + (*at - '0');
    if (*at != '\0')
        return 0;
    value = value > INT32_MAX ? INT32_MAX : value;
    return negative ? -value : value;
}

std::vector<string> splitAtCommas(const string& text)
{
    std::vector<string> parts;
    const char* start = text.c_str();
    while (true) {
        const char* comma = std::strchr(start, ',');
        if (comma == nullptr) {
            parts.emplace_back(start);
            return parts;
        }
        parts.emplace_back(start, static_cast<uint64_t>(comma - start));
        start = comma + 1;
    }
}

int64_t clampTo(int64_t value, int64_t low, int64_t high)
{
    return value < low ? low : value > high ? high : value;
}

} // namespace

bool LegalAcceptance::copyDocumentList(Container& answer, Container& out)
{
    Container* list = findDocumentList(&answer);
    return list != nullptr && out.copyFrom(*list);
}

Container* LegalAcceptance::findDocumentList(Container* container)
{
    Container* list = nullptr;
    if (container == nullptr || container->findContainer(k_legalDocs, list) == Container::end() || list == nullptr ||
        !list->isArray() || list->empty())
        return nullptr;
    return list;
}

int32_t LegalAcceptance::countValidDocuments(Container& documents)
{
    int32_t count = 0;
    for (const Document& doc : documentsOf(documents))
        if (isCounted(doc) && !doc.title.empty() && doc.totalSize != 0)
            ++count;
    return count;
}

int32_t LegalAcceptance::countResponseDocuments(Container& answer)
{
    Container* list = findDocumentList(&answer);
    return list != nullptr ? countValidDocuments(*list) : 0;
}

int32_t LegalAcceptance::countPendingDocuments(Container& documents, Container& settings)
{
    const std::vector<Document> docs = documentsOf(documents);
    Container* records = recordsOf(settings, false);
    int32_t count = 0;
    std::vector<string> accepted;
    for (const Document& doc : docs) {
        if (!Utility::isValidID(doc.context))
            continue;
        ++count;
        Container* record = records != nullptr ? findRecord(*records, doc.context) : nullptr;
        bool yes = false;
        if (record != nullptr && record->findBool(k_accepted, yes) != Container::end() && yes) {
            --count;
            accepted.push_back(doc.context);
        }
    }
    for (const string& context : accepted) {
        for (uint32_t index = 0; index < documents.size();) {
            Container* node = documents.at(index).AsContainer();
            string held;
            if (node != nullptr && node->findString(k_context, held) != Container::end() && held == context)
                documents.removeAt(index);
            else
                ++index;
        }
    }
    return count;
}

void LegalAcceptance::pruneAcceptanceRecords(Container& settings, Container& documents)
{
    Container* records = recordsOf(settings, false);
    if (records == nullptr || !records->isArray())
        return;
    const std::vector<Document> docs = documentsOf(documents);
    for (uint32_t index = 0; index < records->size();) {
        Container* record = records->at(index).AsContainer();
        string context;
        if (record != nullptr)
            record->findString(k_context, context);
        bool listed = false;
        for (const Document& doc : docs)
            listed = listed || doc.context == context;
        if (listed)
            ++index;
        else
            records->removeAt(index);
    }
}

void LegalAcceptance::readOptionalFlag(Container& outFlags, Container& documents)
{
    outFlags.clear(Container::kOwnedBySdk, false);
    const std::vector<Document> docs = documentsOf(documents);
    for (uint64_t index = 0; index < docs.size(); ++index) {
        if (docs[index].type != 5)
            continue;
        if (index != 0) {
            Logger::log(0, "Optional legal agreement was found after the first entry, forcing optional off.");
            return;
        }
        outFlags.insertBool(staticstring::literal("isOptional"), true);
        string extension;
        if (docs[index].node != nullptr &&
            docs[index].node->findString(staticstring::literal("optionalStringIdExtension"), extension) !=
                Container::end() &&
            !extension.empty())
            outFlags.insertString(staticstring::literal("optionalStringIdExtension"), extension.c_str());
        return;
    }
}

int32_t LegalAcceptance::recordAnswers(Container& answers, Container& documents, Container& settings)
{
    bool all = false;
    if (answers.findBool(staticstring::literal("all"), all) == Container::end())
        return applyDocumentAnswers(settings, documents, answers);
    const int32_t sum = applyAnswerToAll(settings, documents, all);
    return all ? sum : 0;
}

int32_t LegalAcceptance::applyDocumentAnswers(Container& settings, Container& documents, Container& answers)
{
    Container* records = recordsOf(settings, true);
    const std::vector<Document> docs = documentsOf(documents);
    if (records == nullptr || docs.empty())
        return 0;
    int32_t count = 0;
    for (const Document& doc : docs) {
        if (!isCounted(doc))
            continue;
        Container::iterator answer = answers.find(staticstring(doc.context.c_str(), doc.context.size()));
        bool accepted = false;
        if (answer == Container::end())
            continue;
        if (answer->isOfType(Container::T_Bool))
            accepted = answer->AsBool();
        else if (answer->isOfType(Container::T_String) && answer->AsString() == string("true"))
            accepted = true;
        if (accepted && recordAnswer(*records, doc.context, true))
            ++count;
    }
    return count;
}

int32_t LegalAcceptance::applyAnswerToAll(Container& settings, Container& documents, bool answer)
{
    Container* records = recordsOf(settings, true);
    const std::vector<Document> docs = documentsOf(documents);
    if (records == nullptr || docs.empty())
        return 0;
    int32_t sum = 0;
    for (const Document& doc : docs)
        if (isCounted(doc) && recordAnswer(*records, doc.context, answer))
            sum += answer ? 1 : -1;
    return sum;
}

bool LegalAcceptance::setDocumentAcceptance(bool answer, const string& id, Container& documents, Container& settings)
{
    Container* records = recordsOf(settings, true);
    const std::vector<Document> docs = documentsOf(documents);
    if (records == nullptr || docs.empty())
        return false;
    for (const Document& doc : docs) {
        if (!Utility::isValidID(id) || !isValidType(doc.type)) {
            Asserter::fail("isValidID( id ) && isValidType( type )", __LINE__, "LegalAcceptance.cpp", "%s", "");
            continue;
        }
        if (doc.context == id)
            return recordAnswer(*records, id, answer);
    }
    return false;
}

int32_t LegalAcceptance::collectReadRequests(Container& answers, Container& documents, ReadRequestList& out)
{
    out.count = 0;
    out.mustReadCount = 0;
    bool overflowLogged = false;
    for (const Document& doc : documentsOf(documents)) {
        if (doc.mustRead)
            ++out.mustReadCount;
        if (!isCounted(doc))
            continue;
        string answer;
        if (answers.findString(staticstring(doc.context.c_str(), doc.context.size()), answer) == Container::end() ||
            answer == string("true") || answer == string("false"))
            continue;
        const std::vector<string> parts = splitAtCommas(answer);
        if (parts.size() < 2 || !(parts[0] == string("read")))
            continue;
        const int64_t total = doc.totalSize < 0 ? 0 : doc.totalSize > INT32_MAX ? INT32_MAX : doc.totalSize;
        int64_t start = 0;
        int64_t count = 0;
        if (parts.size() == 2 && parts[1] == string("all")) {
            count = total;
        } else if (parts.size() == 3) {
            count = clampTo(readDecimal(parts[2]), 0, total);
            // One below totalSize - count, but never before the text's start.
            const int64_t last = total - count - 1;
            start = clampTo(readDecimal(parts[1]), 0, last > 0 ? last : 0);
        } else {
            continue;
        }
        if (out.count >= ReadRequestList::kPlaces) {
            if (!overflowLogged)
                Logger::log(2, "Legal: more than %d read requests; the rest are not kept", ReadRequestList::kPlaces);
            overflowLogged = true;
            continue;
        }
        ReadRequest& request = out.requests[out.count++];
        request.type = toInt32(doc.type);
        request.startIndex = static_cast<int32_t>(start);
        request.count = static_cast<int32_t>(count);
        request.mustRead = doc.mustRead;
        request.totalSize = static_cast<int32_t>(total);
        request.context = doc.context;
    }
    return out.count;
}

int32_t LegalAcceptance::countAcceptanceRecords(Container& settings)
{
    Container* records = recordsOf(settings, false);
    if (records == nullptr)
        return 0;
    int32_t count = 0;
    for (Container::iterator it = records->begin(); it != Container::end(); ++it) {
        Container* record = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        bool accepted = false;
        if (record != nullptr && Utility::hasHexString(*record, "context") &&
            record->findBool(k_accepted, accepted) != Container::end())
            ++count;
    }
    return count;
}

bool LegalAcceptance::getDocumentSummary(int32_t index, Container& documents, DocumentSummary& out)
{
    out = DocumentSummary();
    if (!documents.isArray() || index < 0 || static_cast<uint64_t>(index) >= documents.size())
        return false;
    Container::Node& node = documents.at(static_cast<uint32_t>(index));
    Container* doc = node.isOfType(Container::T_Container) ? node.AsContainer() : nullptr;
    if (doc == nullptr)
        return false;
    Container::iterator context = doc->find(k_context, Container::T_String);
    Container::iterator title = doc->find(staticstring::literal("title"), Container::T_String);
    int64_t type = 0;
    int64_t totalSize = 0;
    doc->findI64(staticstring::literal("type"), type);
    doc->findI64(staticstring::literal("totalSize"), totalSize);
    out.type = toInt32(type);
    out.totalSize = toInt32(totalSize);
    out.context = context != Container::end() ? &context->AsString() : nullptr;
    out.title = title != Container::end() ? &title->AsString() : nullptr;
    doc->findBool(staticstring::literal("mustRead"), out.mustRead);
    if (out.context != nullptr && out.title != nullptr && Utility::isValidID(*out.context) && isValidType(type) &&
        totalSize > 0)
        return true;
    out = DocumentSummary();
    return false;
}

bool LegalAcceptance::getTosContext(Container& answer, string& out)
{
    out.clear();
    return answer.findString(staticstring::literal("tosContext"), out) != Container::end();
}

bool LegalAcceptance::hasTermsOfService(Container& answer)
{
    string text;
    return Utility::hasHexString(answer, "tosContext") &&
           answer.findString(staticstring::literal("tosText"), text) != Container::end() && !text.empty();
}

} // namespace tamber
