/*
 * Two independent tables share this header. The first gives each overlay a bit, a console name and
 * a place in one shared mask, read and replaced through Get and Set. The second is indexed by lens
 * layer number and tells, through LensLayerClassOf, what switching that layer affects.
 */
#pragma once
// The overlay draw mask (one bit per world-view overlay, read by the render and toggled by
// the console and the lens events) and the lens layers of the scripts' "LensLayers" table.
#include <cstdint>

namespace OverlayDrawMask
{
// Each value is a single bit, so overlays combine with | and are tested with &. All thirteen
// together are 0x1FFF; taking away 0x40, 0x80, 0x100 and 0x200 (0x3C0 in all) leaves 0x1C3F, the
// value of kInitial.
enum Bit : uint32_t
{
    kHexHighlight = 0x1,
    kHexGrid = 0x2,
    kCultureBorder = 0x4,
    kMovement = 0x8, // lens path and area
    kEffects = 0x10,
    kOneTurnBorder = 0x20,
    kReligionBorder = 0x40, // first "ReligionBorder": religion colouring
    kTradeRoute = 0x80,
    kContinent = 0x100,  // second "ReligionBorder": continent colouring
    kGovernment = 0x200, // third "ReligionBorder": government colouring
    kRangedAttack = 0x400,
    kNationalParks = 0x800,
    kGreatPeople = 0x1000,
};
// Everything but the religion, trade-route, continent and government overlays.
inline constexpr uint32_t kInitial = 0x1C3F;

// Pairs one bit with the word that stands for it on the console. The words are not always the
// enumerator in lower case: kEffects is "vfx".
struct BitName
{
    uint32_t bit;
    const char* consoleName;
};
// Written by hand in the order of Bit; a new bit has no console name until it gets a row here.
inline constexpr BitName kBitNames[] = {
    {kHexHighlight, "hexhighlight"},
    {kHexGrid, "hexgrid"},
    {kCultureBorder, "cultureborder"},
    {kMovement, "movement"},
    {kEffects, "vfx"},
    {kOneTurnBorder, "oneturnborder"},
    {kReligionBorder, "religionborder"},
    {kTradeRoute, "traderoute"},
    {kContinent, "continent"},
    {kGovernment, "government"},
    {kRangedAttack, "rangedattack"},
    {kNationalParks, "nationalparks"},
    {kGreatPeople, "greatpeople"},
};

// A snapshot: the mask may change right after the read, so code that needs one consistent answer
// should keep the returned value rather than ask again.
uint32_t Get();
// Replaces the whole mask. To switch one overlay, start from Get and change its bit: 0x1C3F with
// kTradeRoute added is 0x1CBF. The read and the write are two steps, so a change made between them
// is overwritten.
void Set(uint32_t mask);
} // namespace OverlayDrawMask

// What a lens layer switches when it goes on or off: the hex highlight overlay's colouring,
// the lens models' layer mask, or nothing.
enum class LensLayerClass : uint8_t
{
    // Also the answer for layer numbers outside the table. As the zero value it is what a row
    // without an initialiser would hold.
    kOther,
    kHexColouring,
    // Held by two rows, 4 (YIELD_ICONS) and 47 (CITY_YIELDS).
    kLensModels,
};

// One row of the table. The layer number is not stored; it is the row's index.
struct LensLayerInfo
{
    const char* name;
    LensLayerClass layerClass;
};

// Fixes the array's size: a 55th row without raising it does not compile, while raising it without
// adding a row leaves a last entry with a null name and kOther.
inline constexpr uint32_t kLensLayerCount = 54;
// Row order is the layer numbering, so inserting or moving a row renumbers the layers after it.
// The class is set row by row and does not follow from the name: HEX_COLORING_OWING_VLQ (31) and
// HEX_COLORING_GREAT_PEOPLE (36) are kOther, unlike the other HEX_COLORING rows.
inline constexpr LensLayerInfo kLensLayers[kLensLayerCount] = {
    {"UNITS_MILITARY", LensLayerClass::kOther},                        // 0
    {"UNITS_RELIGIOUS", LensLayerClass::kOther},                       // 1
    {"UNITS_CIVILIAN", LensLayerClass::kOther},                        // 2
    {"UNITS_ARCHAELOGY", LensLayerClass::kOther},                      // 3
    {"YIELD_ICONS", LensLayerClass::kLensModels},                      // 4
    {"IMPROVEMENTS", LensLayerClass::kOther},                          // 5
    {"RESOURCES_BONUS", LensLayerClass::kOther},                       // 6
    {"RESOURCES_LUXURY", LensLayerClass::kOther},                      // 7
    {"RESOURCES_STRATEGIC", LensLayerClass::kOther},                   // 8
    {"DISTRICTS_CITY_CENTER", LensLayerClass::kOther},                 // 9
    {"DISTRICTS_ENCAMPMENT_DEFENSE", LensLayerClass::kOther},          // 10
    {"DISTRICTS_CAMPUS", LensLayerClass::kOther},                      // 11
    {"DISTRICTS_NEARBY_MOUNTAIN", LensLayerClass::kOther},             // 12
    {"DISTRICTS_HOLY_SITE", LensLayerClass::kOther},                   // 13
    {"DISTRICTS_ENCAMPMENT_MILITARY", LensLayerClass::kOther},         // 14
    {"DISTRICTS_COMMERICAL_HUB", LensLayerClass::kOther},              // 15
    {"DISTRICTS_THEATER_DISTRICT", LensLayerClass::kOther},            // 16
    {"DISTRICTS_HARBOR", LensLayerClass::kOther},                      // 17
    {"DISTRICTS_AQUEDUCT", LensLayerClass::kOther},                    // 18
    {"DISTRICTS_ENTERTAINMENT_COMPLEX", LensLayerClass::kOther},       // 19
    {"DISTRICTS_INDUSTRIAL_ZONE", LensLayerClass::kOther},             // 20
    {"DISTRICTS_NEIGHBORHOOD", LensLayerClass::kOther},                // 21
    {"DISTRICTS_AERODROME", LensLayerClass::kOther},                   // 22
    {"DISTRICTS_SPACEPORT", LensLayerClass::kOther},                   // 23
    {"TOURIST_TOKENS", LensLayerClass::kOther},                        // 24
    {"RECOMMENDATION_SETTLER", LensLayerClass::kOther},                // 25
    {"RECOMMENDATION_BUILDER", LensLayerClass::kOther},                // 26
    {"CULTURE_BORDERS", LensLayerClass::kOther},                       // 27
    {"LABELS_EMPIRE", LensLayerClass::kOther},                         // 28
    {"LABELS_CONTINENT", LensLayerClass::kOther},                      // 29
    {"HEX_COLORING_GOVERNMENT", LensLayerClass::kHexColouring},        // 30
    {"HEX_COLORING_OWING_VLQ", LensLayerClass::kOther},                // 31
    {"HEX_COLORING_CONTINENT", LensLayerClass::kHexColouring},         // 32
    {"HEX_COLORING_APPEAL_LEVEL", LensLayerClass::kHexColouring},      // 33
    {"HEX_COLORING_WATER_AVAILABLITY", LensLayerClass::kHexColouring}, // 34
    {"HEX_COLORING_RELIGION", LensLayerClass::kHexColouring},          // 35
    {"HEX_COLORING_GREAT_PEOPLE", LensLayerClass::kOther},             // 36
    {"MOVEMENT_PATH", LensLayerClass::kOther},                         // 37
    {"MOVEMENT_ZONE_OF_CONTROL", LensLayerClass::kOther},              // 38
    {"TRADE_ROUTE", LensLayerClass::kOther},                           // 39
    {"ADJACENCY_BONUS_UNITS", LensLayerClass::kOther},                 // 40
    {"SELECTION", LensLayerClass::kOther},                             // 41
    {"MAP_HEX_MASK", LensLayerClass::kOther},                          // 42
    {"PURCHASE_PLOT", LensLayerClass::kOther},                         // 43
    {"MOVEMENT_RANGE", LensLayerClass::kOther},                        // 44
    {"CITIZEN_MANAGEMENT", LensLayerClass::kOther},                    // 45
    {"ATTACK_RANGE", LensLayerClass::kOther},                          // 46
    {"CITY_YIELDS", LensLayerClass::kLensModels},                      // 47
    {"DISTRICTS", LensLayerClass::kOther},                             // 48
    {"ADJACENCY_BONUS_DISTRICTS", LensLayerClass::kOther},             // 49
    {"NUMBERS", LensLayerClass::kOther},                               // 50
    {"HEX_COLORING_ATTACK", LensLayerClass::kHexColouring},            // 51
    {"HEX_COLORING_PLACEMENT", LensLayerClass::kHexColouring},         // 52
    {"HEX_COLORING_MOVEMENT", LensLayerClass::kHexColouring},          // 53
};

// kOther for layers outside the table.
constexpr LensLayerClass LensLayerClassOf(uint32_t layer)
{
    // The bound is tested before the array is read: 47 gives kLensModels, 54 gives kOther. A
    // negative number converted to uint32_t becomes huge and gives kOther too.
    return layer < kLensLayerCount ? kLensLayers[layer].layerClass : LensLayerClass::kOther;
}
