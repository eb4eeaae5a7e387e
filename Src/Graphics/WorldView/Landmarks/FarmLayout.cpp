// One farm's fields, farmstead and decorations from the tiles under its plot, and the road
// test that hides what a route covers. Runs on job workers: every list is on the stack, and the
// blocker database is asked once for all cells and once per tile for its decorations.
#include "Graphics/WorldView/Landmarks/FarmLayout.h"

#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/Landmarks/FarmArtDefinitions.h"
#include "Graphics/WorldView/Landmarks/FarmSystem.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Types/Math/HexMath.h"
#include "Types/Math/Polygon2D.h"
#include "Types/Math/TinyMT.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace WorldView
{
namespace
{
// Fills a farm record in two passes. LayoutFarm gathers the pattern shapes centred in the plot,
// fits them round blocked cells, picks one as the farmstead and packs model choices into the
// record's instances. ClearRoutes then rebuilds world positions from those instances and sets or
// clears their hidden bit. An instance holds only a cell and a packed word, so both passes must
// see the same cell size, origin and asset list. Layout writes instances without the hidden bit,
// so route clearing has to follow each layout.
constexpr uint32_t kFarmFeatureLineKinds = 1 | 2;
// Bits 3-15 of the packed word.
constexpr uint32_t kMaxFarmAssetIndex = 0x1FFF;

static_assert(kFarmMaxCollected >= kFarmSearchTiles * FarmTileLayout::kMaxPieces,
              "the collected shapes hold every placement of the 3 x 3 tiles");
static_assert(FarmRecord::kMaxInstances <= UINT8_MAX, "the instance count is a byte");

// Only floors: the callers have already divided by the tile size. A plain cast would truncate
// toward zero and put -0.25 in tile 0 instead of tile -1.
int32_t FarmFloorDiv(float value)
{
    // Far outside any map: the tile lookups wrap whatever comes out.
    const float floored = std::floor(value);
    // The clamp comes before the cast because converting a float outside the integer's range is
    // undefined.
    return std::isfinite(floored) ? static_cast<int32_t>(std::clamp(floored, -1.0e6f, 1.0e6f)) : 0;
}

// The sampler's height; 0 without one (the low height is then 0 as well).
float FarmHeightAt(const FarmLayoutContext& context, float x, float y)
{
    if (!context.heights)
        return 0.0f;
    ZhqVector2 position = {x, y};
    return context.heights->GetHeightAt(position);
}

// Ground a hair below the low height is the sampler's rounding on flat land (a flat map samples
// at about -2e-4 under a low height of 0): it counts as standing on it.
constexpr float kFarmLowHeightTolerance = 0.01f;

float FarmLowHeight(const FarmLayoutContext& context)
{
    // Without a sampler this gives -0.01, so the height of 0 that FarmHeightAt then returns still
    // passes the low-height test.
    return (context.heights ? context.heights->GetLowHeight() : 0.0f) - kFarmLowHeightTolerance;
}

// Within MinHeight..MaxHeight; a height that is not a number is not.
bool WithinFarmHeights(const FarmArtDefinitions& art, float height)
{
    return height >= art.MinHeight() && height <= art.MaxHeight();
}

// Marks the points that lie in a feature-line blocker.
void QueryFarmCovered(const FarmLayoutContext& context, const float* xs, const float* ys, uint32_t count,
                      uint8_t* covered)
{
    // The flags are cleared before the early return, so with no blocker database every point reads
    // as uncovered. The box below reads the first point and therefore needs at least one.
    std::memset(covered, 0, count);
    if (!context.blockers || count == 0)
        return;
    DecalRect box = {xs[0], ys[0], xs[0], ys[0]};
    for (uint32_t i = 1; i < count; ++i)
    {
        box.minX = std::min(box.minX, xs[i]);
        box.minY = std::min(box.minY, ys[i]);
        box.maxX = std::max(box.maxX, xs[i]);
        box.maxY = std::max(box.maxY, ys[i]);
    }
    BlockerQuery query = {};
    // The query views the caller's arrays, and the answer comes back through the covered flags.
    query.blocked = {count, covered};
    query.xs = {count, xs};
    query.ys = {count, ys};
    query.box = box;
    query.kinds = kFarmFeatureLineKinds;
    query.pointCount = count;
    context.blockers->QueryBlockers(query);
    // The hook runs after the database has answered, so it sees the filled flags; it is not called
    // when there is nothing to ask.
    if (context.queryHook)
        context.queryHook(context.queryHookData, query);
}

// The first of the records with the key among [range.first, range.first + range.count), sorted
// by key, and how many follow it with the same key.
template <class Record, class Key>
FarmArtRange FindFarmRun(const std::vector<Record>& records, const FarmArtRange* range, Key key)
{
    // Matches are counted without checking that they are adjacent, so the range must be sorted for
    // first and count to describe one run. Keys 2, 5, 5, 7 at indices 10 to 13 with 5 wanted give
    // first 11 and count 2. A null range gives count 0, which callers must test before taking a
    // remainder by it.
    FarmArtRange run;
    if (!range)
        return run;
    // Summed in 64 bits so that first plus count cannot wrap, then cut to the records that exist.
    const uint64_t end = std::min<uint64_t>(uint64_t{range->first} + range->count, records.size());
    for (uint64_t i = range->first; i < end; ++i)
    {
        if (key(records[i]) != key.wanted)
            continue;
        if (run.count == 0)
            run.first = static_cast<uint32_t>(i);
        ++run.count;
    }
    return run;
}

// Pairs the wanted value with the way to read it from a record, which lets one scan serve both
// plot and tile records.
struct FarmPlotShapeKey
{
    uint32_t wanted;
    uint32_t operator()(const FarmPlotRecord& record) const { return record.shape; }
};

struct FarmTileKey
{
    uint32_t wanted;
    uint32_t operator()(const FarmTileRecord& record) const { return record.tile; }
};

// The flags take the low three bits and the asset index the rest: asset 5 with the attached bit
// packs to 41. Larger indices than 13 bits would lose their top bits, so AddFarmInstance checks
// the index first.
uint16_t FarmPacked(uint32_t asset, uint16_t bits)
{
    return static_cast<uint16_t>((asset << 3) | bits);
}

// Appends one instance, or returns false and leaves the record as it was. False can mean a full
// record or a value that does not fit; a caller that cares tells them apart by the instance count.
bool AddFarmInstance(FarmRecord& farm, int32_t cellX, int32_t cellY, uint32_t asset, uint16_t bits)
{
    // A cell past 16 bits (a map of thousands of plots a side) has no place in the record.
    if (farm.instanceCount >= FarmRecord::kMaxInstances || asset > kMaxFarmAssetIndex || cellX < INT16_MIN ||
        cellX > INT16_MAX || cellY < INT16_MIN || cellY > INT16_MAX)
        return false;
    farm.instances[farm.instanceCount++] = {static_cast<int16_t>(cellX), static_cast<int16_t>(cellY),
                                            FarmPacked(asset, bits)};
    return true;
}

// The farmstead's footprint outlines as the plot's kind-2 items, relative to the plot centre.
void RegisterFarmsteadFootprint(const FarmLayoutContext& context, uint64_t plotKey, const FarmAssetEntry& asset,
                                ZhqVector2 corner, ZhqVector2 centre)
{
    if (!context.plotGrid)
        return;
    const LandmarkEntry* model = context.LandmarkOf(asset.model);
    // Old footprints go before the model is checked, so a new layout replaces them instead of
    // adding to them, even when the new model has no outline.
    context.plotGrid->RemoveLargeItems(plotKey, kFarmsteadItemKinds);
    if (!model)
        return;
    const ObstructionProfileGeometry::View& shape = model->m_Obstruction;
    if (!shape.pPolygonIndices || !shape.pPolygonVertices)
        return;
    PlotLargeItem items[kPlotLargeListSlots];
    uint32_t count = 0;
    for (uint32_t k = 0; k < shape.nPolygonIndices && count < kPlotLargeListSlots; ++k)
    {
        // Each index pair holds an outline's first vertex and its vertex count.
        const uint32_t first = shape.pPolygonIndices[k].i;
        if (first >= shape.nPolygonVertices)
            continue;
        PlotLargeItem& item = items[count++];
        item = {};
        // The item carries the address of the model's own vertices, not a copy, so the model's
        // data must outlive the item.
        item.payload[0] = reinterpret_cast<uintptr_t>(shape.pPolygonVertices + first);
        // The count is cut to the vertices left: with 10 vertices, a start of 8 and a stated count
        // of 5, the item gets 2.
        item.payload[1] = std::min(shape.pPolygonIndices[k].j, shape.nPolygonVertices - first);
        item.matrix[0][0] = item.matrix[1][1] = item.matrix[2][2] = 1.0f;
        // The outline is relative to the model's corner and the item to the plot centre, so the
        // last row holds the difference: corner 12 and centre 10 give 2.
        item.matrix[2][0] = corner.x - centre.x;
        item.matrix[2][1] = corner.y - centre.y;
        item.kind = kFarmsteadItemKind;
    }
    if (count)
        context.plotGrid->AddLargeItems(plotKey, {count, items});
}
} // namespace

int32_t ChooseFarmstead(const FarmFittedShapes& fitted, const FarmShapeTable& table, float cellSize,
                        const float cellOrigin[2], float centreX, float centreY)
{
    int32_t farmstead = -1;
    float nearest = 0.0f;
    for (uint32_t i = 0; i < fitted.count; ++i)
    {
        // Shapes skipped here, and those without points below, stay fitted as ordinary fields;
        // they just cannot carry the farmstead.
        if (fitted.items[i].shape >= kFarmFirstFiller || fitted.items[i].shape >= table.shapeCount)
            continue;
        const FarmShape& shape = table.shapes[fitted.items[i].shape];
        const uint32_t points = std::min<uint32_t>(shape.pointCount, FarmShape::kMaxPoints);
        if (points == 0)
            continue;
        float sx = 0.0f, sy = 0.0f;
        for (uint32_t p = 0; p < points; ++p)
        {
            sx += shape.points[p][0];
            sy += shape.points[p][1];
        }
        // The mean is in cells from the shape's own cell. Cell 4 with mean 1.5, cell size 2,
        // origin 0 and plot centre 10 lies 5.5 * 2 - 10 = 1 from the centre.
        const float mx = (fitted.items[i].cellX + sx / points) * cellSize + cellOrigin[0] - centreX;
        const float my = (fitted.items[i].cellY + sy / points) * cellSize + cellOrigin[1] - centreY;
        const float distance = mx * mx + my * my;
        // The strict comparison is what keeps the earlier shape on a tie. Squared distances order
        // the same way as real ones, so no root is taken.
        if (farmstead < 0 || distance < nearest)
        {
            farmstead = static_cast<int32_t>(i);
            nearest = distance;
        }
    }
    return farmstead;
}

// Turns the plot's row and column into cube coordinates that sum to zero, then through the matrix.
// Plot (5, 3) gives q = 5 - 1 = 4, r = 3 and s = -7. The shift rounds down for negative rows too,
// and InsidePlot must use the same conversion or the two would disagree about which plot a point
// is in.
ZhqVector2 FarmLayoutContext::PlotCentre(int32_t x, int32_t y) const
{
    const float q = static_cast<float>(static_cast<int64_t>(x) - (y >> 1));
    const float r = static_cast<float>(y);
    const float s = -q - r;
    return {q * hexToWorld[0][0] + r * hexToWorld[1][0] + s * hexToWorld[2][0] + hexToWorld[3][0],
            q * hexToWorld[0][1] + r * hexToWorld[1][1] + s * hexToWorld[2][1] + hexToWorld[3][1]};
}

// Rounds the point to its nearest hex and compares that with the plot. A point rounds to a single
// hex, so neighbouring farms that search the same tiles do not both claim a shape or decoration.
bool FarmLayoutContext::InsidePlot(float worldX, float worldY, int32_t x, int32_t y) const
{
    const ZhqVector2 cube = ZhqMatrixRow::TransformCoord2({worldX, worldY}, worldToHex);
    // Must precede the integer casts below, which are undefined for values that are not finite.
    if (!std::isfinite(cube.x) || !std::isfinite(cube.y))
        return false;
    ZhqVector4 hex = {cube.x, cube.y, -cube.x - cube.y, 1.0f};
    HexMath::RoundCubeCoords(&hex, &hex, 1);
    return static_cast<int64_t>(hex.x) == static_cast<int64_t>(x) - (y >> 1) && static_cast<int64_t>(hex.y) == y;
}

// A supplied callback replaces the header lookup altogether; a null model gives null without
// asking either.
const LandmarkEntry* FarmLayoutContext::LandmarkOf(const void* model) const
{
    if (!model)
        return nullptr;
    if (landmarkOf)
        return landmarkOf(model);
    return LandmarkEntry::FromHeader(static_cast<BLP::PackageEntryRef*>(const_cast<void*>(model)));
}

// Places the shape whole when none of its covered cells is blocked, and otherwise tries its
// splits, calling itself for each piece. The area returned is what splits are compared by. A
// blocked shape without splits adds nothing and returns 0. Nothing here limits the depth, so split
// data must not lead back to the same shape.
float FarmLayoutContext::FitShape(uint32_t shapeIndex, int32_t cellX, int32_t cellY, const FarmBlockedCells& blocked,
                                  FarmFittedShapes& fitted, const FarmLayoutContext& context)
{
    const FarmShapeTable& table = context.art->Patterns();
    if (shapeIndex >= table.shapeCount)
        return 0.0f;
    const FarmShape& shape = table.shapes[shapeIndex];
    const uint32_t options = std::min<uint32_t>(shape.splitCount, FarmShape::kMaxSplits);
    auto fitOption = [&](const FarmShapeSplit& split, FarmFittedShapes& into) {
        float sum = 0.0f;
        for (uint32_t p = 0; p < std::min(split.pieceCount, FarmShapeSplit::kMaxPieces); ++p)
            sum += FitShape(split.pieces[p].shape, cellX + split.pieces[p].dx, cellY + split.pieces[p].dy, blocked,
                            into, context);
        return sum;
    };

    if (std::find(std::begin(kFarmRandomSplitShapes), std::end(kFarmRandomSplitShapes), shapeIndex) !=
        std::end(kFarmRandomSplitShapes))
    {
        // Hashing the cell and shape makes the choice repeat on each layout without stored state.
        // With 3 splits the remainder runs from 0 to 3: 0 to 2 take that split at once, while 3
        // falls through and tries the whole shape first.
        const uint32_t h =
            FarmWangHash(static_cast<uint32_t>(cellY) * 423423u + static_cast<uint32_t>(cellX) + shapeIndex * 8378u);
        const uint32_t choice = h % (options + 1);
        if (choice < options)
            return fitOption(shape.splits[choice], fitted);
    }

    // The cover mask starts at the shape's minimum corner, not at its cell. For cell 10 and minX
    // -1, column 3 tests cell 12. Cells outside the farm's box count as free.
    bool isBlocked = false;
    for (int32_t row = 0; row < 8 && !isBlocked; ++row)
        for (int32_t column = 0; column < 8; ++column)
            if ((shape.coverMask[row] >> column) & 1u)
                if (blocked.IsBlocked(cellX + shape.minX + column, cellY + shape.minY + row))
                {
                    isBlocked = true;
                    break;
                }
    if (!isBlocked)
    {
        // A shape dropped for lack of room reports no area, so a split is not credited for it.
        if (fitted.count >= FarmFittedShapes::kMax)
            return 0.0f;
        fitted.items[fitted.count++] = {cellX, cellY, 0, static_cast<uint16_t>(shapeIndex)};
        return shape.area;
    }
    float best = 0.0f;
    for (uint32_t o = 0; o < options; ++o)
    {
        FarmFittedShapes copy = fitted;
        const float sum = fitOption(shape.splits[o], copy);
        if (sum > best)
        {
            best = sum;
            fitted = copy;
        }
    }
    return best;
}

void FarmLayoutContext::LayoutFarm(FarmRecord& farm, int32_t worker) const
{
    if (jobHook)
        jobHook(jobHookData, farm, FarmJobMode::Layout, worker);
    // The counts are reset before any early return, so a context that cannot be used leaves an
    // empty farm and not the previous one. The hook above still sees the old contents.
    farm.instanceCount = 0;
    farm.fieldCount = 0;
    farm.hasFarmstead = 0;
    if (!art || plotSize <= 0.0f || !std::isfinite(plotSize) || !tiles.cells)
        return;
    const FarmShapeTable& table = art->Patterns();
    if (!table.shapes || !table.layouts)
        return;
    const int32_t x = FarmPlotX(farm.plotKey), y = FarmPlotY(farm.plotKey);
    const ZhqVector2 centre = PlotCentre(x, y);
    const float t = plotSize, c = CellSize(), ox = cellOrigin[0], oy = cellOrigin[1];
    auto world = [&](int32_t cx, int32_t cy) { return ZhqVector2{cx * c + ox, cy * c + oy}; };

    // The 3 x 3 tiles round the plot centre.
    const int32_t firstRow = FarmFloorDiv((centre.y - oy - t) / t), lastRow = FarmFloorDiv((centre.y - oy + t) / t);
    // With the centre 25 from the origin and tiles of 10, the bounds are floor(1.5) = 1 and
    // floor(3.5) = 3, giving three columns.
    const int32_t firstColumn = FarmFloorDiv((centre.x - ox - t) / t),
                  lastColumn = FarmFloorDiv((centre.x - ox + t) / t);
    struct Tile
    {
        int32_t tx, ty;
        uint32_t layout;
    };
    Tile searched[kFarmSearchTiles];
    uint32_t tileCount = 0;
    for (int32_t ty = firstRow; ty <= lastRow; ++ty)
        for (int32_t tx = firstColumn; tx <= lastColumn && tileCount < kFarmSearchTiles; ++tx)
        {
            // Adding the width before the second remainder makes negative columns wrap: column -1
            // on a width of 4 reads column 3. Only the lookup wraps; the tile keeps its unwrapped
            // position, so its shapes stay beside this plot.
            const int64_t column = ((tx % tiles.width) + tiles.width) % tiles.width;
            const int64_t row = ((ty % tiles.height) + tiles.height) % tiles.height;
            const uint16_t layout = tiles.cells[row * tiles.width + column];
            if (layout < table.layoutCount)
                searched[tileCount++] = {tx, ty, layout};
        }

    // Shapes whose box centre lies in the plot and above the low height.
    FarmCollectedShape collected[kFarmMaxCollected];
    uint32_t collectedCount = 0;
    int32_t boxMinX = INT32_MAX, boxMinY = INT32_MAX, boxMaxX = INT32_MIN, boxMaxY = INT32_MIN;
    const float low = FarmLowHeight(*this);
    for (uint32_t i = 0; i < tileCount; ++i)
    {
        const FarmTileLayout& layout = table.layouts[searched[i].layout];
        for (uint32_t p = 0; p < std::min(layout.pieceCount, FarmTileLayout::kMaxPieces); ++p)
        {
            const FarmShapePiece& piece = layout.pieces[p];
            if (piece.shape >= table.shapeCount || collectedCount >= kFarmMaxCollected)
                continue;
            const FarmShape& shape = table.shapes[piece.shape];
            const int32_t cx = searched[i].tx * kFarmCellsPerPlot + piece.dx;
            const int32_t cy = searched[i].ty * kFarmCellsPerPlot + piece.dy;
            const ZhqVector2 lo = world(cx + shape.minX, cy + shape.minY), hi = world(cx + shape.maxX, cy + shape.maxY);
            const float mx = 0.5f * (lo.x + hi.x), my = 0.5f * (lo.y + hi.y);
            // Written as a negated comparison so that a height that is not a number is rejected.
            if (!InsidePlot(mx, my, x, y) || !(FarmHeightAt(*this, mx, my) >= low))
                continue;
            collected[collectedCount++] = {cx, cy, piece.shape};
            boxMinX = std::min(boxMinX, cx + shape.minX);
            boxMinY = std::min(boxMinY, cy + shape.minY);
            // A shape's maximum is exclusive and the box's is inclusive: cell 10 with minX 0 and
            // maxX 3 covers cells 10 to 12.
            boxMaxX = std::max(boxMaxX, cx + shape.maxX - 1);
            boxMaxY = std::max(boxMaxY, cy + shape.maxY - 1);
        }
    }

    // Cells under feature lines, or outside the farm heights, are blocked.
    FarmBlockedCells blocked;
    if (collectedCount > 0 && boxMaxX >= boxMinX && boxMaxY >= boxMinY)
    {
        blocked.minX = boxMinX;
        blocked.minY = boxMinY;
        blocked.width = boxMaxX - boxMinX + 1;
        blocked.height = boxMaxY - boxMinY + 1;
        float xs[kFarmMaxBoxCells], ys[kFarmMaxBoxCells], heights[kFarmMaxBoxCells];
        uint8_t covered[kFarmMaxBoxCells];
        uint32_t cells = 0;
        // This order must match FarmBlockedCells::IndexOf, since the running number is used
        // directly as the bit to block. In a box 5 wide, the cell at column 2 of row 1 is number 7
        // in both.
        for (int32_t cy = boxMinY; cy <= boxMaxY && cells < kFarmMaxBoxCells; ++cy)
            for (int32_t cx = boxMinX; cx <= boxMaxX && cells < kFarmMaxBoxCells; ++cx)
            {
                // Samples the middle of the cell, not its corner.
                xs[cells] = cx * c + ox + 0.5f * c;
                ys[cells] = cy * c + oy + 0.5f * c;
                heights[cells] = FarmHeightAt(*this, xs[cells], ys[cells]);
                ++cells;
            }
        QueryFarmCovered(*this, xs, ys, cells, covered);
        for (uint32_t i = 0; i < cells; ++i)
            if (covered[i] || !WithinFarmHeights(*art, heights[i]))
                blocked.Block(i);
    }

    // All collected shapes share this one list, so once it is full the later ones are dropped.
    FarmFittedShapes fitted;
    for (uint32_t i = 0; i < collectedCount; ++i)
        FitShape(collected[i].shape, collected[i].cellX, collected[i].cellY, blocked, fitted, *this);

    // Chosen before any model, because the farmstead's field draws from the building plots and the
    // others from the crop plots.
    const int32_t farmstead = ChooseFarmstead(fitted, table, c, cellOrigin, centre.x, centre.y);
    if (farmstead >= 0)
        fitted.items[farmstead].farmstead = 1;
    farm.fieldCount = static_cast<uint8_t>(fitted.count);
    farm.hasFarmstead = farmstead >= 0 ? 1 : 0;

    const FarmSelection selection = art->FindFarm(farm.snapshot.improvement, farm.snapshot.resource, farm.snapshot.era);
    const std::vector<FarmAssetEntry>& assets = art->Assets();

    // A plot model of each field's shape, with its attached models.
    bool full = false;
    for (uint32_t m = 0; m < fitted.count && !full; ++m)
    {
        const FarmFittedShape& field = fitted.items[m];
        // Each field has its own generator, seeded by its index and plot, so a farm repeats its
        // models on every layout and one field's draws do not shift another's.
        Math::TinyMT random(m + static_cast<uint32_t>(y) * 12310u + static_cast<uint32_t>(x) * 17u);
        const FarmArtRange* set = field.farmstead ? selection.buildingPlots : selection.cropPlots;
        const FarmArtRange run = FindFarmRun(art->Plots(), set, FarmPlotShapeKey{field.shape});
        // A field with no matching plot model still counts in fieldCount, but gets no instance.
        if (run.count == 0)
            continue;
        if (farm.instanceCount >= FarmRecord::kMaxInstances)
            break;
        const FarmPlotRecord& record = art->Plots()[run.first + random.NextUInt() % run.count];
        const FarmShape& shape = table.shapes[field.shape];
        // Instances are anchored at the shape's minimum corner, which can differ from the cell the
        // shape was fitted at.
        const int32_t cx = field.cellX + shape.minX, cy = field.cellY + shape.minY;
        const uint16_t farmsteadBit = field.farmstead ? kFarmInstanceFarmstead : 0;
        AddFarmInstance(farm, cx, cy, record.mainAsset, farmsteadBit);
        for (uint32_t g = 0; g < std::min(record.groupCount, FarmPlotRecord::kMaxGroups); ++g)
        {
            if (farm.instanceCount >= FarmRecord::kMaxInstances)
            {
                // Leaves only the group loop, so the farmstead's footprint below is still
                // registered before the field loop ends.
                full = true;
                break;
            }
            const FarmAssetGroup& group = record.groups[g];
            // An empty group has to be skipped before the remainder, which would divide by zero.
            if (group.variants == 0)
                continue;
            // Attached models carry the farmstead bit as well, which exempts the whole farmstead
            // from route clearing.
            AddFarmInstance(farm, cx, cy, group.first + random.NextUInt() % group.variants,
                            kFarmInstanceAttached | farmsteadBit);
        }
        if (field.farmstead && record.mainAsset < assets.size())
            RegisterFarmsteadFootprint(*this, farm.plotKey, assets[record.mainAsset], world(cx, cy), centre);
    }

    // Tile decorations inside the plot, off feature lines and within the farm heights.
    if (!selection.tileSet)
        return;
    // One generator runs through all tiles, so a tile's picks depend on the draws made for the
    // tiles before it.
    Math::TinyMT random(static_cast<uint32_t>(y) * 12310u + static_cast<uint32_t>(x) * 17u);
    for (uint32_t i = 0; i < tileCount && farm.instanceCount < FarmRecord::kMaxInstances; ++i)
    {
        const FarmArtRange run = FindFarmRun(art->Tiles(), selection.tileSet, FarmTileKey{searched[i].layout});
        if (run.count == 0)
            continue;
        const FarmTileRecord& record = art->Tiles()[run.first + random.NextUInt() % run.count];
        const int32_t cx = searched[i].tx * kFarmCellsPerPlot + kFarmCellsPerPlot / 2;
        const int32_t cy = searched[i].ty * kFarmCellsPerPlot + kFarmCellsPerPlot / 2;
        const ZhqVector2 tileCentre = world(cx, cy);
        uint32_t candidates[kFarmMaxCandidates];
        float xs[kFarmMaxCandidates], ys[kFarmMaxCandidates];
        uint8_t covered[kFarmMaxCandidates];
        uint32_t count = 0;
        for (uint32_t g = 0; g < std::min(record.groupCount, FarmTileRecord::kMaxGroups); ++g)
        {
            const FarmAssetGroup& group = record.groups[g];
            if (group.variants == 0)
                continue;
            // The draw comes before the plot, blocker and height tests, so rejecting one
            // decoration does not change the variants picked after it.
            const uint32_t asset = group.first + random.NextUInt() % group.variants;
            if (asset >= assets.size() || count >= kFarmMaxCandidates)
                continue;
            // Elements 12 and 13 are the x and y translation in the placement's last row, taken
            // relative to the tile's middle cell.
            const float px = tileCentre.x + assets[asset].placement[12];
            const float py = tileCentre.y + assets[asset].placement[13];
            if (!InsidePlot(px, py, x, y))
                continue;
            candidates[count] = asset;
            xs[count] = px;
            ys[count] = py;
            ++count;
        }
        QueryFarmCovered(*this, xs, ys, count, covered);
        for (uint32_t k = 0; k < count; ++k)
        {
            if (covered[k] || !WithinFarmHeights(*art, FarmHeightAt(*this, xs[k], ys[k])))
                continue;
            // Stops only when the record is full. A candidate refused because its index or cell
            // does not fit is skipped, and later ones may still go in.
            if (!AddFarmInstance(farm, cx, cy, candidates[k], kFarmInstanceAttached) &&
                farm.instanceCount >= FarmRecord::kMaxInstances)
                break;
        }
    }
}

// Writes one transform per instance in the record's order, hidden ones included, and returns how
// many. An asset index outside the list gives a null model but keeps its slot; ClearRoutes relies
// on transform i belonging to instance i.
uint32_t FarmLayoutContext::ComputeInstanceTransforms(FarmInstanceTransform* out, uint32_t limit,
                                                      const FarmRecord& farm) const
{
    const float c = CellSize();
    const std::vector<FarmAssetEntry>* assets = art ? &art->Assets() : nullptr;
    const uint32_t count = std::min<uint32_t>({limit, farm.instanceCount, FarmRecord::kMaxInstances});
    for (uint32_t i = 0; i < count; ++i)
    {
        const FarmInstance& instance = farm.instances[i];
        // Undoes the packing by dropping the three flag bits: 41 gives asset 5.
        const uint32_t asset = instance.packed >> 3;
        const FarmAssetEntry* entry = assets && asset < assets->size() ? &(*assets)[asset] : nullptr;
        ZhqMatrixRow translation;
        ZhqMatrixRow::Translation(translation, instance.cellX * c + cellOrigin[0], instance.cellY * c + cellOrigin[1],
                                  0.0f);
        ZhqMatrixRow world = translation;
        if ((instance.packed & kFarmInstanceAttached) && entry)
        {
            ZhqMatrixRow placement;
            std::memcpy(&placement, entry->placement, sizeof placement);
            // With translations in the last row, the placement applies first and the cell's offset
            // second. Models that are not attached use the offset alone.
            ZhqMatrixRow::Multiply(world, placement, translation);
        }
        std::memcpy(out[i].world, &world, sizeof out[i].world);
        out[i].model = entry ? entry->model : nullptr;
    }
    return count;
}

void FarmLayoutContext::ClearRoutes(FarmRecord& farm, int32_t worker) const
{
    if (jobHook)
        jobHook(jobHookData, farm, FarmJobMode::RouteClearance, worker);
    FarmInstanceTransform transforms[FarmRecord::kMaxInstances];
    const uint32_t count = ComputeInstanceTransforms(transforms, FarmRecord::kMaxInstances, farm);
    PlotLargeItem routes[kPlotLargeListSlots];
    const uint32_t routeCount =
        plotGrid ? plotGrid->GetLargeItems({kPlotLargeListSlots, routes}, farm.plotKey, kRoutePolygonItemKinds) : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        FarmInstance& instance = farm.instances[i];
        // The bit is cleared before the test, so an instance reappears once its route has gone. It
        // is cleared for farmstead instances too, which are then left visible.
        instance.packed = static_cast<uint16_t>(instance.packed & ~kFarmInstanceHidden);
        if (instance.packed & kFarmInstanceFarmstead)
            continue;
        // Only the model's origin is tested, not its extent: a model that overlaps a route from
        // outside stays visible.
        const float wx = transforms[i].world[12], wy = transforms[i].world[13];
        for (uint32_t k = 0; k < routeCount; ++k)
        {
            const auto* points = reinterpret_cast<const ZhqVector2*>(static_cast<uintptr_t>(routes[k].payload[0]));
            const uint64_t n = routes[k].payload[1];
            // Fewer than three points enclose nothing, and the upper bound keeps the cast to 32
            // bits below from losing part of the count.
            if (!points || n < 3 || n > UINT32_MAX)
                continue;
            // The adjugate stands in for the inverse: the route items carry identity transforms.
            const float(&m)[3][3] = routes[k].matrix;
            // There is no division by the determinant, so the result is exact only when that is 1.
            // An identity matrix with an x translation of 2 gives lx = wx - 2, so world x 5 is
            // tested at 3.
            const float lx = wx * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) +
                             wy * (m[1][2] * m[2][0] - m[1][0] * m[2][2]) + (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
            const float ly = wx * (m[0][2] * m[2][1] - m[0][1] * m[2][2]) +
                             wy * (m[0][0] * m[2][2] - m[0][2] * m[2][0]) + (m[0][1] * m[2][0] - m[0][0] * m[2][1]);
            if (Math::PolygonCrossingParity(points, static_cast<uint32_t>(n), lx, ly))
            {
                instance.packed = static_cast<uint16_t>(instance.packed | kFarmInstanceHidden);
                // One covering route is enough to hide the instance, so the remaining routes are
                // not tested.
                break;
            }
        }
    }
}
} // namespace WorldView
