/*
 * Reads areas from JSON fixtures, feeds them to NavMesh::Build and offers small measures on the
 * resulting triangles. The usual path is LoadAreas, then BuildAreas into the mesh of an OwnedMesh,
 * then SignedArea, Centroid or IndexOf on its triangles. Triangle pointers obtained from a mesh
 * are good only while its OwnedMesh lives.
 */
#pragma once
// Plot free areas for the navigation tests: fixture files of outlines with holes, built into
// meshes that free themselves.

#include "Graphics/WorldView/Map/Navigation/NavMesh.h"
#include "Graphics/WorldView/Map/Navigation/RouteSearch.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace NavigationTest
{
using Outline = std::vector<ZhqVector2>;

struct Area
{
    Outline outer;
    std::vector<Outline> holes;
};

// Copying is deleted because two owners would release the same triangles; this also rules out
// moving, so tests build in place.
struct OwnedMesh
{
    NavMesh mesh;
    OwnedMesh() = default;
    OwnedMesh(const OwnedMesh&) = delete;
    ~OwnedMesh() { NavMesh::Release(mesh); }
};

inline std::string DataPath(const std::string& name)
{
    return std::string(NAVIGATION_TESTS_DIR) + "/Data/" + name;
}

// The tests that use the Python script loop over this list, so a fixture named here is covered by
// them without further work.
inline std::vector<std::string> FixtureNames()
{
    return {"square-with-hole.json", "l-shape.json", "corridor.json", "two-holes.json", "disconnected.json"};
}

inline Outline ReadOutline(const rapidjson::Value& points)
{
    Outline outline;
    for (const auto& point : points.GetArray())
        outline.emplace_back(point[0].GetFloat(), point[1].GetFloat());
    return outline;
}

// A missing file reads as empty text, which fails to parse. The failure has to be recorded here,
// since BuildAreas accepts the empty list that is returned.
inline std::vector<Area> LoadAreas(const std::string& name)
{
    std::ifstream file(DataPath(name));
    std::stringstream text;
    text << file.rdbuf();
    rapidjson::Document document;
    document.Parse(text.str().c_str());
    std::vector<Area> areas;
    // The parse result is tested first, because the member lookup needs a document that holds an
    // object.
    if (document.HasParseError() || !document.HasMember("areas"))
    {
        ADD_FAILURE() << "unreadable fixture " << name;
        return areas;
    }
    for (const auto& area : document["areas"].GetArray())
    {
        Area read{ReadOutline(area["outer"]), {}};
        for (const auto& hole : area["holes"].GetArray())
            read.holes.push_back(ReadOutline(hole));
        areas.push_back(read);
    }
    return areas;
}

// The contours only point into the area's own vectors, so the area must stay alive and unchanged
// during the call.
inline bool BuildArea(const Area& area, NavMesh& mesh)
{
    std::vector<NavContour> holes;
    for (const Outline& hole : area.holes)
        holes.push_back({hole.data(), static_cast<uint32_t>(hole.size())});
    return NavMesh::Build({area.outer.data(), static_cast<uint32_t>(area.outer.size())}, holes.data(),
                          static_cast<uint32_t>(holes.size()), mesh);
}

inline bool BuildAreas(const std::vector<Area>& areas, NavMesh& mesh)
{
    bool built = true;
    // BuildArea stands left of && so that later areas are still built after one is refused.
    for (const Area& area : areas)
        built = BuildArea(area, mesh) && built;
    return built;
}

// Negative for clockwise corners with y pointing up: (0, 0), (0, 4), (4, 0) gives 0.5 * (0 * 0 - 4
// * 4) = -8.
inline float SignedArea(const NavTriangle& t)
{
    const ZhqVector2 a = t.Corner(0), b = t.Corner(1), c = t.Corner(2);
    return 0.5f * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

inline ZhqVector2 Centroid(const NavTriangle& t)
{
    return (t.Corner(0) + t.Corner(1) + t.Corner(2)) * (1.0f / 3.0f);
}

// Compares addresses, not corners; -1 means that the triangle is not in this mesh, which includes
// null.
inline int32_t IndexOf(const NavMesh& mesh, const NavTriangle* triangle)
{
    for (uint32_t i = 0; i < mesh.count; ++i)
    {
        if (mesh.data[i] == triangle)
            return static_cast<int32_t>(i);
    }
    return -1;
}
} // namespace NavigationTest
