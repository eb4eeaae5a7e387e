/*
 * Runs the debug console: a layout loaded as its own context, with a log, a command line with
 * history, and debug labels grouped by a context key. Initialize subscribes the handlers and loads
 * the layout, then keeps it only if a known control is found; Shutdown undoes this. A committed
 * line is queued as an input event and comes back through OnInputEvent to RunCommand, which echoes
 * it to the log; output events go to AddLogLine. The control pointers refer into the loaded tree,
 * so a reload looks them up again, and some may be null.
 */
#include "KilnUI/Managers/DebugContext.h"

#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/Button/CheckBoxControl.h"
#include "KilnUI/Controls/Containers/ScrollPanelControl.h"
#include "KilnUI/Controls/EditBox/EditBoxControl.h"
#include "KilnUI/Controls/Grid/GridControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/InstanceMap.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Managers/Diagnostics.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/UILog.h"
#include "Platform/Log.h"
#include "Platform/Utf.h"

#include <atomic>
#include <filesystem>
#include <cctype>
#include <cstring>
#include <mutex>

namespace KilnUI
{
namespace
{
constexpr uint32_t kKeyNumpad0 = 37;
constexpr uint32_t kKeyUp = 84;
constexpr uint32_t kKeyDown = 86;
constexpr uint32_t kKeyReturn = 102;
// A character code, the ASCII backtick, unlike the key codes above; FilterInput compares it with
// character messages.
constexpr uint32_t kGraveAccent = 96;
constexpr uint8_t kTypeKeyUp = 1;
constexpr uint8_t kTypeCharacter = 2;
constexpr char16_t kDefaultLayout[] = u"../../Assets/KilnUI_Assets/DebugContext";

std::atomic<bool> g_consoleEnabled{false};
// Guards PathOverride, which one thread may set while another reads; GetLayoutPath therefore
// returns a copy.
std::mutex g_pathLock;

std::u16string& PathOverride()
{
    static std::u16string path;
    return path;
}

// The control registered under `name` when it has the kind `type`; any kind when type < 0.
ControlBase* FindOfType(const ContextBase* context, const char* name, int type)
{
    ControlBase* control = context->FindRegisteredControl(name);
    // The kind test is what makes the static_casts in LookUpControls valid; a control of the right
    // name but another kind counts as missing.
    return control && (type < 0 || control->GetType() == type) ? control : nullptr;
}

void OnCheckChanged(void* target, const ButtonCallbackData* data)
{
    auto* console = static_cast<DebugContext*>(target);
    if (data && data->m_pButton && data->m_pButton->GetID() && std::strcmp(data->m_pButton->GetID(), "LogCheck") == 0)
        console->OnLogCheck();
    else
        console->OnSubPanelCheck();
}

void OnEditCommit(void* object, const EditBoxControl::CommitRecord* record)
{
    if (record && record->m_pText)
        static_cast<DebugContext*>(object)->OnCommit(record->m_pText);
}

bool OnEditKey(void* object, const EditBoxControl::KeyRecord* record)
{
    // Negative keys stop here, before the cast would turn -1 into 4294967295.
    return record && record->m_iKey >= 0 &&
           static_cast<DebugContext*>(object)->OnKey(static_cast<uint32_t>(record->m_iKey));
}

// The stack's size and the panel's internal size follow the lines; the view goes to the end.
void Relayout(ControlBase* control)
{
    if (!control)
        return;
    control->CalculateSize();
    control->ReprocessAnchoring();
}

// Compares whole words, ignoring case in text; word itself must be given in lower case. "HELP"
// equals "help", while "hel" and "help me" do not.
bool SameWord(const char* text, const char* word)
{
    for (; *text && *word; ++text, ++word)
        if (std::tolower(static_cast<unsigned char>(*text)) != *word)
            return false;
    return *text == 0 && *word == 0;
}
} // namespace

// Length of the longest prefix of at most maxBytes that does not split a UTF-8 character. For the
// bytes 61 C3 A9 and a limit of 2, text[2] is the continuation byte A9, so the cut moves back to 1
// and drops the whole two-byte character.
size_t Utf8CutLength(const char* text, size_t maxBytes)
{
    if (!text)
        return 0;
    size_t length = strnlen(text, maxBytes + 1);
    if (length <= maxBytes)
        return length;
    length = maxBytes;
    // Step back over continuation bytes to the start of the cut sequence.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

void DebugContext::SetConsoleEnabled(bool enabled)
{
    g_consoleEnabled = enabled;
}

bool DebugContext::IsConsoleEnabled()
{
    return g_consoleEnabled;
}

// A null or empty path brings the default layout back. Initialize reads the path, so a change does
// not touch a console already loaded.
void DebugContext::SetDebugContextPath(const char16_t* path)
{
    std::lock_guard<std::mutex> guard(g_pathLock);
    PathOverride().clear();
    if (!path)
        return;
    for (size_t i = 0; path[i] && i < kMaxPathCharacters; ++i)
        PathOverride().push_back(path[i]);
}

std::u16string DebugContext::GetLayoutPath()
{
    std::lock_guard<std::mutex> guard(g_pathLock);
    return PathOverride().empty() ? std::u16string(kDefaultLayout) : PathOverride();
}

DebugContext::DebugContext()
{
    std::memset(m_History, 0, sizeof m_History);
    std::memset(m_EditBuffer, 0, sizeof m_EditBuffer);
    // A cursor on m_EditBuffer means that no history entry is being browsed; m_pHistoryEnd equal
    // to m_History means that the history is empty. The history methods rely on both.
    m_pHistoryCursor = m_EditBuffer;
    m_pHistoryEnd = m_History;
}

DebugContext::~DebugContext()
{
    Shutdown();
}

// The console's layout file as the manager resolves it exists inside the content folders. A
// program may ship no console layout: that is the inactive console, not a refused read.
static bool ConsoleLayoutAvailable(const std::u16string& base)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (!manager)
        return true;
    std::u16string name = base;
    // The extension is added for this test; the context is given the base name as it stands.
    if (name.find(u".xml") == std::u16string::npos && name.find(u".XML") == std::u16string::npos)
        name += u".xml";
    char16_t resolved[FileSystem::PathBuffer::kCapacity] = {};
    manager->RedirectFilePath(name.c_str(), resolved, FileSystem::PathBuffer::kCapacity);
    std::error_code error;
    // The content-folder test comes first, so a path outside those folders is not looked up on
    // disk. The error_code form makes a file system error count as no file instead of throwing.
    return manager->IsInsideContentRoots(resolved) &&
           std::filesystem::is_regular_file(std::filesystem::path(resolved), error);
}

void DebugContext::Initialize(int32_t layer)
{
    // After a refused layout both are clear again, so Initialize may be called once more.
    if (m_bInitialized || m_pContext)
        return;
    m_iLayer = layer;
    const std::u16string layout = GetLayoutPath();
    if (!ConsoleLayoutAvailable(layout))
    {
        LogUI("Debug console: no layout '%s' in the content folders; the console stays inactive\r\n",
              Platform::Utf16ToUtf8(layout.c_str()).c_str());
        return;
    }
    // Subscribed before the context is built, so its ContextLoaded event cannot be missed.
    Events::Subscribe<UIEvent::ToggleDebugUI, &DebugContext::OnToggleEvent>(this);
    Events::Subscribe<UIEvent::DebugConsoleOutput, &DebugContext::OnOutputEvent>(this);
    Events::Subscribe<UIEvent::DebugConsoleInput, &DebugContext::OnInputEvent>(this);
    Events::Subscribe<UIEvent::ContextLoaded, &DebugContext::OnContextLoaded>(this);
    m_pContext = ContextBase::Create();
    if (m_pContext)
    {
        m_pContext->SetBaseFileName(layout.c_str());
        m_pContext->Initialize();
    }
    const char* refusal = nullptr;
    if (!m_pContext || m_pContext->GetNumChildren() <= 0)
        refusal = "gives no controls";
    else
    {
        // Wired now, so lines printed before the load event's publish are kept; the event rewires.
        LookUpControls();
        if (!HasAnyControl())
            refusal = "has none of the console's named controls of their kind";
    }
    if (refusal)
    {
        // A layout that cannot be read or holds nothing the console uses: the console stays inert.
        LogUI("Debug console: layout '%s' %s; the console stays inactive\r\n",
              Platform::Utf16ToUtf8(layout.c_str()).c_str(), refusal);
        Unsubscribe();
        UnloadContext();
        return;
    }
    // Joins the roots only after the layout proved usable, so the manager does not update a
    // refused one.
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
        manager->AddRootContext(m_pContext);
    // A negative layer becomes 0, since the unsigned cast would make -1 the highest value.
    m_pContext->SetLayer(static_cast<uint32_t>(layer < 0 ? 0 : layer));
    std::memset(m_History, 0, sizeof m_History);
    std::memset(m_EditBuffer, 0, sizeof m_EditBuffer);
    m_pHistoryCursor = m_EditBuffer;
    m_pHistoryEnd = m_History;
    m_bInitialized = true;
}

// One control is enough for the console to run. A control pointer added to the class belongs in
// this list and in UnloadContext.
bool DebugContext::HasAnyControl() const
{
    return m_pMainStack || m_pLogGrid || m_pLogScroll || m_pLogStack || m_pConsoleEdit || m_pLogCheck ||
           m_pSubPanelCheck || m_pConsoleGrid || m_pRadioGrid || m_pRadioStack || m_pPanelMux;
}

// Each Bind must name the same method and object as the subscription in Initialize; a handler
// added there needs its line here, or the event could still reach this object after it is gone.
void DebugContext::Unsubscribe()
{
    Events::Unsubscribe<UIEvent::ToggleDebugUI>(Events::ListenerDelegate::Bind<&DebugContext::OnToggleEvent>(this));
    Events::Unsubscribe<UIEvent::DebugConsoleOutput>(
        Events::ListenerDelegate::Bind<&DebugContext::OnOutputEvent>(this));
    Events::Unsubscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate::Bind<&DebugContext::OnInputEvent>(this));
    Events::Unsubscribe<UIEvent::ContextLoaded>(Events::ListenerDelegate::Bind<&DebugContext::OnContextLoaded>(this));
}

void DebugContext::UnloadContext()
{
    // Cleared before the tree goes, because the labels and controls belong to it.
    m_LogLines.clear();
    m_pMainStack = m_pLogGrid = m_pLogStack = m_pConsoleGrid = m_pRadioGrid = m_pRadioStack = m_pPanelMux = nullptr;
    m_pLogScroll = nullptr;
    m_pConsoleEdit = nullptr;
    m_pLogCheck = m_pSubPanelCheck = nullptr;
    if (!m_pContext)
        return;
    // Taken out of the roots before it is destroyed, so the manager's walks do not meet a dead
    // context.
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
        manager->RemoveRootContext(m_pContext);
    m_pContext->Shutdown();
    m_pContext->DestroyControl();
    m_pContext = nullptr;
}

void DebugContext::Shutdown()
{
    // Runs even when not initialised, since AddDebugLabel accepts labels without a context, and
    // before UnloadContext, while the labels can still be detached from their parent.
    DestroyDebugLabels();
    m_iLayer = -1;
    if (!m_bInitialized)
        return;
    Unsubscribe();
    UnloadContext();
    m_bInitialized = false;
    // Otherwise the first load after a new Initialize would pass for a reload.
    m_bLoadSeen = false;
    m_iLayer = -1;
}

void DebugContext::LookUpControls()
{
    if (!m_pContext)
        return;
    const ContextBase* context = m_pContext;
    m_pMainStack = FindOfType(context, "MainStack", ControlBase::TYPE_STACK);
    m_pLogGrid = FindOfType(context, "LogGrid", GridControl::kTypeCode);
    m_pLogScroll = static_cast<ScrollPanelControl*>(FindOfType(context, "LogScroll", ScrollPanelControl::kTypeCode));
    m_pLogStack = FindOfType(context, "LogStack", ControlBase::TYPE_STACK);
    m_pConsoleEdit = static_cast<EditBoxControl*>(FindOfType(context, "ConsoleEdit", EditBoxControl::kTypeCode));
    m_pLogCheck = static_cast<CheckBoxControl*>(FindOfType(context, "LogCheck", CheckBoxControl::kTypeCode));
    m_pSubPanelCheck = static_cast<CheckBoxControl*>(FindOfType(context, "SubPanelCheck", CheckBoxControl::kTypeCode));
    m_pConsoleGrid = FindOfType(context, "ConsoleGrid", GridControl::kTypeCode);
    m_pRadioGrid = FindOfType(context, "RadioGrid", GridControl::kTypeCode);
    m_pRadioStack = FindOfType(context, "RadioStack", ControlBase::TYPE_STACK);
    m_pPanelMux = FindOfType(context, "PanelMux", -1);
    if (m_pConsoleEdit)
    {
        m_pConsoleEdit->SetCommitHandler(this, &OnEditCommit);
        m_pConsoleEdit->SetKeyHandler(this, &OnEditKey);
    }
    for (CheckBoxControl* check : {m_pLogCheck, m_pSubPanelCheck})
        if (check)
            check->SetNativeCheckHandler(ButtonCallback{this, &OnCheckChanged});
}

void DebugContext::OnContextLoaded(const void* payload)
{
    const auto* loaded = static_cast<const UIEvent::UIE_ContextLoadedData*>(payload);
    if (!m_pContext || !loaded || loaded->m_pContext != m_pContext)
        return;
    // A reload built a new tree: the old line labels went with the old one, the identifier
    // labels (not the layout's) were let go and join the new one.
    if (m_bLoadSeen)
    {
        m_LogLines.clear();
        for (auto& entry : m_DebugLabels)
            for (TextControl* label : entry.second)
                if (!label->GetParent())
                    m_pContext->AddChild(label);
    }
    m_bLoadSeen = true;
    LookUpControls();
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
    {
        const int32_t layer = manager->GetLayerIndex(KilnUI_UIManager::kDebugLayer);
        m_pContext->SetLayer(static_cast<uint32_t>(layer < 0 ? 0 : layer));
    }
}

// Contexts without an id, and a null context, share one key.
uint32_t DebugContext::LabelKey(const ContextBase* context)
{
    const char* id = context ? context->GetID() : nullptr;
    return HashName(id ? id : "");
}

// Takes over the label: RemoveDebugLabels or DestroyDebugLabels destroys it later. A key has one
// entry in the list, so removal can stop at the first match.
void DebugContext::AddDebugLabel(uint32_t contextKey, TextControl* label)
{
    if (!label)
        return;
    if (m_pContext)
        m_pContext->AddChild(label);
    for (auto& [key, labels] : m_DebugLabels)
        if (key == contextKey)
        {
            labels.push_back(label);
            return;
        }
    m_DebugLabels.push_back({contextKey, {label}});
}

void DebugContext::RemoveDebugLabels(uint32_t contextKey)
{
    for (auto it = m_DebugLabels.begin(); it != m_DebugLabels.end(); ++it)
        if (it->first == contextKey)
        {
            for (TextControl* label : it->second)
            {
                // The parent test passes over labels that a reload let go, which are no longer
                // children.
                if (m_pContext && label->GetParent() == m_pContext)
                    m_pContext->RemoveChild(label);
                label->DestroyControl();
            }
            m_DebugLabels.erase(it);
            // erase invalidates the iterator, so the loop must end here.
            return;
        }
}

size_t DebugContext::GetDebugLabelCount(uint32_t contextKey) const
{
    for (const auto& [key, labels] : m_DebugLabels)
        if (key == contextKey)
            return labels.size();
    return 0;
}

void DebugContext::DestroyDebugLabels()
{
    for (auto& entry : m_DebugLabels)
        for (TextControl* label : entry.second)
        {
            if (m_pContext && label->GetParent() == m_pContext)
                m_pContext->RemoveChild(label);
            label->DestroyControl();
        }
    m_DebugLabels.clear();
}

bool DebugContext::IsShown() const
{
    return m_pContext && !m_pContext->IsHidden() && (!m_pMainStack || !m_pMainStack->IsHidden());
}

bool DebugContext::IsCommandLineFocused() const
{
    return m_pConsoleEdit && m_pConsoleEdit->HasFocus();
}

// Focus follows the panel; it is dropped only if the edit box holds it, so hiding does not take it
// from another control.
void DebugContext::ShowPanel(bool show)
{
    if (m_pMainStack)
        m_pMainStack->SetHide(!show);
    if (!m_pConsoleEdit)
        return;
    if (show)
        m_pConsoleEdit->TakeFocus();
    else if (m_pConsoleEdit->HasFocus())
        m_pConsoleEdit->DropFocus();
}

void DebugContext::OnToggleDebugUI()
{
    if (!IsConsoleEnabled() || !m_pContext)
        return;
    // Shown means the context and its panel: a visible context with a hidden panel opens.
    const bool show = !IsShown();
    m_pContext->SetHide(!show);
    ShowPanel(show);
}

// Handles two messages: the backtick character flips the panel, and releasing Return while it is
// shown moves focus to the command line. Both give true, even when the control to act on is
// absent. The context's own hidden state is left alone, unlike in OnToggleDebugUI.
bool DebugContext::FilterInput(const InputStruct& input)
{
    if (!IsConsoleEnabled() || !m_bInitialized)
        return false;
    const bool panelShown = m_pMainStack && !m_pMainStack->IsHidden();
    if (input.m_uMessageType == kTypeCharacter && input.GetKey() == kGraveAccent)
    {
        if (m_pMainStack)
            ShowPanel(!panelShown);
        return true;
    }
    if (input.m_uMessageType == kTypeKeyUp && input.GetKey() == kKeyReturn && panelShown)
    {
        if (m_pConsoleEdit)
            m_pConsoleEdit->TakeFocus();
        return true;
    }
    return false;
}

void DebugContext::OnOutputEvent(const void* payload)
{
    const auto* output = static_cast<const UIEvent::UIE_DebugConsoleOutputData*>(payload);
    // The record's text may fill its field without a terminator.
    char line[kLineBytes + 1] = {};
    // The buffer is zeroed and one byte longer than kLineBytes, so its last byte ends the string
    // as long as the field has at most kLineBytes.
    std::memcpy(line, output->m_szText, sizeof output->m_szText);
    AddLogLine(line);
}

void DebugContext::OnInputEvent(const void* payload)
{
    const auto* input = static_cast<const UIEvent::UIE_DebugConsoleInputData*>(payload);
    char line[kLineBytes + 1] = {};
    std::memcpy(line, input->m_szText, sizeof input->m_szText);
    RunCommand(line);
}

void DebugContext::SetEditText(const char* text)
{
    if (m_pConsoleEdit)
        m_pConsoleEdit->SetText(text ? text : "");
}

const char* DebugContext::GetEditText() const
{
    return m_pConsoleEdit ? m_pConsoleEdit->GetText().c_str() : "";
}

void DebugContext::OnCommit(const char* text)
{
    if (!text || !*text)
        return;
    // One bound for what is posted, stored and copied back: a line keeps its first 255 bytes.
    const size_t length = Utf8CutLength(text, kLineBytes - 1);
    char line[kLineBytes] = {};
    std::memcpy(line, text, length);

    // Queued rather than run at once: the command runs when the event comes back to OnInputEvent.
    if (auto input = Events::Queue<UIEvent::DebugConsoleInput>())
        SplitWords(input->m_uWordCount, input->m_szText, sizeof input->m_szText, line);

    // Newest first; whole entries only, the oldest that no longer fit are dropped.
    const size_t entry = length + 1;
    size_t kept = 0;
    const size_t used = GetHistoryUsed();
    // Counts the old bytes that fit behind the new entry. With "b" and "a" stored (4 bytes with
    // their NULs) and "cd" committed, entry is 3; in a buffer of 6, "b" gives 2 + 3 = 5 and stays,
    // "a" gives 4 + 3 = 7 and is dropped.
    while (kept < used)
    {
        const size_t next = kept + std::strlen(m_History + kept) + 1;
        if (next + entry > kHistoryBytes)
            break;
        kept = next;
    }
    // memmove, since the ranges may overlap, and before the copy below, which overwrites the
    // front.
    std::memmove(m_History + entry, m_History, kept);
    std::memcpy(m_History, line, entry);
    std::memset(m_History + entry + kept, 0, kHistoryBytes - entry - kept);
    m_pHistoryEnd = m_History + entry + kept;

    std::memset(m_EditBuffer, 0, sizeof m_EditBuffer);
    m_pHistoryCursor = m_EditBuffer;
    if (m_pConsoleEdit)
        m_pConsoleEdit->ClearString();
}

// Steps to the next older entry and stays on the oldest. The first step saves the typed text in
// m_EditBuffer, so HistoryNewer can bring it back.
void DebugContext::HistoryOlder()
{
    if (!m_pConsoleEdit || m_pHistoryEnd == m_History)
        return;
    if (m_pHistoryCursor == m_EditBuffer)
    {
        const std::string& current = m_pConsoleEdit->GetText();
        const size_t length = Utf8CutLength(current.c_str(), kLineBytes - 1);
        std::memset(m_EditBuffer, 0, sizeof m_EditBuffer);
        std::memcpy(m_EditBuffer, current.data(), length);
        m_pHistoryCursor = m_History;
    }
    else
    {
        // With "cd" and "b" stored (5 bytes) the cursor goes from 0 to 3; the next step would be
        // 5, the end, so it stays on "b".
        const char* next = m_pHistoryCursor + std::strlen(m_pHistoryCursor) + 1;
        if (next < m_pHistoryEnd)
            m_pHistoryCursor = next;
    }
    m_pConsoleEdit->SetText(m_pHistoryCursor);
}

void DebugContext::HistoryNewer()
{
    if (!m_pConsoleEdit)
        return;
    if (m_pHistoryCursor == m_EditBuffer)
    {
        m_pConsoleEdit->ClearString();
        return;
    }
    // From the newest entry back to the text saved by HistoryOlder.
    if (m_pHistoryCursor == m_History)
    {
        m_pHistoryCursor = m_EditBuffer;
    }
    else
    {
        // Back over the previous entry's NUL to its start.
        const char* start = m_pHistoryCursor - 1;
        // From "b" at offset 3, behind "cd", start begins on the NUL at 2 and walks back to 0,
        // where the front of the buffer stops it.
        while (start > m_History && start[-1] != 0)
            --start;
        m_pHistoryCursor = start;
    }
    m_pConsoleEdit->SetText(m_pHistoryCursor);
}

bool DebugContext::OnKey(uint32_t keyCode)
{
    switch (keyCode)
    {
    case kKeyNumpad0:
        ShowPanel(false);
        return true;
    case kKeyUp:
        HistoryOlder();
        return true;
    case kKeyDown:
        HistoryNewer();
        return true;
    default:
        return false;
    }
}

void DebugContext::AddLogLine(const char* text)
{
    if (!m_pLogStack || !m_pContext)
        return;
    TextControl* label = nullptr;
    if (m_LogLines.size() >= kMaxLogLines)
    {
        // The oldest line is reused for the newest: its row moves to the end of the stack.
        label = m_LogLines.front();
        m_LogLines.erase(m_LogLines.begin());
        m_LogLines.push_back(label);
        ControlBase* row = label;
        // The label may sit deeper inside its row, so climb to the stack's direct child; moving
        // the label alone would leave the rest of the row behind.
        while (row->GetParent() && row->GetParent() != m_pLogStack)
            row = row->GetParent();
        row->ChangeParent(m_pLogStack);
    }
    else
    {
        InstanceMap names;
        if (!m_pContext->BuildInstance("LogText", names, m_pLogStack))
            return;
        label = TextControl::Cast(names.Find(HashName("Text")));
        if (!label)
            return;
        m_LogLines.push_back(label);
    }
    const std::string line(text ? text : "", Utf8CutLength(text, kLineBytes - 1));
    label->SetText(line.c_str());
    Relayout(m_pLogStack);
    if (m_pLogScroll)
    {
        // Done after the stack's relayout, since the content size depends on it; the value 1 then
        // shows the end.
        m_pLogScroll->CalculateInternalSize();
        m_pLogScroll->ReprocessAnchoring();
        m_pLogScroll->SetScrollValue(1.0f);
    }
}

std::string DebugContext::GetLogLine(size_t index) const
{
    return index < m_LogLines.size() ? m_LogLines[index]->GetText() : std::string();
}

bool DebugContext::IsLogShown() const
{
    return m_pLogGrid && !m_pLogGrid->IsHidden();
}

bool DebugContext::IsSubPanelShown() const
{
    return m_pRadioGrid && !m_pRadioGrid->IsHidden();
}

void DebugContext::OnLogCheck()
{
    // Flips the grid's own hidden state without reading the check; the main stack is then laid out
    // again because its content changed size.
    if (m_pLogGrid)
        m_pLogGrid->SetHide(!m_pLogGrid->IsHidden());
    Relayout(m_pMainStack);
}

void DebugContext::OnSubPanelCheck()
{
    if (m_pRadioGrid)
        m_pRadioGrid->SetHide(!m_pRadioGrid->IsHidden());
    Relayout(m_pMainStack);
}

void DebugContext::RunCommand(const char* command)
{
    if (!command)
        return;
    char echo[kLineBytes] = "> ";
    // 253 bytes after the two of "> " fill 255, and the zeroed last byte ends the string.
    std::memcpy(echo + 2, command, Utf8CutLength(command, 253));
    AddLogLine(echo);

    // The text up to its first NUL has to match a command in full; anything else leaves just its
    // echo.
    if (SameWord(command, "help"))
    {
        static constexpr const char* kHelp[] = {
            "----------------------------------------------------------------------",
            " KilnUI CONSOLE COMMANDS",
            "----------------------------------------------------------------------",
            "run <filename> - !DISABLED! Run the commands from the script <filename>",
            "log            - Toggle the console output log.",
            "panel          - Toggle the sub-panels.",
            "stats          - Output UI statistics.",
        };
        for (const char* line : kHelp)
            UILogF(nullptr, "%s", line);
    }
    else if (SameWord(command, "log"))
    {
        // SetAndCall sets the check and runs its handler, so OnLogCheck does the toggling; a
        // layout without the check makes the command do nothing.
        if (m_pLogCheck)
            m_pLogCheck->SetAndCall(!m_pLogCheck->IsChecked());
    }
    else if (SameWord(command, "panel"))
    {
        if (m_pSubPanelCheck)
            m_pSubPanelCheck->SetAndCall(!m_pSubPanelCheck->IsChecked());
    }
    else if (SameWord(command, "stats"))
    {
        Platform::LogWrite(u"UserInterface.log",
                           "----- KilnUI STATS requested via console -----------------------------------------\r\n");
        Diagnostics::PrintAllocationInfo();
        Diagnostics::PrintControlInfo();
    }
    // "run <file>" stays disabled: its echo is all it gives.
}
} // namespace KilnUI
