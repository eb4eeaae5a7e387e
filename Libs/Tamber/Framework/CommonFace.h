#pragma once
// The COMMON API as the rows below it reach it: the request settings every call reads, a record
// that lives here and that COMMON fills (its init, the C interface's settings calls, the pre-cache
// mode), and the connection-mode query and full-logging switches COMMON answers while it exists.
#include <cstdint>

#include "Tamber/Framework/PublishedFace.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

// Reset to these values when COMMON is made and when it is destroyed, so that the rows below read
// what a new COMMON would hold while there is none.
struct RequestSettings {
    string locale;
    string appPublicId;
    // Never logged nor written to a file.
    string appSecret;
    int64_t productVersion = -1;
    string gameVersion;
    int32_t precacheMode = 0;
    // The default call flags, ORed into every public call: bits 16 to 31 only.
    uint32_t flags = 0;
    string productEdition;
    string precacheProductEdition;

    static RequestSettings& current();
};

class CommonFace : public PublishedFace<CommonFace> {
public:
    // How the application is connected: the result code, whether the player holds a full
    // account (or agreed offline) and whether anonymous accounts are allowed.
    virtual int32_t getConnectionMode(bool* accepted, bool* anonymous) = 0;

    // Full logging around start-up and discovery: each force saves what it replaces (the
    // first one only, for the two modes), each restore gives it back.
    virtual void forceDebugMode(bool on, bool minimum, bool maximum) = 0;
    virtual void forceRestLogToFile(bool on) = 0;
    virtual void forceLogLevel(int32_t level) = 0;
    virtual void restoreDebugMode() = 0;
    virtual void restoreRestLogToFile() = 0;
    virtual void restoreLogLevel() = 0;
    // The saved debug-mode pair: -1 and false when nothing is saved.
    virtual void getSavedDebugMode(int32_t& mode, bool& set) const = 0;
    // The dispatcher whose handler writes the worker threads' log lines (event state 2) on the
    // pumping thread; 0 while COMMON is not initialised. Read from any thread.
    virtual int32_t logLineDispatcher() const = 0;

protected:
    ~CommonFace() = default;
};

// The result code of a failed REST answer from its header's error fields; reports the error
// under the operation's name (level 0) except for an answer without a code.
int32_t resultFromResponse(Container& response, const char* operation);

} // namespace tamber
