// The DragControl and DragStruct Lua types: signature texts, the three callbacks with the
// record they get, and the argument rules.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/Drag/DragControl.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"

namespace
{
// Without a log folder: a process keeps a bounded number of log files open.
class DragLuaTest : public KilnUITest::ContextTest
{
protected:
    // The null root goes in after the base setup, so it is the setting in force when a test loads
    // its context.
    void SetUp() override
    {
        ContextTest::SetUp();
        Platform::SetLogRoot(nullptr);
    }
    // The drag focus is cleared first, through the manager and before the base teardown, because a
    // failed ASSERT can leave a test in mid-drag with the control still holding it. The event
    // system is reset last.
    void TearDown() override
    {
        m_Manager->SetDragFocus(nullptr);
        ContextTest::TearDown();
        KilnUI::UIEventSystem::ResetForTests();
    }
};

// One expected signature. The type is "grip" for a method of the control or "record" for one of
// the callback's argument, and it decides where the test reads the text from.
struct DragSignature
{
    const char* type;
    const char* method;
    const char* text;
};

// The 3 grip rows and 16 record rows match the entry counts checked in the test, so a method added
// to either type needs a row here and a new count there.
constexpr DragSignature kDragRows[] = {
    {"grip", "ClearCallback", "void ClearCallback( uint )"},
    {"grip", "RegisterCallback", "void RegisterCallback( uint, function )"},
    {"grip", "StopSnapBack", "void StopSnapBack( void )"},
    {"record", "GetControl", "DragControl* GetControl( void ) const"},
    {"record", "GetCoordX", "int GetCoordX( void ) const"},
    {"record", "GetCoordY", "int GetCoordY( void ) const"},
    {"record", "GetDeltaX", "int GetDeltaX( void ) const"},
    {"record", "GetDeltaY", "int GetDeltaY( void ) const"},
    {"record", "GetFlags", "uint GetFlags( void ) const"},
    {"record", "GetID", "const char* GetID( void ) const"},
    {"record", "GetNormalDeltaX", "int GetNormalDeltaX( void ) const"},
    {"record", "GetNormalDeltaY", "int GetNormalDeltaY( void ) const"},
    {"record", "GetNormalX", "int GetNormalX( void ) const"},
    {"record", "GetNormalY", "int GetNormalY( void ) const"},
    {"record", "GetStartX", "int GetStartX( void ) const"},
    {"record", "GetStartY", "int GetStartY( void ) const"},
    {"record", "IsDown", "bool IsDown( void ) const"},
    {"record", "IsDrag", "bool IsDrag( void ) const"},
    {"record", "IsDrop", "bool IsDrop( void ) const"},
};

TEST_F(DragLuaTest, CallbacksRecordsAndSignatures)
{
    // The script's note function appends one entry per callback to events. It also stores its
    // argument in the global record, so that the test can use it after the callback has returned.
    KilnUI::LuaContext* context =
        Load("Drags", R"(<Context Name="Drags"><Drag ID="Grip" Size="50,40" Buttons="L"/></Context>)",
             R"(
        grip = Controls.Grip
        events = ""
        local function note(r)
            record = r
            events = events .. r:GetFlags() .. tostring(r:IsDown()) .. tostring(r:IsDrag()) .. tostring(r:IsDrop())
                .. "@" .. r:GetCoordX() .. "," .. r:GetStartX() .. "," .. r:GetNormalX() .. "," .. r:GetDeltaX()
                .. "," .. r:GetID() .. "," .. tostring(r:GetControl() == grip) .. " "
        end
        for kind = 0, 2 do grip:RegisterCallback(kind, note) end
    )");
    ASSERT_NE(context, nullptr);
    auto* drag = dynamic_cast<KilnUI::DragControl*>(context->InternalLookUpControl("Grip"));
    ASSERT_NE(drag, nullptr);
    // The pointer is moved before the record is delivered. With a drag focus set, the record goes
    // straight to that control, so a move to x 75 still reaches a control 50 wide.
    auto route = [&](uint8_t type, int16_t x, int16_t y) {
        m_Manager->MoveMouseTo(ZhqVector2(x, y));
        const KilnUI::InputStruct input = KilnUI::InputStruct::Pointer(type, x, y);
        if (KilnUI::ControlBase* focus = m_Manager->GetDragFocus())
            focus->ProcessInput(input, KilnUI::ControlBase::NO_OFFSET);
        else
            context->ProcessInput(input, KilnUI::ControlBase::NO_OFFSET);
    };
    // The move from 10 to 20 starts the drag and reports kind 0, the move to 75 reports kind 1 and
    // the release reports kind 2. In the drag entry the normal is (75 - 10) / 50, cut to 1, and
    // the delta -55 equals 20 - 75, the earlier x less the new one.
    route(13, 10, 10);
    route(12, 20, 10);
    route(12, 75, 10);
    route(14, 75, 10);
    ASSERT_TRUE(Run(context, "r = events")) << Reports();
    // Down at the grab point less the press origin; the drag one width on; the drop at the
    // pointer's previous position.
    EXPECT_EQ(Global(context, "r"), "0truefalsefalse@10,10,0,0,Grip,true "
                                    "1falsetruefalse@75,10,1,-55,Grip,true "
                                    "2falsefalsetrue@75,10,1,0,Grip,true ");

    // The record is gone after the call; its type has no base and only const methods.
    ASSERT_TRUE(Run(context, "ok = pcall(function() return record:GetCoordX() end)"));
    // The failed call is still reported although the script wraps it in pcall.
    EXPECT_NE(Reports().find("DragStruct::GetCoordX could not be called: Call cannot be made on NULL"),
              std::string::npos)
        << Reports();
    // Emptied so that the later check for no reports covers just the signature steps.
    m_Reports.clear();
    const TypeExposures::TypeDescriptor& record = TypeExposures::ExposedClass<KilnUI::DragStruct>::GetTypeDescriptor();
    EXPECT_EQ(record.m_pfnPushBaseType, nullptr);
    ASSERT_EQ(record.m_uNumEntries, 16u);
    for (uint64_t i = 0; i < record.m_uNumEntries; ++i)
        EXPECT_EQ(record.m_aEntries[i].m_bConst, 1) << record.m_aEntries[i].m_pszName;
    EXPECT_EQ(TypeExposures::ExposedClass<KilnUI::DragControl>::GetTypeDescriptor().m_uNumEntries, 3u);

    // Signature texts: the record is caught by one more press and kept for describing.
    ASSERT_TRUE(Run(context, R"(
        grip:ClearCallback(1); grip:ClearCallback(2)
        grip:RegisterCallback(0, function(r) kept = r; texts = {} 
            for _, name in ipairs(names) do texts[name] = tostring(r[name]) end end)
    )")) << Reports();
    // The callback reads the global names when it runs, so the table must be set before the next
    // drag starts.
    std::string names = "names = {";
    for (const DragSignature& row : kDragRows)
        if (std::string(row.type) == "record")
            names += "'" + std::string(row.method) + "',";
    ASSERT_TRUE(Run(context, names + "}"));
    route(13, 80, 10); // the control rests where it was dropped, at 65
    // Ten pixels are enough to start the drag, which runs the kind 0 callback and fills texts
    // while its record is still valid.
    route(12, 90, 10);
    route(14, 90, 10);
    for (const DragSignature& row : kDragRows)
    {
        // The control stays reachable as a global, so its methods are described directly; the
        // record's texts come from the table filled during the callback.
        const std::string code = std::string(row.type) == "grip" ? std::string("r = tostring(grip.") + row.method + ")"
                                                                 : std::string("r = texts['") + row.method + "']";
        ASSERT_TRUE(Run(context, code)) << Reports();
        EXPECT_EQ(Global(context, "r"), row.text) << row.method;
    }
    EXPECT_TRUE(m_Reports.empty()) << Reports();

    // Errors: not a function; a kind other than 0, 1 or 2; a wrong count.
    ASSERT_TRUE(Run(context, "grip:RegisterCallback(0, 5)"));
    EXPECT_NE(Reports().find("DragControl::RegisterCallback could not be called: received an invalid argument."),
              std::string::npos)
        << Reports();
    ASSERT_TRUE(Run(context, "grip:RegisterCallback(7, function() end); grip:ClearCallback(3)"));
    EXPECT_NE(Reports().find("kind 7 is not 0, 1 or 2"), std::string::npos) << Reports();
    // The colon call passes grip itself as well as the 1, which makes the 2 values in the message.
    ASSERT_TRUE(Run(context, "grip:StopSnapBack(1)"));
    EXPECT_NE(Reports().find("DragControl::StopSnapBack could not be called: 2 values on stack.  Expected 1 parent "
                             "table and no arguments."),
              std::string::npos)
        << Reports();
}
} // namespace
