/*
 * Edits UTF-8 text that is drawn by three member parts: the text, the caret and the select-all
 * mark. Keys, characters and composition change m_Text together with the caret's byte index and
 * its x, which must stay in step. Edits do not place the parts at once: they set bits in
 * m_uStaleParts, and SyncParts applies them at the next Update or render. Changes are reported to
 * a listener and to Lua callbacks, and a callback may destroy the box. In edit mode, taking the
 * focus saves the text for Escape and losing it commits.
 */
#include "KilnUI/Controls/EditBox/EditBoxControl.h"

#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Core/UIText.h"
#include "KilnUI/Lua/Binding.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "LuaSystem/LuaLock.h"
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Manager/Colors.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Render/RenderTypes.h"
#include "KilnUI/Managers/TouchManager.h"
#include "Types/List.h"
#include "XMLSerialization/Element.h"

#include "Font/FontSystem.h"
#include "Platform/Jobs/JobManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
constexpr float kBlinkPhase = 0.5f;
// Pointer event types (the "MouseEvents" numbers).
constexpr uint8_t kLButtonDown = 13;
constexpr uint8_t kLButtonDoubleClick = 15;
constexpr uint8_t kPointerDown = 29;
constexpr size_t kMaxEditAttribute = 256;

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The code point starting at `index` and its byte count (a bad byte counts as one byte, U+FFFD).
uint32_t DecodeAt(const std::string& text, uint32_t index, uint32_t& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(text.data()) + index;
    const size_t left = text.size() - index;
    const unsigned char lead = data[0];
    uint32_t need = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text also counts as one bad byte, so a walk over
    // damaged text still moves on by at least one byte.
    if (need == 0 || need > left)
    {
        bytes = 1;
        return need == 1 ? lead : 0xFFFD;
    }
    // Masks off the length bits, then adds six bits per following byte: C3 A9 gives 0xC3 & 0x1F =
    // 3, then (3 << 6) | 0x29 = 0xE9.
    uint32_t codePoint = need == 1 ? lead : lead & (0x7F >> need);
    for (uint32_t i = 1; i < need; ++i)
    {
        if (!IsContinuation(data[i]))
        {
            bytes = 1;
            return 0xFFFD;
        }
        codePoint = (codePoint << 6) | (data[i] & 0x3F);
    }
    bytes = need;
    return codePoint;
}

std::string EncodeUtf8(uint32_t codePoint)
{
    std::string out;
    if (codePoint < 0x80)
        out.push_back(static_cast<char>(codePoint));
    else if (codePoint < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else if (codePoint < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    return out;
}

uint32_t CountCodePoints(const std::string& text)
{
    uint32_t count = 0;
    for (const char c : text)
        if (!IsContinuation(static_cast<unsigned char>(c)))
            ++count;
    return count;
}

// The longest prefix of at most `limit` bytes that ends on a character start.
size_t CutAtCharacter(const char* text, size_t length, size_t limit)
{
    if (length <= limit)
        return length;
    // text[cut] is the first byte left out; while it continues a character, that character would
    // be split. With limit 4, 61 62 63 C3 A9 steps back from 4 to 3 and keeps three bytes.
    size_t cut = limit;
    while (cut > 0 && IsContinuation(static_cast<unsigned char>(text[cut])))
        --cut;
    return cut;
}

bool ReadEditAttribute(const XML::Element& element, const char* name, char (&value)[kMaxAttributeLength])
{
    return ReadAttribute(element, name, value) && std::strlen(value) < kMaxEditAttribute;
}

KilnUI_UIManager* Manager()
{
    return KilnUI_UIManager::GetGlobal();
}
} // namespace

EditBoxControl* EditBoxControl::Create()
{
    void* memory = GetClassCache(CacheId::EditBoxControl).Take(sizeof(EditBoxControl));
    if (!memory)
        return nullptr;
    auto* control = ::new (memory) EditBoxControl();
    control->SetFlags(POOLED);
    return control;
}

EditBoxControl::EditBoxControl()
{
    m_eType = kTypeCode;
    m_Caret.SetColor(kDefaultCaretColor);
    m_Highlight.SetColor(kDefaultHighlightColor);
    LuaSystem::LiveObjects::Register(this, "EditBoxControl");
}

EditBoxControl::~EditBoxControl()
{
    // A destroyed box must not stay the focus holder; losing focus commits in edit mode.
    KilnUI_UIManager* manager = Manager();
    // Runs before the handles below are released, so that a commit raised by the loss of focus
    // still finds its script callback.
    if (manager && manager->GetKeyboardFocus() == this)
        manager->SetKeyboardFocus(nullptr);
    m_CommitCallback.Release();
    m_CharCallback.Release();
    m_HasFocusCallback.Release();
    m_StringChangedCallback.Release();
}

void EditBoxControl::DestroyControl()
{
    DestroyAndReturn(GetClassCache(CacheId::EditBoxControl));
}

void EditBoxControl::PushSelf(lua_State* state)
{
    TypeExposures::PushInstance<EditBoxControl>(state, this);
}

// Shares its slot with RegisterCommitCallback: the later registration replaces the earlier one and
// also decides whether typed characters call back or just final commits.
void EditBoxControl::RegisterCallback(const Lua::Function& callback)
{
    m_CommitCallback = callback;
    m_bCallbackOnEveryChar = true;
}

void EditBoxControl::RegisterCommitCallback(const Lua::Function& callback)
{
    m_CommitCallback = callback;
    m_bCallbackOnEveryChar = false;
}

void EditBoxControl::CallScript(const Lua::Function& slot, const char* first, const char* second, int flag)
{
    if (!slot.HasRef())
        return;
    // A copy: the callback may destroy the box, and its handles with it.
    const Lua::Function callback = slot;
    LuaSystem::ScopedLock lock;
    lua_State* state = callback.GetState();
    if (!state || !callback.IsFunction())
        return;
    const Lua::Object self = SelfObject(state);
    // flag < 0: (control); 0/1: (first, control, flag); 2: (first, second, control).
    if (flag < 0)
        callback.Call({Lua::Argument(self)});
    else if (flag == 2)
        callback.Call({Lua::Argument(first), Lua::Argument(second), Lua::Argument(self)});
    else
        callback.Call({Lua::Argument(first), Lua::Argument(self), Lua::Argument(flag == 1)});
}

// Puts exactly one backslash before each opening brace: both a{b and a\{b come out as a\{b, so
// escaping text twice changes nothing more.
std::string EditBoxControl::GetEscapedText() const
{
    std::string out;
    out.reserve(m_Text.size() + 8);
    for (size_t i = 0; i < m_Text.size(); ++i)
    {
        if (m_Text[i] == '\\' && i + 1 < m_Text.size() && m_Text[i + 1] == '{')
            continue; // written again below, once
        if (m_Text[i] == '{')
            out.push_back('\\');
        out.push_back(m_Text[i]);
    }
    return out;
}

void EditBoxControl::BuildFromXML(const XML::Element& element, ContextBase* context)
{
    BuildFromStyle(element, context);
    m_TextDisplay.BuildCoreFromXML(element, context);
    char value[kMaxAttributeLength];
    const struct
    {
        const char* name;
        uint32_t flag;
    } kBooleans[] = {
        {"NumberInput", NUMBER_INPUT}, {"EditMode", EDIT_MODE}, {"KeepFocus", KEEP_FOCUS}, {"Obscure", OBSCURE}};
    // Attributes can switch a flag on but not off: a false value leaves the flag as it was.
    for (const auto& row : kBooleans)
        if (ReadEditAttribute(element, row.name, value) && ParseBool(value))
            m_uEditFlags |= row.flag;
    if (ReadEditAttribute(element, "MaxLength", value))
        ApplyMaxLength(std::strtoll(value, nullptr, 10));
    if (ReadEditAttribute(element, "FocusStop", value))
        m_iFocusStop =
            static_cast<int32_t>(std::clamp<long long>(std::strtoll(value, nullptr, 10), INT32_MIN, INT32_MAX));
    ReadPartColor(element, "CursorColor", m_Caret);
    ReadPartColor(element, "HighlightColor", m_Highlight);
    ControlBase::BuildFromXML(element, context);
}

void EditBoxControl::ReadPartColor(const XML::Element& element, const char* name, ColorBoxControl& part)
{
    char value[kMaxAttributeLength];
    if (!ReadEditAttribute(element, name, value))
        return;
    // A colour the look-up does not know leaves the part's own default, plain white.
    uint32_t color = 0xFFFFFFFFu;
    uint32_t found = 0;
    const size_t length = std::strlen(value);
    bool known = false;
    if (KilnUI_UIManager* manager = Manager())
        known = manager->GetColor(value, length, found);
    else
    {
        // Without a manager the result itself is the test: a colour of 0 counts as unknown and
        // turns white.
        ColorTables::ColorFromBytes(value, length, found);
        known = found != 0;
    }
    part.SetColor(known ? found : color);
}

// Makes the box the part's parent and then takes the part off the child list again, so it is
// reached through DrawParts and GetCompoundChildren and not as an ordinary child. The parent test
// makes a second Initialize skip this.
void EditBoxControl::AdoptPart(ControlBase* part)
{
    if (part->GetParent() == this)
        return;
    ControlBase::AddChild(part);
    if (m_pChildren)
    {
        const int32_t at = m_pChildren->Find(part);
        if (at >= 0)
            m_pChildren->RemoveAt(static_cast<uint32_t>(at));
    }
    part->SetContext(m_pContext);
}

void EditBoxControl::Initialize()
{
    ControlBase::Initialize();
    // The text and the mark are centred vertically in the box; the caret spans its height.
    AdoptPart(&m_TextDisplay);
    m_TextDisplay.SetAnchor("L,C");
    m_TextDisplay.SetTextObscured((m_uEditFlags & OBSCURE) != 0);
    m_TextDisplay.Initialize();
    // Typed tags must show as plain text, so parsing is off before SyncParts passes on the string.
    m_TextDisplay.SetParseTags(false);
    AdoptPart(&m_Caret);
    m_Caret.SetSizeVal(1.0f, m_Size.y);
    m_Caret.Initialize();
    AdoptPart(&m_Highlight);
    m_Highlight.SetAnchor("L,C");
    m_Highlight.Initialize();
    m_uStaleParts |= STALE_PLACE;
    SyncParts();
}

void EditBoxControl::GetCompoundChildren(Types::List<const ControlBase*>& list) const
{
    list.Clear();
    list.PushBack(&m_TextDisplay);
    list.PushBack(&m_Caret);
    list.PushBack(&m_Highlight);
}

bool EditBoxControl::IsCompoundChild(const ControlBase* child) const
{
    return child && (child == &m_TextDisplay || child == &m_Caret || child == &m_Highlight);
}

uint32_t EditBoxControl::GetMemSize()
{
    // The parts are members, so the class size counts them.
    return GetChildMemSize() + static_cast<uint32_t>(sizeof(EditBoxControl));
}

void EditBoxControl::SetColor(uint32_t color)
{
    m_TextDisplay.SetColor(color);
}

void EditBoxControl::DrawParts(Graphics::CommandStream* stream, const ZhqVector2& origin, float alpha, float scaleX,
                               float scaleY, const AABB& partClip, const AABB& textClip)
{
    if (m_uEditFlags & ALL_SELECTED)
        m_Highlight.ClipRender(stream, origin, alpha, scaleX, scaleY, partClip);
    if (m_uEditFlags & CARET_VISIBLE)
        m_Caret.ClipRender(stream, origin, alpha, scaleX, scaleY, partClip);
    m_TextDisplay.ClipRender(stream, origin, alpha, scaleX, scaleY, textClip);
}

void EditBoxControl::Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                            const float& scaleX, const float& scaleY)
{
    SyncParts();
    const ZhqVector2 origin = position + m_AnchoredOffset;
    // Scrolled text, the caret and the mark never draw outside the box.
    const AABB own{origin.x, origin.y, origin.x + m_Size.x, origin.y + m_Size.y};
    DrawParts(stream, origin, alpha * m_fAlpha, scaleX, scaleY, own, own);
    ControlBase::Render(stream, position, alpha, scaleX, scaleY);
}

void EditBoxControl::ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                                const float& scaleX, const float& scaleY, const AABB& clip)
{
    SyncParts();
    const ZhqVector2 origin = position + m_AnchoredOffset;
    // The overlap of the caller's clip and the box: a box over x 10 to 110 under a clip from 50 to
    // 200 shows text from 50 to 110.
    const AABB text{std::max(clip.minX, origin.x), std::max(clip.minY, origin.y),
                    std::min(clip.maxX, origin.x + m_Size.x), std::min(clip.maxY, origin.y + m_Size.y)};
    DrawParts(stream, origin, alpha * m_fAlpha, scaleX, scaleY, clip, text);
    ControlBase::ClipRender(stream, position, alpha, scaleX, scaleY, clip);
}

void EditBoxControl::SizeHighlight()
{
    m_Highlight.SetSizeVal(TextWidth(), m_Size.y);
}

// Null for a box without NUMBER_INPUT, which is what keeps ordinary boxes from showing, hiding or
// testing the pad.
ControlBase* EditBoxControl::NumberPad() const
{
    if (!(m_uEditFlags & NUMBER_INPUT))
        return nullptr;
    KilnUI_UIManager* manager = Manager();
    return manager ? manager->GetNumpadContext() : nullptr;
}

void EditBoxControl::ShowNumberPad()
{
    ControlBase* pad = NumberPad();
    if (!pad)
        return;
    // Under the box, left edges met; at the screen's right edge the right edges meet, and at its
    // bottom the pad goes above the box.
    const ZhqVector2 at = m_AnchoredOffset + m_ParentOffset;
    const ZhqVector2 screen = GetScreenMetrics().GetScreenSizeF();
    const ZhqVector2& size = pad->GetSize();
    float x = at.x;
    // For a box at x 750 and 200 wide, a pad 300 wide and a screen of 1000: 1050 is too far, so x
    // becomes 750 - 100 = 650 and both right edges are at 950.
    if (x + size.x > screen.x)
        x -= size.x - m_Size.x;
    float y = at.y + m_Size.y + kNumpadGap;
    if (y + size.y > screen.y)
        y = at.y - kNumpadGap - size.y;
    pad->SetOffsetVal(x, y);
    pad->SetHide(false);
}

// The buffer size is in bytes, with four for each character, the longest UTF-8 form, and one for
// the terminator: 10 gives 41. 0 changes the character limit alone; a negative number or one above
// 127 leaves kMaxTextBytes as the only bound.
void EditBoxControl::ApplyMaxLength(int64_t n)
{
    if (n == 0)
        m_uMaxCharacters = 0;
    else if (n >= 1 && n <= 127)
    {
        m_uMaxCharacters = static_cast<uint32_t>(n);
        m_uBufferSize = static_cast<uint32_t>(4 * n + 1);
    }
    else
    {
        m_uMaxCharacters = kNoLimit;
        m_uBufferSize = kMaxTextBytes + 1;
    }
}

// Ignores a limit the buffer size could not hold: after a MaxLength of 10 (41 bytes), 10 needs 41
// and is taken, 11 needs 45 and is dropped. The 64-bit product matters, as 0x40000000 would
// otherwise wrap to 1 and pass. Text already in the box is not shortened.
void EditBoxControl::SetMaxCharacters(uint32_t n)
{
    if (4ull * n + 1 <= m_uBufferSize)
        m_uMaxCharacters = n;
}

// Returns 0 without a font system or face, so the caret's x then stays put while its index
// advances. An obscured box measures '*' for any character, so its widths do not depend on the
// hidden text.
float EditBoxControl::CharacterAdvance(uint32_t codePoint)
{
    KilnUI_UIManager* manager = Manager();
    Font::FontSystem* fonts = manager ? manager->GetFontSystem() : nullptr;
    if (!fonts || m_TextDisplay.GetFont() == kTextNoFace)
        return 0.0f;
    // Inside the font system's access scope for this thread, as the text layout asks it.
    const int32_t worker = Platform::JobManager::GetWorkerIndex();
    // A thread that has no positive worker index uses slot 0; Unlock must get the same slot as
    // Lock.
    const uint32_t slot = worker > 0 ? static_cast<uint32_t>(worker) : 0u;
    fonts->Lock(slot);
    const float advance = fonts->GetAdvance(m_TextDisplay.GetFont(), (m_uEditFlags & OBSCURE) ? '*' : codePoint);
    fonts->Unlock(slot);
    return advance;
}

float EditBoxControl::TextWidth()
{
    float width = 0.0f;
    for (uint32_t i = 0, bytes = 0; i < m_Text.size(); i += bytes)
        width += CharacterAdvance(DecodeAt(m_Text, i, bytes));
    return width;
}

// Keeps the caret inside the box by shifting the text left. With width 100 and the caret at 150,
// 150 > 90 gives scroll -60 and draws it at 90; moved back to 110 it would be at 50, below 60, so
// scroll becomes -50. The cap at 0 keeps a gap from opening before the first character.
void EditBoxControl::ApplyScrollRule()
{
    const float width = m_Size.x;
    float scroll = m_fScrollX;
    if (m_fCaretX + scroll > 0.9f * width)
        scroll = 0.9f * width - m_fCaretX;
    else if (scroll < 0.0f && m_fCaretX + scroll < 0.6f * width)
        scroll = 0.6f * width - m_fCaretX;
    m_fScrollX = std::min(scroll, 0.0f);
    m_uStaleParts |= STALE_PLACE;
}

// Moves nothing itself: SyncParts does, so several edits between two frames cost one placement.
void EditBoxControl::PlaceCaret()
{
    m_uStaleParts |= STALE_PLACE;
}

// The string goes in before ReprocessAnchoring, so that vertical centring applies to the new text.
// Caret and text share the scroll offset and so move together.
void EditBoxControl::SyncParts()
{
    if (m_uStaleParts & STALE_TEXT)
        m_TextDisplay.SetText(m_Text.c_str());
    if (m_uStaleParts)
    {
        m_TextDisplay.SetOffsetVal(m_fScrollX, 0.0f);
        m_TextDisplay.ReprocessAnchoring();
        m_Caret.SetOffsetVal(m_fScrollX + m_fCaretX, 0.0f);
    }
    m_uStaleParts = 0;
}

// Finishes a caret move made by the caller and does not move the caret itself: it scrolls,
// restarts the blink with the caret shown and drops the select-all mark.
void EditBoxControl::MoveEnd()
{
    ApplyScrollRule();
    PlaceCaret();
    m_fBlinkTime = 0.0f;
    m_uEditFlags = (m_uEditFlags & ~ALL_SELECTED) | CARET_VISIBLE;
}

// The caret must not be at 0, or the index would wrap. Steps back over continuation bytes: behind
// 61 C3 A9 it goes from 3 past 2 to 1, and the advance of that character comes off the x.
void EditBoxControl::MoveLeft()
{
    uint32_t index = m_uCaretIndex - 1;
    while (index > 0 && IsContinuation(static_cast<unsigned char>(m_Text[index])))
        --index;
    uint32_t bytes = 0;
    m_fCaretX -= CharacterAdvance(DecodeAt(m_Text, index, bytes));
    m_uCaretIndex = index;
}

// The caret must be before the end of the text, as there has to be a character to decode.
void EditBoxControl::MoveRight()
{
    uint32_t bytes = 0;
    m_fCaretX += CharacterAdvance(DecodeAt(m_Text, m_uCaretIndex, bytes));
    m_uCaretIndex += bytes;
}

// Callers change the string, caret and scroll first, so a listener or script that reads the box
// sees the finished edit.
void EditBoxControl::TextChanged()
{
    m_uStaleParts |= STALE_TEXT;
    if (m_pListener)
        m_pListener->OnStringChanged(*this);
    CallScript(m_StringChangedCallback, nullptr, nullptr, -1);
}

void EditBoxControl::Commit(bool final)
{
    if (final && m_pfnCommit)
    {
        const CommitRecord record{this, nullptr, m_Text.c_str()};
        m_pfnCommit(m_pCommitObject, &record);
    }
    if (m_pListener)
        m_pListener->OnCommit(*this, final);
    // The handlers above may have destroyed the box, after which no member may be read.
    if (WasDestroyedInPass(this))
        return;
    // A copy, because the script may change m_Text while the pointer is in use; an empty text goes
    // out as null.
    const std::string text = m_Text;
    CallScript(m_CommitCallback, text.empty() ? nullptr : text.c_str(), nullptr, final ? 1 : 0);
}

bool EditBoxControl::HandleCharacter(uint16_t character)
{
    if (m_uEditFlags & ALL_SELECTED)
        ClearString();
    if (character == '`')
        return false;
    // Control characters are taken but not inserted; the editing keys are handled in
    // HandleKeyDown.
    if (character < 0x20)
        return true;
    // Characters outside the basic plane come as two halves: pair them, drop a lone half.
    if (character >= 0xD800 && character <= 0xDBFF)
    {
        m_uPendingHigh = character;
        return true;
    }
    uint32_t codePoint = character;
    if (character >= 0xDC00 && character <= 0xDFFF)
    {
        if (m_uPendingHigh == 0)
            return true;
        // Ten bits from each half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        codePoint = 0x10000 + ((static_cast<uint32_t>(m_uPendingHigh) - 0xD800) << 10) + (character - 0xDC00);
    }
    // Cleared for ordinary characters too, so a high half followed by a letter is lost and cannot
    // pair later.
    m_uPendingHigh = 0;
    InsertCodePoint(codePoint);
    return true;
}

bool EditBoxControl::InsertCodePoint(uint32_t codePoint)
{
    if (m_uMaxCharacters != kNoLimit && CountCodePoints(m_Text) >= m_uMaxCharacters)
        return false;
    if ((m_uEditFlags & NUMBER_INPUT) && codePoint != '-' && (codePoint < '0' || codePoint > '9'))
        return false;
    const std::string bytes = EncodeUtf8(codePoint);
    // A character whose whole sequence does not fit is refused, never cut.
    if (m_Text.size() + bytes.size() > kMaxTextBytes)
        return false;
    if (m_uCaretIndex == m_Text.size())
        m_Text.append(bytes);
    else
        m_Text.insert(m_uCaretIndex, bytes);
    m_uCaretIndex += static_cast<uint32_t>(bytes.size());
    m_fCaretX += CharacterAdvance(codePoint);
    ApplyScrollRule();
    PlaceCaret();
    TextChanged();
    if (m_pListener)
        m_pListener->OnCharTyped(*this, bytes);
    if (WasDestroyedInPass(this))
        return true;
    // The character as UTF-8 text, so scripts see every character whole.
    if (m_CharCallback.HasRef())
    {
        const std::string text = m_Text;
        CallScript(m_CharCallback, bytes.c_str(), text.c_str(), 2);
    }
    if (m_bCallbackOnEveryChar && !WasDestroyedInPass(this))
        Commit(false);
    return true;
}

// True means the key was used up. Tab in a box with a focus stop and KEY_OEM_3 return false and
// skip the native key handler at the end.
bool EditBoxControl::HandleKeyDown(int32_t keyCode, bool)
{
    switch (keyCode)
    {
    case KEY_HOME:
        if (m_uCaretIndex != 0)
        {
            m_uCaretIndex = 0;
            m_fCaretX = 0.0f;
            MoveEnd();
        }
        break;
    case KEY_END:
        if (m_uCaretIndex != m_Text.size())
        {
            m_uCaretIndex = static_cast<uint32_t>(m_Text.size());
            m_fCaretX = TextWidth();
            MoveEnd();
        }
        break;
    case KEY_LEFT:
        if (m_uCaretIndex != 0)
        {
            MoveLeft();
            MoveEnd();
        }
        break;
    case KEY_RIGHT:
        if (m_uCaretIndex >= m_Text.size())
        {
            m_fBlinkTime = 0.0f;
            m_uEditFlags = (m_uEditFlags & ~ALL_SELECTED) | CARET_VISIBLE;
        }
        else
        {
            MoveRight();
            MoveEnd();
        }
        break;
    case KEY_BACK:
        if (m_uEditFlags & ALL_SELECTED)
            ClearString();
        if (m_Text.empty() || m_uCaretIndex == 0)
            return true;
        {
            const uint32_t end = m_uCaretIndex;
            // The move comes before the erase, because MoveLeft has to decode the character to
            // know its width. With 61 C3 A9 and the caret at 3 it lands on 1, and two bytes go.
            MoveLeft();
            m_Text.erase(m_uCaretIndex, end - m_uCaretIndex);
            ApplyScrollRule();
            PlaceCaret();
            TextChanged();
        }
        break;
    case KEY_DELETE:
        if (m_uEditFlags & ALL_SELECTED)
            ClearString();
        if (!m_Text.empty() && m_uCaretIndex < m_Text.size())
        {
            uint32_t bytes = 0;
            DecodeAt(m_Text, m_uCaretIndex, bytes);
            m_Text.erase(m_uCaretIndex, bytes);
            PlaceCaret();
            TextChanged();
        }
        break;
    // Outside edit mode a press empties a box that holds unmarked text and keeps the focus; an
    // empty or fully marked box gives up the focus at once.
    case KEY_ESCAPE:
        if (m_uEditFlags & ALL_SELECTED)
            ClearString();
        if (m_uEditFlags & EDIT_MODE)
        {
            // The saved text is back before the focus goes, so the commit made in LostFocus hands
            // out the old text.
            SetText(m_SavedText.c_str());
            m_uEditFlags &= ~ALL_SELECTED;
            DropFocus();
        }
        else if (!m_Text.empty())
            ClearString();
        else
            DropFocus();
        break;
    case KEY_TAB:
        if (GetFocusStop() >= 0)
            return false;
        HandleCharacter(' ');
        break;
    case KEY_OEM_3:
        return false;
    default:
        break;
    }
    if (m_pfnKey)
    {
        const KeyRecord record{this, nullptr, keyCode};
        m_pfnKey(m_pKeyObject, &record);
    }
    return true;
}

// Return acts on release. In edit mode it just makes the current text the one Escape brings back;
// the commit follows from LostFocus, so a KEEP_FOCUS box does not commit until it loses the focus.
bool EditBoxControl::HandleKeyUp(int32_t keyCode)
{
    if (keyCode != KEY_RETURN)
        return true;
    if (m_uEditFlags & EDIT_MODE)
        m_SavedText = m_Text;
    else
        Commit(true);
    if (!(m_uEditFlags & KEEP_FOCUS))
        DropFocus();
    m_uEditFlags &= ~ALL_SELECTED;
    return true;
}

void EditBoxControl::TakeFocus()
{
    if (HasFocus())
        return;
    if (KilnUI_UIManager* manager = Manager())
        manager->SetKeyboardFocus(this);
    m_fBlinkTime = 0.0f;
    ShowNumberPad();
    if (m_uEditFlags & EDIT_MODE)
    {
        m_SavedText = m_Text;
        SizeHighlight();
        m_fCaretX = TextWidth();
        m_uCaretIndex = static_cast<uint32_t>(m_Text.size());
        ApplyScrollRule();
        PlaceCaret();
    }
    m_uEditFlags |= HAS_FOCUS | CARET_VISIBLE;
    if (m_pListener)
        m_pListener->OnFocusTaken(*this);
    CallScript(m_HasFocusCallback, nullptr, nullptr, -1);
}

void EditBoxControl::LostFocus()
{
    if (!HasFocus())
        return;
    // Cleared before the commit, so that a callback which drops the focus again returns at the
    // test above and does not commit twice.
    m_uEditFlags &= ~(HAS_FOCUS | CARET_VISIBLE | ALL_SELECTED);
    if (ControlBase* pad = NumberPad())
        pad->SetHide(true);
    if (m_uEditFlags & EDIT_MODE)
        Commit(true);
}

void EditBoxControl::DropFocus()
{
    LostFocus();
    KilnUI_UIManager* manager = Manager();
    // Asked after LostFocus, since its commit may have passed the focus to another control, which
    // must keep it.
    if (manager && manager->GetKeyboardFocus() == this)
        manager->SetKeyboardFocus(nullptr);
}

bool EditBoxControl::ProcessInput(const InputStruct& input, const ZhqVector2& position)
{
    if (IsDisabled())
        return ControlBase::ProcessInput(input, position);
    KilnUI_UIManager* manager = Manager();
    const ZhqVector2 pointer = manager ? manager->GetMouseState().position : ZhqVector2();
    const uint32_t type = input.GetMessageType();
    const TouchManager* touch = manager ? manager->GetTouchManager() : nullptr;
    // A touch counts as a press while it is the one touch point; a second finger does not.
    const bool press = type == kLButtonDown || (type == kPointerDown && touch && touch->GetTouchPointCount() == 1);
    if (press && !HasFocus())
    {
        if (TestHit(pointer, position))
        {
            // Needed before TakeFocus, which places the number pad by it; TestDropFocus uses it
            // later too.
            m_ParentOffset = position;
            TakeFocus();
            return true;
        }
    }
    else if (type == kLButtonDoubleClick && HasFocus() && TestHit(pointer, position))
    {
        ToggleAllSelected();
        return true;
    }
    return ControlBase::ProcessInput(input, position);
}

void EditBoxControl::TestDropFocus()
{
    KilnUI_UIManager* manager = Manager();
    const ZhqVector2 pointer = manager ? manager->GetMouseState().position : ZhqVector2();
    if (manager && TestHit(pointer, m_ParentOffset))
        return;
    // A press on a number box's pad keeps the focus: the pad types into the box.
    ControlBase* pad = NumberPad();
    // ShowNumberPad sets the pad's offset in screen coordinates, hence the zero parent position.
    if (manager && pad && pad->TestHit(pointer, ZhqVector2()))
        return;
    DropFocus();
}

void EditBoxControl::ToggleAllSelected()
{
    m_uEditFlags ^= ALL_SELECTED;
    if (m_uEditFlags & ALL_SELECTED)
        SizeHighlight();
}

void EditBoxControl::Update(float dt)
{
    SyncParts();
    if (HasFocus())
    {
        m_fBlinkTime += dt;
        // The time is set to 0 rather than reduced by the phase, so a long frame of 1.2 flips the
        // caret once, not twice.
        if (m_fBlinkTime >= kBlinkPhase)
        {
            m_fBlinkTime = 0.0f;
            m_uEditFlags ^= CARET_VISIBLE;
        }
    }
    ControlBase::Update(dt);
}

// Replaces everything and puts the caret at the end. The character limit and the number filter are
// for typed input and do not apply here; kMaxTextBytes does.
void EditBoxControl::SetText(const char* text)
{
    if (!text || !text[0])
    {
        ClearString();
        return;
    }
    // Looks at most four bytes past the limit, enough to tell that the text is too long without
    // scanning it all.
    const size_t length = strnlen(text, kMaxTextBytes + 4);
    m_Text.assign(text, CutAtCharacter(text, length, kMaxTextBytes));
    m_fCaretX = TextWidth();
    m_uCaretIndex = static_cast<uint32_t>(m_Text.size());
    if (m_uEditFlags & ALL_SELECTED)
        m_Highlight.SetSizeVal(m_fCaretX, m_Size.y);
    ApplyScrollRule();
    PlaceCaret();
    TextChanged();
}

void EditBoxControl::ClearString()
{
    m_Text.clear();
    m_fCaretX = 0.0f;
    m_fScrollX = 0.0f;
    m_uCaretIndex = 0;
    PlaceCaret();
    m_uEditFlags &= ~ALL_SELECTED;
    TextChanged();
}

// Saves the state that each UpdateComposition starts from again and EndComposition returns to.
bool EditBoxControl::BeginComposition()
{
    m_Backup = m_Text;
    m_fBackupCaretX = m_fCaretX;
    m_fBackupScrollX = m_fScrollX;
    m_uBackupCaretIndex = m_uCaretIndex;
    return true;
}

void EditBoxControl::RestoreBackup()
{
    m_Text = m_Backup;
    m_fCaretX = m_fBackupCaretX;
    m_fScrollX = m_fBackupScrollX;
    m_uCaretIndex = std::min<uint32_t>(m_uBackupCaretIndex, static_cast<uint32_t>(m_Text.size()));
    m_uPendingHigh = 0;
}

// The text is rebuilt from the backup each time, so it holds one version of the composition: on
// "ab", first "k" gives "abk", then "ka" gives "abka". Characters pass through HandleCharacter and
// its limits.
bool EditBoxControl::UpdateComposition(const char16_t* text)
{
    RestoreBackup();
    if (text && text[0])
    {
        for (const char16_t* unit = text; *unit; ++unit)
            HandleCharacter(static_cast<uint16_t>(*unit));
        return true;
    }
    // Nothing was typed, so the removal of the earlier composition has to be reported here.
    ApplyScrollRule();
    PlaceCaret();
    TextChanged();
    return true;
}

// characterIndex counts characters from the start of the whole text: in 61 C3 A9 62, 2 becomes
// byte 3, and an index past the end stops at the end.
bool EditBoxControl::SetCompositionCursor(uint32_t characterIndex)
{
    uint32_t position = 0;
    for (uint32_t n = 0; n < characterIndex && position < m_Text.size(); ++n)
    {
        uint32_t bytes = 0;
        DecodeAt(m_Text, position, bytes);
        position += bytes;
    }
    // Single steps keep m_fCaretX right, since each one adds or takes off one character's advance.
    while (position < m_uCaretIndex && m_uCaretIndex != 0)
    {
        MoveLeft();
        MoveEnd();
    }
    while (m_uCaretIndex < position && m_uCaretIndex < m_Text.size())
    {
        MoveRight();
        MoveEnd();
    }
    return true;
}

// Takes the composed characters out again; it inserts nothing itself.
bool EditBoxControl::EndComposition()
{
    RestoreBackup();
    ApplyScrollRule();
    PlaceCaret();
    TextChanged();
    return true;
}
} // namespace KilnUI
