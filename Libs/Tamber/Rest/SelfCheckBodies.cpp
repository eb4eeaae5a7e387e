#include "Tamber/Rest/SelfCheckBodies.h"

#include "Tamber/Framework/String.h"

namespace tamber::SelfCheckBodies {

namespace {

// 94 bytes that are no JSON at all.
const char kGarbage[] = "SOMEGARBAGE\x01\x02\x03\x04\x05\x06\x07 This reply is noise, not a message the "
                        "services would ever send............";
static_assert(sizeof(kGarbage) - 1 == 94);

constexpr uint64_t kSampleBytes = 1518;

// A generated record about a person, padded to its fixed size.
string sample()
{
    string text("{\"id\":\"5f1c0e2ab9d34c7e8a6f0b1d\",\"name\":{\"first\":\"Ilse\",\"last\":\"Varga\"},\"age\":41,"
                "\"email\":\"ilse.varga@example.invalid\",\"phone\":\"+00 000 000 0000\",\"address\":\"12 Quay Lane\","
                "\"about\":\"");
    const char closing[] = "\",\"tags\":[\"alpha\",\"beta\"],\"active\":true}";
    while (text.size() + sizeof(closing) - 1 < kSampleBytes)
        text.appendChar('x');
    text.appendBytes(closing, sizeof(closing) - 1);
    return text;
}

string wrapped(const string& one, int32_t count)
{
    string text = string::format("{\"count\":%d,\"responses\":[", count);
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0)
            text.appendChar(',');
        text.appendBytes(one.c_str(), one.size());
    }
    text.appendBytes("]}", 2);
    return text;
}

} // namespace

bool substitute(int32_t mode, string& body, int32_t& raw, bool batch, int32_t count)
{
    switch (mode) {
    case 1: {
        const string garbage(kGarbage, sizeof(kGarbage) - 1);
        body = batch ? wrapped(garbage, count) : garbage;
        raw = 0;
        return true;
    }
    case 2: {
        const string record = sample();
        if (batch) {
            body = wrapped(record, count);
        } else {
            body = "[";
            body.appendBytes(record.c_str(), record.size());
            body.appendBytes("]}", 2);
        }
        raw = 0;
        return true;
    }
    case 3:
        body.clear();
        raw = -1;
        return true;
    case 4:
        body = "{\"header\":{\"code\":10000,\"detailedCode\":10004},\"result\":{}}";
        return true;
    case 5:
        body = "{bad_data}";
        return true;
    case 6:
        body = "<html>";
        return true;
    case 7:
        body = "\"count\":5,\"responses\":[{\"header\":{\"appContext\":3193,\"appVersion\":\"1.12.0\",\"code\":0},"
               "\"result\":{\"failureCount\":0,\"successCount\":1}}]";
        return true;
    case 8:
        body = "\"count\":1";
        return true;
    default:
        return false;
    }
}

} // namespace tamber::SelfCheckBodies
