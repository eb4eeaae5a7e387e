// The telemetry service's administration calls: configurations, event definitions, their
// templates and groups created, deleted, found, read and updated, and a configuration
// generated and applied. Each is one REST exchange on the caller's thread.
#include "Tamber/API/Telemetry/Telemetry.h"

#include <optional>

#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/TextTests.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"

namespace tamber {

namespace {

constexpr int32_t kAdminActionVersion = 1;
constexpr int32_t kAdminTokenSelector = 10;
constexpr uint32_t kAdminRequestOptions = 17;
constexpr const char* kAppPublicIdKey = "appPublicId";

// A container lent to the request under one key for the exchange and taken back after it, so
// the envelope never deletes it. One that belongs to another container is lent as a copy, as
// lending moves a container out of its parent.
class LentMember {
public:
    LentMember(Container& envelope, const char* key, Container& member) : m_envelope(envelope), m_key(key)
    {
        Container* lent = &member;
        if (member.m_parent != nullptr) {
            m_copy = Container::createCopy(member);
            lent = m_copy;
        }
        m_lent = lent != nullptr && envelope.insert(m_key, lent) != Container::end();
    }
    ~LentMember()
    {
        if (m_lent)
            m_envelope.erase(m_key, true);
        Container::destroy(m_copy);
    }
    LentMember(const LentMember&) = delete;
    LentMember& operator=(const LentMember&) = delete;

private:
    Container& m_envelope;
    staticstring m_key;
    Container* m_copy = nullptr;
    bool m_lent = false;
};

using Form = Telemetry::AdminForm;
using Op = Telemetry::Admin;

const char* memberOf(Form form)
{
    switch (form) {
    case Form::Create:
        return "values";
    case Form::Find:
        return "criteria";
    default:
        return nullptr;
    }
}

bool takesId(Form form)
{
    return form == Form::Delete || form == Form::Get || form == Form::Update;
}

} // namespace

const Telemetry::AdminRow Telemetry::kAdminRows[21] = {
    {Op::CreateConfig, "tamber::Telemetry::createConfig", "configDefs.create", Form::Create, "configDefId", true},
    {Op::DeleteConfig, "tamber::Telemetry::deleteConfig", "configDefs.delete", Form::Delete, "configDefId", false},
    {Op::FindConfigs, "tamber::Telemetry::findConfigs", "configDefs.find", Form::Find, "configDefId", false},
    {Op::GetConfig, "tamber::Telemetry::getConfig", "configDefs.get", Form::Get, "configDefId", false},
    {Op::UpdateConfig, "tamber::Telemetry::updateConfig", "configDefs.update", Form::Update, "configDefId", true},
    {Op::CreateEventDef, "tamber::Telemetry::createEventDef", "eventDefs.create", Form::Create, "eventDefId", false},
    {Op::DeleteEventDef, "tamber::Telemetry::deleteEventDef", "eventDefs.delete", Form::Delete, "eventDefId", false},
    {Op::FindEventDefs, "tamber::Telemetry::findEventDefs", "eventDefs.find", Form::Find, "eventDefId", false},
    {Op::GetEventDef, "tamber::Telemetry::getEventDef", "eventDefs.get", Form::Get, "eventDefId", false},
    {Op::UpdateEventDef, "tamber::Telemetry::updateEventDef", "eventDefs.update", Form::Update, "eventDefId", false},
    {Op::CreateEventGroup, "tamber::Telemetry::createEventGroup", "eventDefGroups.create", Form::Create, "eventGroupId",
     false},
    {Op::DeleteEventGroup, "tamber::Telemetry::deleteEventGroup", "eventDefGroups.delete", Form::Delete, "eventGroupId",
     false},
    {Op::FindEventGroups, "tamber::Telemetry::findEventGroups", "eventDefGroups.find", Form::Find, "eventGroupId",
     false},
    {Op::GetEventGroup, "tamber::Telemetry::getEventGroup", "eventDefGroups.get", Form::Get, "eventGroupId", false},
    {Op::UpdateEventGroup, "tamber::Telemetry::updateEventGroup", "eventDefGroups.update", Form::Update, "eventGroupId",
     false},
    {Op::CreateEventDefTemplate, "tamber::Telemetry::createEventDefTemplate", "eventDefTemplates.create", Form::Create,
     "eventDefTemplateId", false},
    {Op::DeleteEventDefTemplate, "tamber::Telemetry::deleteEventDefTemplate", "eventDefTemplates.delete", Form::Delete,
     "eventDefTemplateId", false},
    {Op::FindEventDefTemplates, "tamber::Telemetry::findEventDefTemplates", "eventDefTemplates.find", Form::Find,
     "eventDefTemplateId", false},
    {Op::GetEventDefTemplate, "tamber::Telemetry::getEventDefTemplate", "eventDefTemplates.get", Form::Get,
     "eventDefTemplateId", false},
    {Op::UpdateEventDefTemplate, "tamber::Telemetry::updateEventDefTemplate", "eventDefTemplates.update", Form::Update,
     "eventDefTemplateId", false},
    {Op::GenerateConfig, "tamber::Telemetry::generateConfig", "configs.generate", Form::Generate, "", false},
};

const Telemetry::AdminRow* Telemetry::adminRow(Admin operation)
{
    for (const AdminRow& row : kAdminRows)
        if (row.operation == operation)
            return &row;
    return nullptr;
}

int32_t Telemetry::_validateIds(Container& container, const char* key)
{
    const staticstring name(key);
    const auto check = [&](Container& object) {
        string id;
        Container::iterator found = object.find(name);
        if (found == Container::end())
            return true;
        return object.findString(name, id) != Container::end() && Utility::isValidID(id);
    };
    if (!container.isArray())
        return check(container) ? 0 : -102;
    for (Container::iterator it = container.begin(); it != Container::end(); ++it) {
        Container* element = (*it)->isOfType(Container::Node::T_Container) ? (*it)->AsContainer() : nullptr;
        if (element != nullptr && !element->isArray() && !check(*element))
            return -102;
    }
    return 0;
}

void Telemetry::_unwrapResult(Container& response)
{
    Container* result = nullptr;
    if (response.findContainer(staticstring::literal("result"), result) == Container::end() || result == nullptr)
        return;
    Container* part = nullptr;
    for (const char* key : {"header", "params"})
        if (response.findContainer(staticstring(key), part) != Container::end())
            response.erase(staticstring(key));
    response.erase(staticstring::literal("result"), true);
    response.clear(Container::kOwnedBySdk, false);
    response.m_isArray = result->isArray() ? 1 : 0;
    response.merge(*result, true, false);
    Container::destroy(result);
}

void Telemetry::_setAppPublicId(Container& target) const
{
    string id = appPublicIdOverride();
    if (id.empty()) {
        const RequestSettings& common = RequestSettings::current();
        id = common.appPublicId;
    }
    target.insertString(staticstring::literal(kAppPublicIdKey), id.c_str());
}

int32_t Telemetry::administer(Admin operation, Container* request, const char* id, Container& response,
                              int32_t requestId)
{
    const AdminRow* row = adminRow(operation);
    if (row == nullptr)
        return -103;
    const string idText(id != nullptr ? id : "");
    if (row->form == Form::Update)
        return request != nullptr ? runAdminUpdate(*row, idText, *request, requestId) : -103;
    if (memberOf(row->form) != nullptr && request == nullptr)
        return -103;
    return runAdmin(*row, request, idText, response, requestId);
}

int32_t Telemetry::runAdmin(const AdminRow& row, Container* request, const string& id, Container& response,
                            int32_t requestId)
{
    Message envelope("telemetry", row.action, kAdminActionVersion, requestId);
    envelope.setTokenSelector(kAdminTokenSelector);
    if (row.writesAppPublicId && request != nullptr)
        _setAppPublicId(*request);
    if (takesId(row.form) && envelope.params() != nullptr)
        envelope.params()->insertString(staticstring(row.idKey), id.c_str());
    const char* member = memberOf(row.form);
    int32_t answer = 0;
    {
        // Lent for the exchange only: the caller's container is taken back before the envelope goes.
        std::optional<LentMember> lent;
        if (member != nullptr && request != nullptr)
            lent.emplace(envelope, member, *request);
        Utility::logMessage(0, row.call, "Message", envelope);
        const int32_t sent = send(row.call, envelope, response, true, kAdminRequestOptions);
        Container* result = nullptr;
        if (sent < 0) {
            answer = failureOf(response, row.call);
        } else if (row.form == Form::Generate) {
            // Applied or refused, the generated configuration answers 0.
            _processServerConfig(response);
        } else if (response.findContainer(staticstring::literal("result"), result) == Container::end() ||
                   result == nullptr) {
            answer = -102;
        } else if (_validateIds(*result, row.idKey) != 0 ||
                   (row.form != Form::Create && _validateIds(*result, kAppPublicIdKey) != 0)) {
            answer = -102;
        } else {
            _unwrapResult(response);
        }
        Utility::logMessage(0, row.call, "Response", response);
    }
    return answer;
}

int32_t Telemetry::runAdminUpdate(const AdminRow& row, const string& id, Container& changes, int32_t requestId)
{
    Message envelope("telemetry", row.action, kAdminActionVersion, requestId);
    envelope.setTokenSelector(kAdminTokenSelector);
    if (row.writesAppPublicId)
        _setAppPublicId(changes);
    if (envelope.params() != nullptr)
        envelope.params()->insertString(staticstring(row.idKey), id.c_str());
    Container* values = Container::create();
    if (values == nullptr || envelope.insert(staticstring::literal("values"), values) == Container::end()) {
        Container::destroy(values);
        return -109;
    }
    Container response;
    int32_t answer = 0;
    {
        LentMember lent(*values, "$set", changes);
        Utility::logMessage(0, row.call, "Message", envelope);
        const int32_t sent = send(row.call, envelope, response, true, kAdminRequestOptions);
        if (sent < 0)
            answer = failureOf(response, row.call);
        Utility::logMessage(0, row.call, "Response", response);
    }
    return answer;
}

#define TAMBER_TELEMETRY_ADMIN_WITH_CONTAINER(Name, operation)                                                         \
    int32_t Telemetry::Name(Container& request, Container& response, int32_t requestId)                                \
    {                                                                                                                  \
        return runAdmin(*adminRow(Admin::operation), &request, string(""), response, requestId);                       \
    }
#define TAMBER_TELEMETRY_ADMIN_WITH_ID(Name, operation)                                                                \
    int32_t Telemetry::Name(const string& id, Container& response, int32_t requestId)                                  \
    {                                                                                                                  \
        return runAdmin(*adminRow(Admin::operation), nullptr, id, response, requestId);                                \
    }
#define TAMBER_TELEMETRY_ADMIN_UPDATE(Name, operation)                                                                 \
    int32_t Telemetry::Name(const string& id, Container& changes, int32_t requestId)                                   \
    {                                                                                                                  \
        return runAdminUpdate(*adminRow(Admin::operation), id, changes, requestId);                                    \
    }
TAMBER_TELEMETRY_ADMIN_WITH_CONTAINER(createConfig, CreateConfig)
TAMBER_TELEMETRY_ADMIN_WITH_CONTAINER(createEventDef, CreateEventDef)
TAMBER_TELEMETRY_ADMIN_WITH_CONTAINER(createEventDefTemplate, CreateEventDefTemplate)
TAMBER_TELEMETRY_ADMIN_WITH_CONTAINER(createEventGroup, CreateEventGroup)
TAMBER_TELEMETRY_ADMIN_WITH_ID(deleteConfig, DeleteConfig)
TAMBER_TELEMETRY_ADMIN_WITH_ID(deleteEventDef, DeleteEventDef)
TAMBER_TELEMETRY_ADMIN_WITH_ID(deleteEventDefTemplate, DeleteEventDefTemplate)
TAMBER_TELEMETRY_ADMIN_WITH_ID(deleteEventGroup, DeleteEventGroup)
TAMBER_TELEMETRY_ADMIN_WITH_CONTAINER(findConfigs, FindConfigs)
TAMBER_TELEMETRY_ADMIN_WITH_CONTAINER(findEventDefs, FindEventDefs)
TAMBER_TELEMETRY_ADMIN_WITH_CONTAINER(findEventDefTemplates, FindEventDefTemplates)
TAMBER_TELEMETRY_ADMIN_WITH_CONTAINER(findEventGroups, FindEventGroups)
TAMBER_TELEMETRY_ADMIN_WITH_ID(getConfig, GetConfig)
TAMBER_TELEMETRY_ADMIN_WITH_ID(getEventDef, GetEventDef)
TAMBER_TELEMETRY_ADMIN_WITH_ID(getEventDefTemplate, GetEventDefTemplate)
TAMBER_TELEMETRY_ADMIN_WITH_ID(getEventGroup, GetEventGroup)
TAMBER_TELEMETRY_ADMIN_UPDATE(updateConfig, UpdateConfig)
TAMBER_TELEMETRY_ADMIN_UPDATE(updateEventDef, UpdateEventDef)
TAMBER_TELEMETRY_ADMIN_UPDATE(updateEventDefTemplate, UpdateEventDefTemplate)
TAMBER_TELEMETRY_ADMIN_UPDATE(updateEventGroup, UpdateEventGroup)
#undef TAMBER_TELEMETRY_ADMIN_WITH_CONTAINER
#undef TAMBER_TELEMETRY_ADMIN_WITH_ID
#undef TAMBER_TELEMETRY_ADMIN_UPDATE

int32_t Telemetry::generateConfig(Container& response, int32_t requestId)
{
    return runAdmin(*adminRow(Admin::GenerateConfig), nullptr, string(""), response, requestId);
}

} // namespace tamber
