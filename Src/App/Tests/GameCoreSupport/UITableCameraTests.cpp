// The UI table's camera requests: the set-position and set-zoom records checked by an
// independent decoder, the zoom curve and its restore, a full queue half, and the camera's
// zoom read back through the curve's inverse.
#include "UITableTestSupport.h"

#include "App/GameViewState/GameViewState.h"
#include "App/Vlq6App.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
using UITableTesting::Record;
using UITableTesting::UITableTest;

// Writes at most count bytes as two lowercase hex digits each and stops early when the vector is
// shorter, so a short payload gives a shorter text and nothing is read past its end.
std::string UITableHex(const std::vector<uint8_t>& bytes, size_t count)
{
    std::string text;
    // Two digits and the terminator that snprintf adds; a smaller buffer would cut off the second
    // digit.
    char pair[3];
    for (size_t i = 0; i < count && i < bytes.size(); ++i)
    {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

std::string UITableOracle()
{
    return std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/ui_camera_records.py";
}

std::string UITableTempFile(const char* stem)
{
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal. A new folder is made on each call, which keeps the tests' files apart;
    // if that fails, the stem goes straight under /tmp.
    char pattern[] = "/tmp/aurevant6-uitable-XXXXXX";
    const char* folder = mkdtemp(pattern);
    return folder ? std::string(folder) + "/" + stem : std::string("/tmp/") + stem;
}

TEST_F(UITableTest, CameraRecordsMatchAnIndependentDecoder)
{
    // The rows run in order against the same manager, so state carries over: the curve modifier in
    // one row still applies to the rows after it and to the curve checks at the end.
    const struct
    {
        const char* name;
        const char* code;
    } kCases[] = {
        {"lookat_plot_wins", "UI.LookAt{Plot = {plotX = 3, plotY = 4}, PositionX = 1, PositionY = 2}"},
        {"lookat_world", "UI.LookAt{PositionX = 1.5, PositionY = '2'}"},
        {"lookat_offset", "UI.LookAt{OffsetX = 2}"},
        {"lookat_offset_centre", "UI.LookAt{OffsetX = 0.5, OffsetY = -3}"},
        {"lookat_timescale", "UI.LookAt{TimeScale = 50}"},
        {"lookat_timescale_low", "UI.LookAt{TimeScale = 0}"},
        {"lookat_empty", "UI.LookAt{}"},
        {"lookat_instant_number", "UI.LookAt{IsInstant = 1}"},
        {"lookat_instant_true", "UI.LookAt{IsInstant = true, Plot = 'none'}"},
        {"lookat_not_table", "UI.LookAt(5)"},
        {"lookat_zooms", "UI.LookAt{Zoom = 0.5, LiftZoom = 2}"},
        {"lookatplot_xy", "UI.LookAtPlot(3, 4)"},
        {"lookatplot_object_zoom", "UI.LookAtPlot({plotX = 6, plotY = 7}, 0.5, 0, true)"},
        {"lookatplot_zero_zoom", "UI.LookAtPlot(3.9, 4, 0, -1, 1)"},
        {"lookatplotscreen", "UI.LookAtPlotScreenPosition(3, 4, 0.25, 2)"},
        {"lookatposition_instant", "UI.LookAtPosition(1.5, 2.5, true)"},
        {"setmapzoom_over", "UI.SetMapZoom(2)"},
        {"setmapzoom_half", "UI.SetMapZoom(0.5, 3, -4)"},
        {"setmapzoom_after_modifier", "UI.SetMapZoomCurveModifier(2, 0.5) UI.SetMapZoom(0.5)"},
        {"restoremapzoom", "UI.SetRestoreMapZoom(0.3) UI.RestoreMapZoom()"},
    };
    const std::string path = UITableTempFile("records.txt");
    {
        // The inner scope closes the stream before Python starts; without it, buffered lines could
        // still be missing from the file when the decoder reads it.
        std::ofstream out(path);
        for (const auto& item : kCases)
        {
            const std::vector<Record> records = Posted(item.code);
            // Stops the test before records[0] is read from an empty vector. It also shows that
            // SetMapZoomCurveModifier and SetRestoreMapZoom post nothing themselves, since their
            // rows make two calls or more and still yield one record.
            ASSERT_EQ(records.size(), 1u) << item.name;
            // The decoder is given the record's number, not its name: 22 for a position, 23 for a
            // zoom. Any other record is written as 0.
            const uint32_t type = records[0].name == "Camera_SetPosition" ? 22
                                  : records[0].name == "Camera_SetZoom"   ? 23
                                                                          : 0;
            out << item.name << ' ' << type << ' ' << UITableHex(records[0].payload, 32) << '\n';
        }
    }
    EXPECT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(UITableOracle()) + " records " + GameCoreTest::Quote(path)),
              0);
    // The modifier moved only the second coordinate of the middle point.
    const auto& curve = m_pManager->GetMapZoomCurve();
    // Guards the indexing below. The modifier row passed 2 and 0.5: the 2 is not taken over and x
    // reads 0, while y becomes 0.5.
    ASSERT_EQ(curve.size(), 3u);
    EXPECT_EQ(curve[1].x, 0.0f);
    EXPECT_EQ(curve[1].y, 0.5f);
}

TEST_F(UITableTest, RequestsThatPostNothing)
{
    const char* kSilent[] = {
        "UI.LookAtPlot(3)",
        "UI.LookAtPlot(-9999, 4, 0.5)",
        "UI.LookAtPlotScreenPosition(3, -9999)",
        "UI.SetRestoreMapZoom(0.3) UI.LookAt{Zoom = 0.8} UI.RestoreMapZoom()",
        "UI.SetRestoreMapZoom(0.3) UI.LookAtPlot(1, 1, 0.2) UI.RestoreMapZoom()",
        "UI.RestoreMapZoom()",
        "UI.SetMapZoomCurveModifier(0.25, 7)",
    };
    for (const char* code : kSilent)
    {
        const std::vector<Record> records = Posted(code);
        // A snippet that both looks at something and restores is expected to leave one record, the
        // look-at's own, because a look-at with a zoom disarms the restore. The count comes from
        // the words in the snippet, so a new row containing both "LookAt" and "Restore" is held to
        // one record, and any other row to none.
        const size_t expected = std::string(code).find("LookAt") != std::string::npos &&
                                        std::string(code).find("Restore") != std::string::npos
                                    ? 1u
                                    : 0u;
        EXPECT_EQ(records.size(), expected) << code;
    }
    // A lift zoom leaves the restore armed.
    EXPECT_EQ(Posted("UI.SetRestoreMapZoom(0.5) UI.LookAt{LiftZoom = 0.8} UI.RestoreMapZoom()").size(), 2u);
    // These values come from the last silent row, SetMapZoomCurveModifier(0.25, 7): 0.25 is stored
    // as given, while 7 ends up as 1.0.
    EXPECT_EQ(m_pManager->GetMapZoomCurve()[1].x, 0.25f);
    EXPECT_EQ(m_pManager->GetMapZoomCurve()[1].y, 1.0f);
}

TEST_F(UITableTest, GesturesTiltGridAndPathPostTheirValues)
{
    const std::vector<Record> records =
        Posted("UI.PanMap(1, 2) UI.FocusMap(3, 4) UI.SpinMap(5, 6) UI.DragMap(1, 2, 3, 4, 5, 6) "
               "UI.SetFixedTiltMode(1) UI.SetFixedTiltAngle(-75) UI.ToggleGrid(false) UI.SetWorldRenderView(7)");
    // Eight calls, eight records: a failed count stops the test before the indexed reads below.
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(Names(records), (std::vector<std::string>{"Camera_FocusPan", "Camera_FocusUpdate", "Camera_OrbitDrag",
                                                        "Camera_FocusDrag", "Camera_SetTiltMode", "Camera_SetFixedTilt",
                                                        "ToggleGrid", "SetWorldRenderView"}));
    // At takes a byte offset, so 4 is the second float of the payload, the 2 of PanMap(1, 2).
    EXPECT_EQ(records[0].At<float>(4), 2.0f);
    EXPECT_EQ(records[2].At<float>(0), 5.0f);
    // The six drag values lie back to back as floats in argument order: i = 5 reads offset 20 and
    // expects 6.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(records[3].At<float>(4 * i), float(i + 1));
    EXPECT_EQ(records[4].At<int32_t>(0), 1);
    EXPECT_EQ(records[5].At<float>(0), -75.0f);
    EXPECT_EQ(records[6].At<uint8_t>(0), 0);
    EXPECT_EQ(records[7].At<int32_t>(0), 7);
    EXPECT_EQ(Eval("UI.IsFixedTiltModeOn()"), "true");

    // The movement path: the manager's flag, and an unnamed record 36 that nobody hears.
    Delivered();
    // The argument is a string, not a boolean; it still switches the path on, as the last check
    // shows.
    ASSERT_TRUE(Run("UI.ToggleMovementPath('yes')"));
    // The record has to be looked up among the waiting ones before Delivered runs, because no
    // listener reports it afterwards.
    const auto waiting = GameCoreTest::LocalMachineRecords(36);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].size(), 128u);
    // The new state of the flag is byte 16 of the 128-byte record.
    EXPECT_EQ(waiting[0][16], 1);
    EXPECT_TRUE(Delivered().empty());
    EXPECT_EQ(Eval("UI.IsMovementPathOn()"), "true");
}

TEST_F(UITableTest, AFullQueueHalfDropsRequestsButTheManagerStateStillChanges)
{
    // Delivers what is still waiting, so that the filler starts from a known queue.
    Delivered();
    // Fill the local-machine write half with filler records of an unused number.
    uint32_t size = 1u << 20;
    while (size >= 16)
    {
        // A size that fits is tried again until it is refused, then halved, from 1048576 down to
        // 16. When the loop ends, even a 16-byte reservation has been refused, so the requests
        // below find no room. Number 40 keeps the filler out of the types counted afterwards.
        auto filler = Events::LocalMachineSystem::Reserve(size, 40);
        if (!filler)
            size /= 2;
    }
    // Run must still succeed: a dropped request is not a script error.
    ASSERT_TRUE(Run("UI.SetRestoreMapZoom(0.4) UI.SetFixedTiltMode(true) UI.SetMapZoom(0.5) UI.LookAt{Zoom = 1} "
                    "UI.ToggleMovementPath(true) UI.DragMap(1, 2, 3, 4, 5, 6)"));
    for (uint32_t type : {22u, 23u, 26u, 29u, 36u})
        EXPECT_TRUE(GameCoreTest::LocalMachineRecords(type).empty()) << type;
    EXPECT_EQ(m_pManager->GetFixedTiltMode(), 1);
    // SetRestoreMapZoom armed this flag and LookAt{Zoom = 1} cleared it, although the look-at's
    // record was dropped.
    EXPECT_EQ(m_pManager->GetFlags() & App::GameCoreUIManager::kRestoreZoomArmed, 0);
    EXPECT_TRUE(m_pManager->IsMovementPathOn());
    // Throws the filler away so that it does not stay in the queue after this test; the next line
    // confirms that none of the dropped requests turns up late.
    EventSystem_LocalMachine::Discard();
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(UITableTest, GetMapZoomInvertsTheCurveOnceTheCameraTookTheRequest)
{
    App::GameViewState view;
    view.SetupGameView(0, 1.0f, nullptr);
    m_pApp->SetGameViewForTests(&view, nullptr);
    // The application forgets the view before the view goes, whatever ends the test.
    struct ViewRelease
    {
        App::Vlq6App* app;
        // A failing ASSERT leaves the test body early, so the detaching sits in a destructor. The
        // guard is declared after the view and is therefore destroyed before it, which keeps the
        // application from holding a dangling pointer.
        ~ViewRelease() { app->SetGameViewForTests(nullptr, nullptr); }
    } release{m_pApp};
    const std::string path = UITableTempFile("zoom.txt");
    {
        std::ofstream out(path);
        // Nine significant digits carry a float through text without loss; the 17 used for the
        // script below do the same for a double.
        out.precision(9);
        for (int i = 0; i < 100; ++i)
        {
            // 37 and 100 share no factor, so i * 37 % 100 takes each value from 0 to 99 once, in
            // jumps: 0, 37, 74, 11. Dividing by 99 covers 0 to 1 with both ends, and the jumps
            // keep a stale zoom from passing as a neighbour's.
            const double x = (i * 37 % 100) / 99.0;
            std::ostringstream code;
            code.precision(17);
            code << "UI.SetMapZoom(" << x << ")";
            ASSERT_TRUE(Run(code.str()));
            // The camera takes the zoom when the record is delivered, so GetMapZoom may be asked
            // only after this.
            Delivered();
            const double zoom = std::stod(Eval("UI.GetMapZoom()"));
            EXPECT_NEAR(zoom, x, 2e-6) << x;
            // Pairs the camera's own zoom with the value the script read back, so that the Python
            // side can check the inverse on its own.
            out << view.GetCamera().GetRequestedZoom() << ' ' << zoom << '\n';
        }
    }
    m_pApp->SetGameViewForTests(nullptr, nullptr);
    EXPECT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(UITableOracle()) + " zoom " + GameCoreTest::Quote(path)), 0);
}
} // namespace
