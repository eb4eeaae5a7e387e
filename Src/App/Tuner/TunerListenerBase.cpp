#include "App/Tuner/TunerListenerBase.h"

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/Tuner/TunerConnection.h"
#include "Events/Events_Base.h"
#include "Events/Systems/LocalMachinePayloads.h"

TunerListenerBase::TunerListenerBase(const char* name) : m_pName(name)
{
}

// The connection's socket is released (not closed here) when the object goes; listeners
// are shut down explicitly before the network layer stops.
TunerListenerBase::~TunerListenerBase() = default;

void TunerListenerBase::SetPolicyForTests(TunerPeerPolicy policy, bool peersAsRemote)
{
    m_PolicyForTests = std::move(policy);
    m_bPolicyForTests = true;
    m_bPeersRemoteForTests = peersAsRemote;
}

bool TunerListenerBase::IsPeerConnected() const
{
    return m_Connection && m_Connection->IsPeerConnected();
}

void TunerListenerBase::Start(const char* address)
{
    if (m_Connection)
        return;
    OpenConnection(address);
    if (!m_bSubscribed)
        Subscribe(true);
    m_bSubscribed = true;
}

void TunerListenerBase::Shutdown()
{
    CloseConnection();
    if (m_bSubscribed)
        Subscribe(false);
    m_bSubscribed = false;
}

void TunerListenerBase::OpenConnection(const char* address)
{
    m_Request.Reset(-1, kRequestCapacity);
    m_Reply.Reset(-1, kReplyCapacity);
    m_Push.Reset(-1, kReplyCapacity);
    CloseConnection();
    m_Connection = std::make_unique<TunerConnection>(m_pName, m_bPolicyForTests ? m_PolicyForTests
                                                                                : TunerPeerPolicy::FromEnvironment());
    m_Connection->SetTreatPeersAsRemoteForTests(m_bPeersRemoteForTests);
    m_Connection->Listen(address);
}

void TunerListenerBase::CloseConnection()
{
    if (!m_Connection)
        return;
    if (m_Connection->IsPeerConnected())
    {
        m_Reply.Reset(-1, kReplyCapacity);
        m_Reply.AppendString("Closing");
        m_Connection->Send(m_Reply);
    }
    m_Connection.reset();
}

void TunerListenerBase::CloseByRequest()
{
    if (m_Connection)
        m_Connection->Close();
}

void TunerListenerBase::SendPush()
{
    if (m_Connection && m_Connection->IsPeerConnected())
        m_Connection->Send(m_Push);
}

void TunerListenerBase::Update(float elapsedSeconds)
{
    if (!m_Connection)
        return;
    if (const App::ApplicationServices* app = App::ApplicationServices::Get(); app && app->IsLoadGameViewCurrent())
        return;
    float elapsed = elapsedSeconds;
    while (m_Connection && m_Connection->Update(elapsed, m_Request))
    {
        elapsed = 0.0f;
        if (!m_Connection->IsRequestComplete())
            continue;
        if (!m_Connection->Admit(m_Request, m_Reply))
            continue;
        m_Reply.Reset(m_Request.GetTag(), kReplyCapacity);
        if (HandleRequest(m_Request, m_Reply) && m_Connection)
            m_Connection->Send(m_Reply);
    }
    AfterRequests();
}

void TunerListenerBase::OnAppInitComplete(const void*)
{
    m_bInitialised = true;
}

void TunerListenerBase::OnAppUpdate(const void* payload)
{
    if (!m_bInitialised || !payload)
        return;
    Update(static_cast<const LocalMachineEvent::AppUpdateData*>(payload)->m_fFrameTime);
}

void TunerListenerBase::Subscribe(bool subscribe)
{
    const Events::ListenerDelegate initComplete =
        Events::ListenerDelegate::Bind<&TunerListenerBase::OnAppInitComplete>(this);
    const Events::ListenerDelegate update = Events::ListenerDelegate::Bind<&TunerListenerBase::OnAppUpdate>(this);
    if (subscribe)
    {
        Events::Subscribe<SequenceEvent::AppInitComplete>(initComplete);
        Events::Subscribe<LocalMachineEvent::AppUpdate>(update);
    }
    else
    {
        Events::Unsubscribe<SequenceEvent::AppInitComplete>(initComplete);
        Events::Unsubscribe<LocalMachineEvent::AppUpdate>(update);
    }
}
