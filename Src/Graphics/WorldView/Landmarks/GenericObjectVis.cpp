/*
 * Gives each generic object's model vis its own record and keeps that record in step with the
 * object. Creation copies the object into storage the vis system hands over; later moves arrive as
 * a flat row of floats that WriteGenericObjectTransforms fills and ApplyTransforms reads, so both
 * must keep the same layout. The vis definition's transform step then asks the record for a world
 * matrix per instance. Root motion, where given, is added to the drawn sub-instance and stays
 * there until the next message overwrites it.
 */
#include "Graphics/WorldView/Landmarks/GenericObjectVis.h"

#include "Graphics/Scene/ModelVisSystem/ModelVis.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr float kMinRootMotion = 0.005f;

bool Finite(const float* values, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

void Identity(float world[16])
{
    for (int i = 0; i < 16; ++i)
        world[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// Row-vector rotation by angle about the unit axis (Rodrigues), rows as the matrix's axes.
void AxisRotation(const float axis[3], float angle, float out[3][3])
{
    // The axis must have unit length. A quarter turn about (0, 0, 1) gives c = 0, s = 1, t = 1, so
    // the first row, the turned x axis, becomes (0, 1, 0).
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    const float x = axis[0], y = axis[1], z = axis[2];
    const float m[3][3] = {{t * x * x + c, t * x * y + s * z, t * x * z - s * y},
                           {t * x * y - s * z, t * y * y + c, t * y * z + s * x},
                           {t * x * z + s * y, t * y * z - s * x, t * z * z + c}};
    std::memcpy(out, m, sizeof m);
}

void ConstructRecord(void*, uint32_t, void* storage, const void* data, uint32_t)
{
    if (!storage || !data)
        return;
    const auto& object = *static_cast<const GenericObject*>(data);
    // The storage is raw memory, so the record is built in place; its member defaults run before
    // the object's values are copied in.
    auto* record = new (storage) GenericObjectVisRecord;
    record->instance[0] = object.position[0];
    record->instance[1] = object.position[1];
    record->instance[2] = object.position[2];
    record->instance[3] = object.orientation;
    record->instance[4] = object.scale;
    record->subInstanceCount = 1;
    record->subInstances[0] = object.subInstance;
    record->RecomputeBounds();
}

void PlaceInstance(uint32_t, Graphics::ModelVis& vis, uint32_t id, uint32_t, float world[16])
{
    // The matrix is written on both paths: an instance without a record, or with an id past the
    // sub-instance count, gets the identity rather than leftover values.
    auto* record = static_cast<GenericObjectVisRecord*>(vis.record);
    // Our model kit hands the transform step no root motion of its own.
    if (!record || !record->BuildInstanceTransform(id, nullptr, world))
        Identity(world);
}
} // namespace

void GenericObjectVisRecord::RecomputeBounds()
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // Inverted infinities let the first point set both ends of the box. With no sub-instance
        // the loop below does not run, so the box must start at zero instead of staying infinite.
        boundsMin[axis] = subInstanceCount ? INFINITY : 0.0f;
        boundsMax[axis] = subInstanceCount ? -INFINITY : 0.0f;
    }
    for (uint32_t i = 0; i < subInstanceCount; ++i)
    {
        const float point[3] = {subInstances[i].x, subInstances[i].y, subInstances[i].z};
        for (int axis = 0; axis < 3; ++axis)
        {
            boundsMin[axis] = std::min(boundsMin[axis], point[axis]);
            boundsMax[axis] = std::max(boundsMax[axis], point[axis]);
        }
    }
}

void GenericObjectVisRecord::ApplyTransforms(const float* payload, uint32_t bytes)
{
    // Nine floats are the count and the instance's eight; anything shorter could not be read
    // safely below.
    if (!payload || bytes < sizeof(float) * 9)
        return;
    const float countValue = payload[0];
    // Written as a negation so that a NaN count is turned away too, before it reaches the integer
    // conversion.
    if (!(countValue > 1.0f))
        return;
    // How many whole sub-instances the bytes hold: 68 bytes are 17 floats, and (17 - 9) / 8 = 1.
    const uint32_t carried = static_cast<uint32_t>((bytes / sizeof(float) - 9) / 8);
    // The cap comes before the cast because converting a float too large for the integer is
    // undefined. A count of 2 means one sub-instance; 1.5 truncates to 1 and ends as 0.
    const uint32_t count =
        std::min({static_cast<uint32_t>(std::min(countValue, 65536.0f)) - 1u, carried, kMaxSubInstances});
    if (count == 0)
        return; // a message cut before its first sub-instance
    // Only five floats are kept; the last three of the instance's eight are padding in the
    // message.
    std::memcpy(instance, payload + 1, sizeof instance);
    subInstanceCount = count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* from = payload + 9 + 8 * i;
        subInstances[i] = {from[0], from[1], from[2], from[3], from[4], {from[5], from[6], from[7]}};
    }
    RecomputeBounds();
}

bool GenericObjectVisRecord::BuildInstanceTransform(uint32_t index, const float* rootMotion, float world[16])
{
    if (index >= subInstanceCount)
        return false;
    GenericObjectTransform& sub = subInstances[index];
    const float scale = sub.scale;
    // A single non-finite value drops the whole motion, since whatever is added here stays in the
    // sub-instance for later calls.
    if (rootMotion && Finite(rootMotion, 6))
    {
        float lengthSquared = 0.0f;
        for (int i = 0; i < 6; ++i)
            lengthSquared += rootMotion[i] * rootMotion[i];
        if (lengthSquared > kMinRootMotion)
        {
            // The motion is in the model's frame: turned by the sub-instance's orientation.
            const float angle = std::sqrt(rootMotion[0] * rootMotion[0] + rootMotion[1] * rootMotion[1] +
                                          rootMotion[2] * rootMotion[2]);
            float motion[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            if (angle > 0.0f)
            {
                const float axis[3] = {rootMotion[0] / angle, rootMotion[1] / angle, rootMotion[2] / angle};
                AxisRotation(axis, angle, motion);
            }
            const float c = std::cos(sub.orientation), s = std::sin(sub.orientation);
            const float turn[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
            float moving[3][3];
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k)
                    moving[r][k] = motion[r][0] * turn[0][k] + motion[r][1] * turn[1][k] + motion[r][2] * turn[2][k];
            const float step[3] = {rootMotion[3], rootMotion[4], rootMotion[5]};
            float delta[3];
            // The translation is turned into the world by the old orientation and multiplied by
            // the scale, so a model drawn twice as large also steps twice as far.
            for (int k = 0; k < 3; ++k)
                delta[k] = (step[0] * turn[0][k] + step[1] * turn[1][k] + step[2] * turn[2][k]) * scale;
            // The new heading is the angle of the turned x axis on the ground plane. For
            // orientation 0 and a quarter turn about z the axis is (0, 1), so acos(0) with the
            // sign of y gives +pi/2. An axis that points almost straight up or down has no usable
            // heading and yields 0.
            const float x = moving[0][0], y = moving[0][1];
            const float length = std::sqrt(x * x + y * y);
            float heading = 0.0f;
            if (length > kMinRootMotion)
                heading = std::copysign(std::acos(std::clamp(x / length, -1.0f, 1.0f)), y);
            const float result[4] = {delta[0], delta[1], delta[2], heading};
            // All four results are checked before the first is stored, so a bad step cannot leave
            // the sub-instance half moved.
            if (Finite(result, 4))
            {
                sub.x += delta[0];
                sub.y += delta[1];
                sub.z += delta[2];
                sub.orientation = heading;
            }
        }
    }
    const float c = std::cos(sub.orientation) * scale, s = std::sin(sub.orientation) * scale;
    const float m[16] = {c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, scale, 0.0f, sub.x, sub.y, sub.z, 1.0f};
    std::memcpy(world, m, sizeof m);
    // The root motion may have moved the sub-instance, so the box has to follow.
    RecomputeBounds();
    return true;
}

const Graphics::ModelVisDefinition& GenericObjectVisDefinition()
{
    // Built once, on first use, and alive until the program ends, so the pointer handed to
    // CreateVis does not dangle.
    static const Graphics::ModelVisDefinition s_definition = [] {
        Graphics::ModelVisDefinition definition = Graphics::ModelVisDefinition::Default();
        definition.transform = &PlaceInstance;
        definition.drawSetups.fill(&Graphics::ModelVisDrawSetup::WriteObjectToWorld);
        return definition;
    }();
    return s_definition;
}

Graphics::VisHandle* CreateGenericObjectVis(Graphics::ModelVisSystem& models, uint32_t worker,
                                            const GenericObject& object)
{
    return models.CreateVis(worker, static_cast<uint32_t>(sizeof(GenericObjectVisRecord)), &object,
                            {nullptr, &ConstructRecord}, &GenericObjectVisDefinition());
}

void WriteGenericObjectTransforms(const GenericObject& object, float* payload)
{
    // The receiver subtracts one again: one sub-instance is sent as 2. The buffer must have room
    // for kGenericObjectTransformFloats floats, 17 here.
    payload[0] = static_cast<float>(object.subInstanceCount + 1);
    const float instance[8] = {
        object.position[0], object.position[1], object.position[2], object.orientation, object.scale, 0.0f, 0.0f, 0.0f};
    std::memcpy(payload + 1, instance, sizeof instance);
    const GenericObjectTransform& sub = object.subInstance;
    const float drawn[8] = {sub.x, sub.y, sub.z, sub.orientation, sub.scale, 0.0f, 0.0f, 0.0f};
    std::memcpy(payload + 9, drawn, sizeof drawn);
}

void ApplyGenericObjectTransforms(uint32_t, void* record, void* payload, uint32_t bytes,
                                  const Graphics::VisSourceLocation*)
{
    if (record)
        static_cast<GenericObjectVisRecord*>(record)->ApplyTransforms(static_cast<const float*>(payload), bytes);
}
