// The benchmark run: state and budgets, per-frame measuring, the CSV and the result event.
#include "App/Benchmark/BenchmarkSystem.h"

#include "App/Automation/Automation.h"
#include "App/Benchmark/BenchmarkStatistics.h"
#include "App/Benchmark/UIContextLock.h"
#include "App/Benchmark/UserFolders.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_LocalStorage.h"
#include "AppHost/AppHost.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Events/Systems/GameCorePayloads.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/Button/ButtonControlBase.h"
#include "KilnUI/Controls/Graph/GraphControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/UILog.h"
#include "KilnUI/Core/UILock.h"
#include "Platform/Directories.h"
#include "Platform/Log.h"
#include "Platform/NumberConversion.h"
#include "Platform/ProfileScope.h"
#include "Platform/SpinLock.h"
#include "Platform/StandInTrace.h"
#include "Platform/Telemetry/EventRecord.h"
#include "Platform/Telemetry/Telemetry.h"
#include "Platform/Utf.h"
#include "Serialization/Streams/FileOutputStream.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <locale.h>
#include <mutex>
#include <sched.h>
#include <vector>

namespace
{
// Marks a run with no time budget: Update compares for exactly this value and then leaves the time
// left alone, so it cannot run down.
constexpr float kUnlimitedTime = FLT_MAX;
constexpr uint32_t kMaxNameLength = 259;
constexpr uint32_t kMaxPlainNameLength = 200;
constexpr float kLookAtSeconds = 5.0f;
constexpr uint32_t kAverageSamples = 32;
constexpr const char* kLayout = "../../Assets/UI/Vlq6_BenchmarkContext";
// Set on the live graphics panel of a run not driven by the harness.
constexpr uint32_t kPanelFlag = 0x200;

using KilnUI::ControlBase;
using KilnUI::GraphControl;

// The kind each looked-up control must have; a control of another kind counts as absent (the
// layout is outside input).
enum class Kind : uint8_t
{
    Text,
    Graph,
    Button,
    Panel,
};

// Indexed by the Panel values below, so both lists must keep the same order.
constexpr const char* kPanelNames[] = {"GraphicsBenchmarkPanel", "AIBenchmarkPanel", "GraphicsResultsPanel",
                                       "AIResultsPanel", "WaitingPanel"};
constexpr const char* kCloseButtons[] = {"CloseGraphicsBenchmark", "CloseAIBenchmark", "CloseGraphicsResults",
                                         "CloseAIResults"};

enum Panel : int32_t
{
    kNoPanel = -1,
    kGraphicsPanel = 0,
    kAIPanel = 1,
    kGraphicsResultsPanel = 2,
    kAIResultsPanel = 3,
    kWaitingPanel = 4,
};

// Forwards the two events to the static methods. The subscriptions are bound to its address, which
// stays good because it lives in the Run that is not freed.
struct Listener
{
    void OnEndGameView(const void*) { BenchmarkSystem::Stop(); }
    void OnPlayerTurnActivated(const void* payload) { BenchmarkSystem::OnPlayerTurnActivated(payload); }
};

struct Run
{
    // Recursive because the run's methods nest: Update holds it while Finish calls Stop, and Start
    // holds it while it stops an older run.
    std::recursive_mutex lock;
    // Written under the lock, read without it: scripts ask for them while they hold the Lua
    // lock, and Start holds this lock while it makes its UI context (the UI lock comes before
    // the Lua lock).
    std::atomic<int32_t> state{BenchmarkSystem::kIdle};
    std::atomic<int32_t> mode{BenchmarkSystem::kGraphics};
    int32_t warmUpFrames = 1;
    int32_t framesLeft = BenchmarkSystem::kNoLimit;
    int32_t turnsLeft = BenchmarkSystem::kNoLimit;
    float timeLeft = kUnlimitedTime;
    std::atomic<bool> automationDriven{false};
    bool fromCommandLine = false;
    std::string name;
    // Graphics.
    std::vector<float> frameTimesMs;
    BenchmarkStats::FrameRateRing rates;
    BenchmarkStats::FrameHistogram histogram;
    double totalSeconds = 0.0;
    float percentile = 0.0f;
    int32_t graphRange = 0;
    float lookAtTimer = 0.0f;
    bool savedVSync = false;
    int32_t savedTickInterval = 0;
    // AI.
    float turnTimer = 0.0f;
    std::vector<float> turnTimes;
    // Kept even when no control is shown, so the run's steps are the same with and without a UI;
    // shownPanel is null in that case.
    int32_t panel = kNoPanel;
    ControlBase* shownPanel = nullptr;
    KilnUI::ContextBase* context = nullptr;
    GraphControl* frameGraph = nullptr;
    GraphControl* distribution = nullptr;
    bool listening = false;
    Listener listener;
};

// The run's panels are UI contexts: what may make, change or remove them takes the UI lock before
// the run's, in the order the UI's own scripts hold them (the UI's, then the Lua lock, then the
// run's when they start a run).
struct PanelLocks
{
    explicit PanelLocks(Run& run) : runLock(run.lock) {}
    // Members are built in the order they are declared and destroyed in reverse, so ui must stay
    // above runLock for the UI lock to be taken first.
    KilnUI::ScopedUILock ui;
    std::lock_guard<std::recursive_mutex> runLock;
};

Run& GetRun()
{
    static Run* run = new Run; // used until the process ends
    return *run;
}

void Trace(const std::string& what)
{
    Platform::StandInTrace::Record("BenchmarkSystem", what.c_str());
}

bool IsKind(const ControlBase* control, Kind kind)
{
    // The type code decides whether the caller's static_cast is valid, so a new Kind must match
    // exactly the class its users cast to. The control must not be null.
    const uint8_t type = control->GetType();
    switch (kind)
    {
    case Kind::Text:
        return type == ControlBase::TYPE_TEXT;
    case Kind::Graph:
        return type == GraphControl::kTypeCode;
    case Kind::Button:
        return KilnUI::ButtonControlBase::IsButtonTypeCode(type);
    case Kind::Panel:
        return type == ControlBase::TYPE_CONTROL; // a "Container"
    }
    return false;
}

ControlBase* LookUp(const Run& run, const char* name, Kind kind)
{
    ControlBase* control = run.context ? run.context->FindRegisteredControl(name) : nullptr;
    return control && IsKind(control, kind) ? control : nullptr;
}

void HidePanel(Run& run)
{
    if (run.panel != kNoPanel)
        Trace("HidePanel " + std::to_string(run.panel));
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    if (run.shownPanel && manager && manager->IsModal(run.shownPanel))
        manager->PopModal(run.shownPanel);
    run.shownPanel = nullptr;
    run.panel = kNoPanel;
}

void ShowPanel(Run& run, int32_t panel)
{
    HidePanel(run);
    // Recorded before the control is looked up: Update shows the waiting panel only while this is
    // kNoPanel, so a missing layout does not make it try again each frame.
    run.panel = panel;
    Trace("ShowPanel " + std::to_string(panel));
    if (!run.context)
        return;
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    run.shownPanel = LookUp(run, kPanelNames[panel], Kind::Panel);
    if (!run.shownPanel || !manager)
        return;
    if (!run.automationDriven && panel == kGraphicsPanel)
        run.shownPanel->SetFlags(kPanelFlag);
    manager->PushModal(run.shownPanel, false);
}

void SetText(const char* control, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SetText(const char* control, const char* format, ...)
{
    const Run& run = GetRun();
    auto* text = static_cast<KilnUI::TextControl*>(LookUp(run, control, Kind::Text));
    if (!text)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text->SetText(buffer);
}

void OnClosePressed(void*, const KilnUI::ButtonCallbackData*)
{
    BenchmarkSystem::Stop();
}

// Made from the shipped layout while a UI manager exists; without one (or without the file)
// the run measures and writes its results with no panels.
void CreateContext(Run& run)
{
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    KilnUI::ContextBase* context = manager ? manager->CreateContextBlock() : nullptr;
    if (!context)
        return;
    context->SetBaseFileName(kLayout);
    // LookUp reads run.context, so it is set before the controls are fetched below; LookUp's kind
    // check is what makes the casts valid.
    run.context = context;
    context->Initialize();
    manager->AddRootContext(context);
    run.frameGraph = static_cast<GraphControl*>(LookUp(run, "FrameGraph", Kind::Graph));
    run.distribution = static_cast<GraphControl*>(LookUp(run, "FrameDistribution", Kind::Graph));
    if (run.frameGraph)
        run.frameGraph->CreateDataSet("FrameTimes");
    for (const char* name : kCloseButtons)
        if (auto* button = static_cast<KilnUI::ButtonControlBase*>(LookUp(run, name, Kind::Button)))
            button->SetNativeCallback(KilnUI::BUTTON_eLClick, {nullptr, &OnClosePressed});
}

void DestroyContext(Run& run)
{
    if (KilnUI::ContextBase* context = run.context)
    {
        if (KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
            manager->RemoveRootContext(context);
        context->Shutdown();
        context->DestroyControl();
    }
    // The graph and panel pointers point into the context just destroyed, so they are cleared with
    // it; afterwards LookUp finds nothing and SetText does nothing.
    run.context = nullptr;
    run.frameGraph = nullptr;
    run.distribution = nullptr;
    run.shownPanel = nullptr;
}

// The live graph: the newest frame times (ms) at x = 128, 127, ...
void DrawFrameGraph(Run& run)
{
    KilnUI::DataSet* set = run.frameGraph ? run.frameGraph->FindDataSet("FrameTimes") : nullptr;
    if (!set)
        return;
    set->Clear();
    for (uint32_t age = 0; age < run.rates.Count(); ++age)
    {
        const float rate = run.rates.Newest(age);
        set->AddVertex(ZhqVector2{static_cast<float>(BenchmarkStats::FrameRateRing::kCapacity - age),
                                  rate > 0.0f ? 1000.0f / rate : 0.0f});
    }
}

// The results' distribution: per pixel column, the share of frames (percent) around it.
void DrawDistribution(Run& run)
{
    GraphControl* graph = run.distribution;
    const size_t frames = run.frameTimesMs.size();
    if (!graph || frames == 0)
        return;
    const std::vector<float>& bins = run.histogram.Bins();
    // The axis ends at the last bin holding more than one frame's weight, so a single long frame
    // does not stretch it. If there is none, highest stays 0 and nothing is drawn.
    size_t highest = 0;
    for (size_t b = bins.size(); b-- > 0;)
        if (bins[b] > 1.0f)
        {
            highest = b;
            break;
        }
    const float width = graph->GetGraphSize().x;
    const int32_t columns = Platform::ClampToInt32(std::ceil(static_cast<double>(width)));
    const float m = static_cast<float>(highest) * 0.1f;
    if (columns <= 0 || m <= 0.0f)
        return;
    // Label spacing in ms is a tenth of the range, at least 5: a range of 120 ms gives 12.
    const int32_t g = std::max(5, Platform::ClampToInt32(std::floor(static_cast<double>(m) * 0.1)));
    // One column covers 2 * t bins of 0.1 ms, so t is half a column. For m = 40 ms over 200
    // columns t and h are 1; column 50 centres on bin 100, sums bins 99 and 100 and is drawn at x
    // = 10 ms.
    const float t = m / static_cast<float>(columns) * 5.0f;
    const int64_t h = Platform::ClampToInt32(std::ceil(static_cast<double>(t)));
    std::vector<float> values(static_cast<size_t>(columns), 0.0f);
    float largest = 0.0f;
    for (int32_t j = 0; j < columns; ++j)
    {
        const int64_t c = Platform::ClampToInt32(static_cast<double>(j) * t * 2.0);
        // The window is cut to the table at both ends. As h is rounded up, neighbouring windows
        // can overlap, so the columns need not add up to 100 percent.
        const int64_t low = std::max<int64_t>(c - h, 0);
        const int64_t high = std::min<int64_t>(static_cast<int64_t>(bins.size()), c + h);
        double sum = 0.0;
        for (int64_t b = low; b < high; ++b)
            sum += bins[static_cast<size_t>(b)];
        values[static_cast<size_t>(j)] = static_cast<float>(100.0 / static_cast<double>(frames) * sum);
        largest = std::max(largest, values[static_cast<size_t>(j)]);
    }
    graph->SetXNumberInterval(static_cast<float>(g));
    graph->SetXTickInterval(static_cast<float>(g));
    graph->SetDomain(0.0f, std::ceil(m));
    graph->SetRange(0.0f, std::ceil(largest));
    KilnUI::DataSet* set = graph->CreateDataSet("FrameDistribution");
    if (!set)
        return;
    for (int32_t j = 0; j < columns; ++j)
        set->AddVertex(ZhqVector2{static_cast<float>(j) * t * 0.2f, values[static_cast<size_t>(j)]});
}

void SetGameCorePaused(bool paused)
{
    GameCoreController* controller = GameCoreController::Get();
    if (controller && controller->IsUpdatePaused() != paused)
        controller->SetUpdatePaused(paused);
}

void Listen(Run& run, bool on)
{
    // Repeated calls with the same value do nothing, so the listener is not subscribed twice. The
    // delegates below must name the same method and object as the subscriptions to match them.
    if (run.listening == on)
        return;
    run.listening = on;
    if (on)
    {
        Events::Subscribe<LocalMachineEvent::EndGameView, &Listener::OnEndGameView>(&run.listener);
        Events::Subscribe<GameCoreEvent::PlayerTurnActivated, &Listener::OnPlayerTurnActivated>(&run.listener);
    }
    else
    {
        Events::Unsubscribe<LocalMachineEvent::EndGameView>(
            Events::ListenerDelegate::Bind<&Listener::OnEndGameView>(&run.listener));
        Events::Unsubscribe<GameCoreEvent::PlayerTurnActivated>(
            Events::ListenerDelegate::Bind<&Listener::OnPlayerTurnActivated>(&run.listener));
    }
}

void BeginMeasuring(Run& run)
{
    HidePanel(run);
    if (run.mode == BenchmarkSystem::kGraphics)
    {
        Events::Raise<LocalMachineEvent::BenchmarkStart>();
        // Both settings are saved before they are changed, because EndMeasuring puts these values
        // back. VSync is then turned off and the tick interval set to 0 so that they do not hold
        // the frame time up.
        run.savedVSync = Graphics::Renderer::GetVSync();
        run.savedTickInterval = AppHost::GetTickInterval();
        Graphics::Renderer::SetVSync(false);
        AppHost::SetTickInterval(0);
        ShowPanel(run, kGraphicsPanel);
        if (run.frameGraph)
        {
            run.frameGraph->SetDomain(0.0f, static_cast<float>(BenchmarkStats::FrameRateRing::kCapacity));
            run.frameGraph->SetXTickInterval(12.0f);
        }
        // GrowGraphRange changes the scale only once the percentile, rounded up, passes this: 20
        // ms keeps it, 23.4 ms gives a range of 24 with ticks of 5.
        run.graphRange = 20;
    }
    else
    {
        ShowPanel(run, kAIPanel);
        // Lifts the pause that Update set during warm-up, since turns have to be played to be
        // measured; a graphics run is not unpaused here.
        if (run.automationDriven)
            SetGameCorePaused(false);
    }
    run.state = BenchmarkSystem::kMeasuring;
}

void EndMeasuring(Run& run)
{
    HidePanel(run);
    if (run.mode == BenchmarkSystem::kGraphics)
    {
        Events::Raise<LocalMachineEvent::BenchmarkEnd>();
        Graphics::Renderer::SetVSync(run.savedVSync);
        AppHost::SetTickInterval(run.savedTickInterval);
        if (run.frameGraph)
            run.frameGraph->DeleteAllDataSets();
    }
    else
    {
        // Without automation the run has neither paused the game core nor set up scripts, so it
        // has nothing to undo here.
        if (!run.automationDriven)
        {
            run.state = BenchmarkSystem::kResults;
            return;
        }
        SetGameCorePaused(true);
    }
    if (run.automationDriven)
    {
        Automation::Stop();
        Automation::UnloadScripts();
    }
    run.state = BenchmarkSystem::kResults;
}

void MeasureFrame(Run& run, float dt)
{
    run.lookAtTimer += dt;
    if (run.lookAtTimer > kLookAtSeconds)
    {
        run.lookAtTimer -= kLookAtSeconds;
        Events::Queue<LocalMachineEvent::BenchmarkToggleLookAt>();
    }
    run.rates.Push(dt > 0.0f ? 1.0f / dt : 0.0f);
    const float averageRate = run.rates.AverageOfNewest(kAverageSamples);
    run.totalSeconds += dt;
    // Added before the count is taken, so frames is at least 1 and the division for AvgText is
    // valid. The histogram gets the same frame, as Percentile99 expects its weight to match the
    // count.
    run.frameTimesMs.push_back(dt * 1000.0f);
    run.histogram.Add(dt * 1000.0f);
    const uint32_t frames = static_cast<uint32_t>(run.frameTimesMs.size());
    run.percentile = run.histogram.Percentile99(frames);
    SetText("FrameText", "%u", frames);
    SetText("FPSText", "%.1f", static_cast<double>(averageRate));
    SetText("CurrText", "%.1fms", averageRate > 0.0f ? 1000.0 / averageRate : 0.0);
    SetText("99thText", "%.1fms", static_cast<double>(run.percentile));
    SetText("AvgText", "%.1fms", run.totalSeconds * 1000.0 / frames);
    BenchmarkStats::GraphRange range{};
    if (BenchmarkStats::GrowGraphRange(run.percentile, run.graphRange, range))
    {
        run.graphRange = range.range;
        if (run.frameGraph)
        {
            run.frameGraph->SetRange(0.0f, static_cast<float>(range.range));
            run.frameGraph->SetYTickInterval(static_cast<float>(range.tick));
            run.frameGraph->SetYNumberInterval(static_cast<float>(range.tick));
        }
    }
    DrawFrameGraph(run);
}

std::string ResultsFolder()
{
    const std::string product = App::GetProductFolder();
    return product.empty() ? std::string() : product + "/Logs";
}

void SendResult(const Run& run)
{
    Telemetry::EventRecord record;
    Telemetry::EventRecord::Init(record, 4);
    Telemetry::EventRecord::SetCategory(record, "BenchmarkResult");
    if (run.mode == BenchmarkSystem::kGraphics)
    {
        const size_t frames = run.frameTimesMs.size();
        Telemetry::EventRecord::SetName(record, "GraphicsBenchmark");
        Telemetry::EventRecord::AddUInt64(record, "Session", EXP_GetTelemetrySessionHash());
        Telemetry::EventRecord::AddFloat(record, "AvgFrameTime",
                                         frames ? static_cast<float>(run.totalSeconds * 1000.0 / frames) : 0.0f);
        Telemetry::EventRecord::AddFloat(record, "99thPercentile", run.percentile);
        Telemetry::EventRecord::AddFloat(record, "TotalTime", static_cast<float>(run.totalSeconds));
        Telemetry::EventRecord::AddInt64(record, "TotalFrames", static_cast<int64_t>(frames));
    }
    else
    {
        const size_t turns = run.turnTimes.size();
        Telemetry::EventRecord::SetName(record, "AIBenchmark");
        Telemetry::EventRecord::AddUInt64(record, "Session", EXP_GetTelemetrySessionHash());
        Telemetry::EventRecord::AddFloat(record, "AvgTurnTime",
                                         turns ? static_cast<float>(run.totalSeconds * 1000.0 / turns) : 0.0f);
        Telemetry::EventRecord::AddFloat(record, "TotalTime", static_cast<float>(run.totalSeconds));
    }
    Telemetry::QueueEvent(record);
}

void ShowResults(Run& run, const std::string& fileName)
{
    if (run.mode == BenchmarkSystem::kGraphics)
    {
        ShowPanel(run, kGraphicsResultsPanel);
        const size_t frames = run.frameTimesMs.size();
        SetText("GraphicsResultsFileText", "%s", fileName.c_str());
        SetText("ResultsAvgText", "%.3fms", frames ? run.totalSeconds * 1000.0 / frames : 0.0);
        SetText("Results99thText", "%.3fms", static_cast<double>(run.percentile));
        DrawDistribution(run);
    }
    else
    {
        ShowPanel(run, kAIResultsPanel);
        const size_t turns = run.turnTimes.size();
        SetText("AIResultsFileText", "%s", fileName.c_str());
        SetText("AIResultsAvg", "%.2f", turns ? run.totalSeconds / turns : 0.0);
    }
}

void Finish(Run& run)
{
    const std::string folder = ResultsFolder();
    const std::string fileName = run.name + ".csv";
    Serialization::FileOutputStream file;
    bool opened = false;
    if (!folder.empty())
    {
        Platform::CreateDirectory(folder.c_str());
        opened = file.Open((folder + "/" + fileName).c_str()) == 0 && file.IsValid();
    }
    if (opened)
    {
        // "%.5f" with a '.' whatever the process locale.
        static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
        // uselocale changes the calling thread only, and the old locale must be put back below, or
        // later formatting on this thread would use the "C" numbers.
        const locale_t old = uselocale(c);
        const std::vector<float>& values = run.mode == BenchmarkSystem::kGraphics ? run.frameTimesMs : run.turnTimes;
        std::string text;
        char line[64];
        for (float value : values)
        {
            // The longest finite float takes 47 characters here with its sign and newline, so n
            // stays within line. 16.6667 is written as 16.66670; frame times are in ms, turn times
            // in seconds.
            const int n = std::snprintf(line, sizeof line, "%.5f\n", static_cast<double>(value));
            text.append(line, static_cast<size_t>(n));
        }
        uselocale(old);
        if (file.Write(text.data(), text.size()) != 0)
            Platform::LogLinePrintf(u"Benchmark.log", " Writing %s failed.\r\n", fileName.c_str());
    }
    else
    {
        Platform::LogLinePrintf(u"Benchmark.log", " Could not create %s in the Logs folder.\r\n", fileName.c_str());
    }
    // Sent before Stop below, which clears both the figures and the automation flag.
    if (run.automationDriven)
        SendResult(run);
    if (run.fromCommandLine)
    {
        // Stop does the work of EndMeasuring itself, as the state is still kMeasuring, and for a
        // run driven by automation it queues UserConfirmedClose; no results panel is shown.
        BenchmarkSystem::Stop();
    }
    else
    {
        EndMeasuring(run);
        ShowResults(run, fileName);
    }
    file.Close();
}

bool BudgetsLeft(const Run& run)
{
    // The first budget to run out ends the run. A budget of 0 from the start means that nothing is
    // measured and Finish runs on the first update after warm-up.
    return run.framesLeft != 0 && run.turnsLeft != 0 && run.timeLeft > 0.0f;
}
} // namespace

std::string BenchmarkSystem::DefaultResultName()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. The name is in local time
    // to the second, so two runs within one second get the same name.
    std::snprintf(name, sizeof name, "Benchmark-%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return name;
}

bool BenchmarkSystem::IsPlainResultName(const char* name)
{
    if (!name || !name[0] || name[0] == '.')
        return false;
    const std::string text(name);
    if (text.size() > kMaxPlainNameLength || text.find("..") != std::string::npos)
        return false;
    // Unsigned, so that bytes of 0x80 and up in UTF-8 names pass; as signed values they would be
    // below 0x20 and be refused. "run.1" is accepted, while "a..b" and "logs/run" are not.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return false;
    return true;
}

void BenchmarkSystem::Start(int32_t mode, int32_t warmUpFrames, int32_t frames, int32_t turns, float seconds,
                            const char* name)
{
    Run& run = GetRun();
    const PanelLocks locks(run);
    // An older run is ended in full first, so that its saved renderer settings are restored and
    // its listeners and context are gone before new ones are made.
    if (run.state != kIdle)
        Stop();
    run.frameTimesMs.clear();
    run.histogram.Reset();
    run.rates.Reset();
    run.totalSeconds = 0.0;
    run.percentile = 0.0f;
    run.turnTimer = 0.0f;
    run.turnTimes.clear();
    run.lookAtTimer = 0.0f;
    // At least one warm-up update takes place, even for 0 or a negative count.
    run.warmUpFrames = warmUpFrames > 1 ? warmUpFrames : 1;
    run.mode = mode == kAI ? kAI : kGraphics;
    run.framesLeft = frames;
    run.turnsLeft = turns;
    // A negative time means no limit, which callers pass as -1; 0 is a spent budget, not an
    // unlimited one.
    run.timeLeft = seconds < 0.0f ? kUnlimitedTime : seconds;
    // The name becomes a file in Logs: only a plain file name is taken.
    if (name && name[0] && !IsPlainResultName(name))
    {
        run.name = DefaultResultName();
        KilnUI::UILogF(nullptr, "Benchmark name refused (not a plain file name); using %s", run.name.c_str());
        Platform::LogLinePrintf(u"Benchmark.log", " Benchmark name refused; using %s.\r\n", run.name.c_str());
    }
    else
    {
        run.name = name && name[0] ? std::string(name).substr(0, kMaxNameLength) : DefaultResultName();
    }
    Trace("Start " + std::to_string(run.mode) + " " + run.name);
    CreateContext(run);
    Listen(run, true);
    // Published last: a reader without the lock sees warming up once the run is set up, and from
    // here Update drives the run through measuring to its results.
    run.state = kWarmingUp;
}

void BenchmarkSystem::StartForFrames(int32_t mode, int32_t warmUpFrames, int32_t frames, const char* name)
{
    Trace("StartForFrames " + std::to_string(frames) + " " + (name ? name : ""));
    Start(mode, warmUpFrames, frames, kNoLimit, -1.0f, name);
}

void BenchmarkSystem::Update(float seconds, bool stillLoading)
{
    Run& run = GetRun();
    // Every frame: the locks only while a run goes on.
    if (run.state != kWarmingUp && run.state != kMeasuring)
        return;
    const PanelLocks locks(run);
    // Looked at again now that the locks are held, as another thread can have stopped or finished
    // the run since the first test.
    if (run.state == kWarmingUp)
    {
        if (run.automationDriven)
        {
            SetGameCorePaused(true);
            if (run.panel == kNoPanel)
                ShowPanel(run, kWaitingPanel);
        }
        // Loading frames do not use up the warm-up count, so it covers frames after the load.
        if (stillLoading)
            return;
        if (--run.warmUpFrames <= 0)
            BeginMeasuring(run);
        // The update that begins measuring is not measured: its seconds belong to warm-up. The
        // next call gives the first figure.
        return;
    }
    if (run.state != kMeasuring)
        return;
    // A turn activated between two updates can have spent the last budget; the run then finishes
    // without adding this frame.
    if (BudgetsLeft(run))
    {
        static std::atomic<uint64_t> counter{0};
        Platform::ProfileScope scope("BenchmarkSystem_Update", 0.001, &counter);
        if (run.mode == kGraphics)
        {
            MeasureFrame(run, seconds);
        }
        else
        {
            run.totalSeconds += seconds;
            run.turnTimer += seconds;
            SetText("TimeText", "%.2f", run.totalSeconds);
            SetText("TurnsPassed", "%u", static_cast<uint32_t>(run.turnTimes.size() + 1));
        }
        if (run.framesLeft != kNoLimit)
            --run.framesLeft;
        if (run.timeLeft != kUnlimitedTime)
            run.timeLeft -= seconds;
    }
    // Tested again after the counting, so the run ends in the same update as its last frame: with
    // frames = 2, the second measured update finishes it.
    if (!BudgetsLeft(run))
        Finish(run);
}

void BenchmarkSystem::OnPlayerTurnActivated(const void* payload)
{
    const auto* turn = static_cast<const GameCoreEvent::PlayerTurnActivated::Data*>(payload);
    Run& run = GetRun();
    // Takes the run's lock alone, because nothing here touches a panel. Ending the run needs the
    // UI lock first, so a spent turn budget is left for the next Update to act on.
    std::lock_guard<std::recursive_mutex> guard(run.lock);
    if (!turn || run.state != kMeasuring || turn->m_iValue != GameCore::GetLocalObserverID() || turn->m_iValue2 == 0)
        return;
    if (run.turnsLeft != kNoLimit)
        --run.turnsLeft;
    if (run.mode == kAI)
    {
        // A turn's length runs from the previous counted activation to this one; the first runs
        // from the start of measuring.
        run.turnTimes.push_back(run.turnTimer);
        run.turnTimer = 0.0f;
    }
}

namespace
{
// What every end of a run does last: its figures, panels and listeners go.
void EndRun(Run& run)
{
    // Assigning new vectors gives the memory back, which clear() would not. The name and the
    // percentile stay, so their getters still answer until the next Start.
    run.frameTimesMs = std::vector<float>();
    run.histogram.Reset();
    run.turnTimes = std::vector<float>();
    DestroyContext(run);
    Listen(run, false);
    run.automationDriven = false;
    run.state = BenchmarkSystem::kIdle;
}
} // namespace

void BenchmarkSystem::Stop()
{
    Run& run = GetRun();
    const PanelLocks locks(run);
    if (run.state == kIdle)
        return;
    // Copied because EndMeasuring moves the state to kResults; the test below has to tell a run
    // that already showed its results from one cut short while measuring.
    const int32_t state = run.state;
    if (state == kMeasuring)
        EndMeasuring(run);
    HidePanel(run);
    if (state == kResults && run.mode == kGraphics && run.distribution)
        run.distribution->DeleteAllDataSets();
    if (run.automationDriven)
    {
        // Lifts the pause left by warm-up or EndMeasuring. The close or the menu exit is queued
        // rather than raised here, while both locks are held.
        SetGameCorePaused(false);
        if (run.fromCommandLine)
            Events::Queue<LocalMachineEvent::UserConfirmedClose>();
        else
            Events::Queue<LocalMachineEvent::ExitToMainMenu>();
    }
    EndRun(run);
    Trace("Stop");
}

// Ends a run without Stop's further effects: no event is queued, and EndMeasuring is not called,
// so the renderer, the tick interval and automation are left as they are.
void BenchmarkSystem::Shutdown()
{
    Run& run = GetRun();
    const PanelLocks locks(run);
    if (run.state == kIdle)
        return;
    HidePanel(run);
    EndRun(run);
    Trace("Shutdown");
}

bool BenchmarkSystem::IsRunning()
{
    // One read serves both comparisons, so a change between them cannot give a mixed answer.
    // Results being shown do not count as running.
    const int32_t state = GetState();
    return state == kWarmingUp || state == kMeasuring;
}

bool BenchmarkSystem::IsMeasuring()
{
    return GetState() == kMeasuring;
}

int32_t BenchmarkSystem::GetState()
{
    return GetRun().state.load();
}

int32_t BenchmarkSystem::GetMode()
{
    return GetRun().mode.load();
}

bool BenchmarkSystem::IsAutomationDriven()
{
    return GetRun().automationDriven.load();
}

std::string BenchmarkSystem::GetResultName()
{
    Run& run = GetRun();
    std::lock_guard<std::recursive_mutex> guard(run.lock);
    return run.name;
}

float BenchmarkSystem::GetPercentile99()
{
    Run& run = GetRun();
    std::lock_guard<std::recursive_mutex> guard(run.lock);
    return run.percentile;
}

void BenchmarkSystem::ResetForTests()
{
    // Called before the run's lock is taken: Stop takes the UI lock first, and holding the run's
    // lock here would reverse that order.
    Stop();
    Run& run = GetRun();
    std::lock_guard<std::recursive_mutex> guard(run.lock);
    run.fromCommandLine = false;
}

KilnUI::ContextBase* BenchmarkSystem::GetContext()
{
    Run& run = GetRun();
    std::lock_guard<std::recursive_mutex> guard(run.lock);
    // The pointer is good only until the run ends, since EndRun destroys the context; the lock
    // does not cover its later use.
    return run.context;
}

std::vector<float> BenchmarkSystem::GetFrameTimesMs()
{
    Run& run = GetRun();
    std::lock_guard<std::recursive_mutex> guard(run.lock);
    return run.frameTimesMs;
}

void BenchmarkSystem::SetupAutomation(const char* saveName, int32_t saveDirectory)
{
    Run& run = GetRun();
    std::lock_guard<std::recursive_mutex> guard(run.lock);
    Automation::ClearParameterSet("Startup");
    Automation::AddScripts("Startup", "Automation_StandardTests.lua; Automation_BenchmarkCamera.lua");
    // Set before Start, so that warm-up already pauses the game core and shows the waiting panel.
    run.automationDriven = true;
    Automation::SetParameterText("Startup", "RunTests/Test", "PlayGame");
    Automation::SetParameterInt("Startup", "RunTests/Turns", 50);
    Automation::SetParameterBool("Startup", "RunTests/Force3DView", true);
    Automation::SetParameterInt("Startup", "RunTests/GameSeed", 0xdeadbeef);
    Automation::SetParameterText("Startup", "RunTests/QuickMovement", "TRUE");
    Automation::SetParameterText("Startup", "RunTests/QuickCombat", "TRUE");
    SaveRequest request;
    request.m_iLocation = SAVE_LOCATION_LOCAL_STORAGE;
    request.m_iDirectory = saveDirectory;
    const std::u16string wide = Platform::Utf8ToUtf16(saveName ? saveName : "");
    // The save is loaded only if SaveExists returns 0; otherwise the test set above stays
    // PlayGame, with a fixed map seed. A null name counts as empty, so saveName is not null in the
    // branch that passes it on.
    if (wide.empty() || GameCoreSerializer::SaveExists(wide.c_str(), request) != 0)
    {
        Automation::SetParameterInt("Startup", "RunTests/MapSeed", 0xbaaaaaad);
    }
    else
    {
        Automation::SetParameterText("Startup", "RunTests/Test", "LoadGame");
        Automation::SetParameterText("Startup", "RunTests/SaveName", saveName);
        Automation::SetParameterInt("Startup", "RunTests/SaveDirectory", saveDirectory);
    }
    Events::Queue<LocalMachineEvent::RunBenchmark>();
}

void BenchmarkSystem::ParseCommandLine(int32_t argumentCount, char** arguments)
{
    const CommandLine options = ReadCommandLine(argumentCount, arguments);
    if (!options.present)
        return;
    Run& run = GetRun();
    // This runs on the start-up job's thread: the debug context may be created meanwhile, under
    // this lock and then the UI lock.
    Platform::SpinLock& contexts = App::DebugUI::ContextCreationLock();
    // Taken before PanelLocks so that both threads lock in the same order; the reverse could leave
    // each waiting for the other. Yielding lets the holder run while this thread waits.
    while (!contexts.TryLock())
        sched_yield();
    const PanelLocks locks(run);
    SetupAutomation(options.mode == kAI ? "AIBenchmark.Vlq6Save" : "GraphicsBenchmark.Vlq6Save",
                    SAVE_DIRECTORY_BENCHMARK);
    // Without a time the -1 means no limit. Start also checks the file name: one with a slash in
    // it is replaced by the default.
    Start(options.mode, 128, options.frames, options.turns, options.hasTime ? options.seconds : -1.0f,
          options.name.c_str());
    // Set again after Start, which clears the flag if it had to stop an older run first.
    run.automationDriven = true;
    run.fromCommandLine = true;
    contexts.Unlock();
}
