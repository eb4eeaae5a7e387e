// Writes the fixture wall curves (straight, bent, closed ring, too short) refitted to whole wall
// units: "wall_runs.json" with each curve's input, resampled chain, fitted length and pieces,
// and "wall_runs.svg" with the chains as polylines and the piece boundaries as dots.
#include "Graphics/WorldView/Landmarks/DynamicGeometryArt.h"
#include "Graphics/WorldView/Landmarks/WallCurve.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace WorldView;

namespace
{
// Each fixture curve is resampled to whole wall units, its fitted length is filled with pieces,
// and the results are added to one JSON and one SVG text that are written at the end. Piece starts
// are kept as fractions of the run, the same 0 to 1 parameter that Evaluate takes, so the dots can
// be placed on the drawn curve. The art set only points at its assets, which belong to main.
struct FixtureCurve
{
    const char* name;
    std::vector<ZhqVector3> points;
};

// Points alternate between segment ends and control points, and neighbouring segments share an
// end, so n segments take 2n + 1 points: 3 for the straight curve, 5 for the bent one, 17 for the
// ring.
std::vector<FixtureCurve> Curves()
{
    std::vector<FixtureCurve> curves;
    curves.push_back({"straight", {{0, 0, 0}, {3.7f, 0.2f, 0.5f}, {7.4f, 0.4f, 1.0f}}});
    curves.push_back({"bent", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {4, 8, 0}, {0, 9, 0.5f}}});
    // A closed ring of radius 5 in eight quadratic segments.
    FixtureCurve ring{"closed ring", {}};
    const double pi = 3.14159265358979323846;
    // Index 16 comes back to the start and closes the ring. Its y is a tiny rounding remainder,
    // not exactly the first point's 0.
    for (int i = 0; i <= 16; ++i)
    {
        const double a = i * pi / 8.0;
        // Odd points are controls, placed where the tangents at the segment's two ends meet: 5 /
        // cos(22.5°), about 5.412. The middle of each segment then lies at a radius of about
        // 5.016, close to the circle's 5.
        const double r = (i % 2) ? 5.0 / std::cos(pi / 8.0) : 5.0;
        ring.points.push_back({static_cast<float>(20.0 + r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0.0f});
    }
    curves.push_back(ring);
    curves.push_back({"too short", {{30, 0, 0}, {30.1f, 0.1f, 0}, {30.3f, 0.1f, 0}}});
    return curves;
}

EraArtSet FixtureArt(std::vector<DynGeoAsset>& assets)
{
    // Sized before any address is taken, because a later reallocation would leave the pointers in
    // art.assets dangling. The caller must keep the vector alive and at this size as long as it
    // uses the art set.
    assets.resize(3);
    EraArtSet art;
    art.unitLength = 1.0f;
    const uint32_t units[] = {3, 2, 1};
    for (uint32_t i = 0; i < 3; ++i)
    {
        assets[i].packageHash = i + 1;
        art.assets[i + 1] = &assets[i];
        art.units[i + 1] = units[i];
    }
    art.pieceCount = 3;
    return art;
}

void Number(std::string& out, double value)
{
    char text[48];
    // Nine significant digits are enough to read back the exact same float.
    std::snprintf(text, sizeof text, "%.9g", value);
    out += text;
}

void Points(std::string& out, const std::vector<ZhqVector3>& points)
{
    out += "[";
    for (size_t i = 0; i < points.size(); ++i)
    {
        out += i ? ", [" : "[";
        Number(out, points[i].x);
        out += ", ";
        Number(out, points[i].y);
        out += ", ";
        Number(out, points[i].z);
        out += "]";
    }
    out += "]";
}

bool Write(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the test so that the file is closed even after a short write. It also
    // flushes the buffer, so its result counts towards success.
    return std::fclose(file) == 0 && ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: wall_runs_dump <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<DynGeoAsset> assets;
    const EraArtSet art = FixtureArt(assets);
    // The unit length and piece sizes are literal text here and have to match the values
    // FixtureArt sets.
    std::string json = "{\"unitLength\": 1, \"pieceUnits\": [3, 2, 1], \"curves\": [\n";
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-2 -8 36 20\">\n";
    const std::vector<FixtureCurve> curves = Curves();
    for (size_t c = 0; c < curves.size(); ++c)
    {
        const FixtureCurve& curve = curves[c];
        ResampledWallCurve resampled;
        // When this returns false the curve still gets its JSON entry, with an empty piece list
        // and no dots.
        const bool ok = WallCurveMath::Resample(curve.points.data(), curve.points.size(), art.unitLength, resampled);
        const float runLength = resampled.fittedLength + 0.001f;
        const std::vector<WallPieceChoice> pieces = ok ? art.FillLength(runLength) : std::vector<WallPieceChoice>{};
        json += c ? ",\n" : "";
        json += "{\"name\": \"" + std::string(curve.name) + "\", \"input\": ";
        Points(json, curve.points);
        json += ", \"resampled\": ";
        Points(json, resampled.points);
        json += ", \"fittedLength\": ";
        Number(json, resampled.fittedLength);
        json += ", \"pieces\": [";
        std::vector<float> starts;
        float start = 0.0f;
        for (size_t p = 0; p < pieces.size(); ++p)
        {
            json += (p ? ", " : "") + std::to_string(pieces[p].units);
            starts.push_back(start);
            // Dividing by the slightly lengthened run keeps the starts below 1. For a fitted
            // length of 6 and pieces of 3, 2 and 1 they are 0, 0.4999 and 0.8332.
            start += static_cast<float>(pieces[p].units) * art.unitLength / runLength;
        }
        json += "], \"pieceStarts\": [";
        for (size_t p = 0; p < starts.size(); ++p)
        {
            json += p ? ", " : "";
            Number(json, starts[p]);
        }
        json += "]}";

        svg += "<polyline fill=\"none\" stroke=\"black\" stroke-width=\"0.05\" points=\"";
        // Takes 201 samples, both ends included. The test for an empty chain keeps Evaluate from
        // being called without points and leaves the polyline empty.
        for (int k = 0; k <= 200 && !resampled.points.empty(); ++k)
        {
            const WallCurvePoint at = WallCurveMath::Evaluate(resampled.points, static_cast<float>(k) / 200.0f);
            char text[64];
            std::snprintf(text, sizeof text, "%s%.4f,%.4f", k ? " " : "", at.position.x, at.position.y);
            svg += text;
        }
        svg += "\"/>\n";
        for (float s : starts)
        {
            const WallCurvePoint at = WallCurveMath::Evaluate(resampled.points, s);
            char text[128];
            std::snprintf(text, sizeof text, "<circle cx=\"%.4f\" cy=\"%.4f\" r=\"0.12\" fill=\"red\"/>\n",
                          at.position.x, at.position.y);
            svg += text;
        }
    }
    json += "\n]}\n";
    svg += "</svg>\n";
    // The SVG is not tried once the JSON has failed.
    if (!Write(folder + "/wall_runs.json", json) || !Write(folder + "/wall_runs.svg", svg))
    {
        std::fprintf(stderr, "wall_runs_dump: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
