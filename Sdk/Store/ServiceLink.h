#pragma once
// The store client's one connection to the loopback lobby service (inside the store layer
// only). Opened by SteamAPI_Init when AUREVANT_STORE_SERVICE names a port; requests wait for
// their answer (at most two seconds); events the service pushes are read by the pump.
//
// Whatever the service sends is outside input: a line above 64 KiB, bad JSON or an answer
// of the wrong shape drops the connection with one log line, and from then on every
// request fails as without the service.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <string>

namespace Store::Detail
{
class ServiceRequest
{
public:
    explicit ServiceRequest(const char* op);
    ServiceRequest& U64(const char* key, uint64_t value);
    ServiceRequest& Int(const char* key, int32_t value);
    ServiceRequest& Bool(const char* key, bool value);
    ServiceRequest& Text(const char* key, const char* value, size_t size);
    ServiceRequest& Text(const char* key, const std::string& value) { return Text(key, value.data(), value.size()); }
    // The line with the given id.
    std::string Finish(uint64_t id);

private:
    rapidjson::StringBuffer m_buffer;
    rapidjson::Writer<rapidjson::StringBuffer> m_writer{m_buffer};
};

// Connects and says hello as the local user; false leaves the service unreachable.
bool OpenServiceLink();
void CloseServiceLink();
bool IsServiceUp();
// Sends the request and waits for its answer into reply (an object). False when the
// service is gone or fails now.
bool CallService(ServiceRequest& request, rapidjson::Document& reply);
// Drops the connection with the reason logged (an answer of the wrong shape).
void DropService(const char* reason);
// Reads pushed events without waiting; the pump calls it before delivering.
void PollService();

// Typed fields of an answer; a missing or ill-typed field drops the service and answers
// false.
bool ReplyU64(const rapidjson::Value& reply, const char* key, uint64_t& value);
bool ReplyInt(const rapidjson::Value& reply, const char* key, int32_t& value);
bool ReplyBool(const rapidjson::Value& reply, const char* key, bool& value);
bool ReplyText(const rapidjson::Value& reply, const char* key, std::string& value);

// Pump plumbing of Steam.cpp: a call result delivered at the next pump, and an action run
// by it (server list and ping answers).
uint64_t QueueCallResult(int32_t id, const void* payload, size_t size, bool ioFailure);
void QueueAction(void (*action)(uint64_t), uint64_t argument);
// The local user from AUREVANT_STORE_USER ("name:account number"); the default user when
// unset or malformed.
uint64_t LocalUserId();
const char* LocalUserName();
// A name the service knows for the id, cached; null when none.
const char* ServicePersonaName(uint64_t id);
void ResetMatchmaking();
// Forgets the server-list requests and ping queries (Matchmaking.cpp).
void ResetMatchmakingRequests();
} // namespace Store::Detail
