#pragma once
// The operations the sign-on flow and the C interface run over legal data held in containers:
// the documents of an answer, those still to accept, the optional agreement, the player's
// answers as acceptance records ("legalDocs" of the settings: {"context", "accepted"}) and
// the requests to read a document page by page. They keep no state; callers serialise.
#include <cstdint>

#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

struct LegalAcceptance {
    struct ReadRequest {
        int32_t type = 0;
        int32_t startIndex = 0;
        int32_t count = 0;
        bool mustRead = false;
        int32_t totalSize = 0;
        string context;
    };
    struct ReadRequestList {
        static constexpr int32_t kPlaces = 5;
        int32_t count = 0;
        int32_t mustReadCount = 0;
        ReadRequest requests[kPlaces];
    };
    // What the C interface reads of one document; the texts belong to the document list.
    struct DocumentSummary {
        int32_t type = 0;
        const string* context = nullptr;
        const string* title = nullptr;
        int32_t totalSize = 0;
        bool mustRead = false;
    };

    static bool copyDocumentList(Container& answer, Container& out);
    static Container* findDocumentList(Container* container);
    static int32_t countValidDocuments(Container& documents);
    static int32_t countResponseDocuments(Container& answer);
    static int32_t countPendingDocuments(Container& documents, Container& settings);
    static void pruneAcceptanceRecords(Container& settings, Container& documents);
    static void readOptionalFlag(Container& outFlags, Container& documents);
    static int32_t recordAnswers(Container& answers, Container& documents, Container& settings);
    static int32_t applyDocumentAnswers(Container& settings, Container& documents, Container& answers);
    static int32_t applyAnswerToAll(Container& settings, Container& documents, bool answer);
    static bool setDocumentAcceptance(bool answer, const string& id, Container& documents, Container& settings);
    static int32_t collectReadRequests(Container& answers, Container& documents, ReadRequestList& out);
    static int32_t countAcceptanceRecords(Container& settings);
    static bool getDocumentSummary(int32_t index, Container& documents, DocumentSummary& out);
    static bool getTosContext(Container& answer, string& out);
    static bool hasTermsOfService(Container& answer);

    static bool isValidType(int64_t type) { return type >= 1 && type <= 6; }
};

} // namespace tamber
