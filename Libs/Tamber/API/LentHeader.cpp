#include "Tamber/API/LentHeader.h"

#include "Tamber/Rest/Message.h"

namespace tamber {

LentHeader::LentHeader(Message& message, Container& request) : m_message(message), m_request(request)
{
    Container::iterator own = request.find(staticstring::literal("header"));
    if (own != Container::end()) {
        m_aside = Container::create();
        if (m_aside != nullptr)
            m_aside->insertNode(staticstring::literal("header"), &**own);
        request.erase(staticstring::literal("header"));
    }
    if (message.header() != nullptr)
        m_lent = request.insert(staticstring::literal("header"), message.header()) != Container::end();
}

LentHeader::~LentHeader()
{
    if (m_lent) {
        m_request.erase(staticstring::literal("header"), true);
        // Back to the message, which deletes it.
        m_message.insert(staticstring::literal("header"), m_message.header());
    }
    if (m_aside != nullptr) {
        Container::iterator own = m_aside->find(staticstring::literal("header"));
        if (own != Container::end())
            m_request.insertNode(staticstring::literal("header"), &**own);
        Container::destroy(m_aside);
    }
}

} // namespace tamber
