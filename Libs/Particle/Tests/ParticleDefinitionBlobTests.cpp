// The effect-definition blob checks over blobs written by an independent script: the version
// of the first emitter definition, the transform of every definition, and cut or looping
// chunk chains that must never be read past.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Particle/Particle_SDK/ParticleDefinitionBlob.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <gtest/gtest.h>

namespace ParticleDefinitionBlobTests
{
// Where the script puts the two definitions' data.
constexpr size_t kFirstDefinition = 16 + 304 + 272;
constexpr size_t kSecondDefinition = 16 + 304 + 912 + 272;

std::vector<uint8_t> Blob(uint32_t version)
{
    const std::string command =
        "python3 '" PARTICLE_FIXTURES_DIR "/make_definition_blob.py' " + std::to_string(version);
    std::string hex;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
            hex.append(buffer, n);
        pclose(pipe);
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

ZhqMatrixRow MatrixAt(const std::vector<uint8_t>& blob, size_t definition)
{
    ZhqMatrixRow m;
    std::memcpy(&m, blob.data() + definition + 484, sizeof(m));
    return m;
}

float Parameter25(const std::vector<uint8_t>& blob, size_t definition)
{
    float value = 0;
    std::memcpy(&value, blob.data() + definition + 196, sizeof(value));
    return value;
}

TEST(ParticleDefinitionBlob, OnlyTheCurrentVersionIsADefinition)
{
    struct Case
    {
        uint32_t version;
        bool accepted;
    };
    for (const Case c : {Case{118, true}, Case{117, false}, Case{119, false}})
    {
        std::vector<uint8_t> blob = Blob(c.version);
        ASSERT_FALSE(blob.empty()) << "the script ran";
        EXPECT_EQ(Particle::CheckDefinitionVersion(blob.data(), blob.size()), c.accepted) << c.version;
        EXPECT_EQ(Particle::PrepareDefinitionBlob(blob.data(), blob.size()), c.accepted) << c.version;
    }
    EXPECT_FALSE(Particle::CheckDefinitionVersion(nullptr, 4096));
}

TEST(ParticleDefinitionBlob, TheTransformMultipliesEveryDefinitionsMatrix)
{
    std::vector<uint8_t> blob = Blob(118);
    const std::vector<uint8_t> before = blob;
    // The visual-effect library's axis swap.
    const ZhqMatrixRow swap{{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
    ASSERT_TRUE(Particle::ApplyDefinitionTransform(blob.data(), blob.size(), swap));
    for (size_t definition : {kFirstDefinition, kSecondDefinition})
    {
        EXPECT_EQ(MatrixAt(blob, definition), MatrixAt(before, definition) * swap);
        EXPECT_EQ(Parameter25(blob, definition), 0.0f);
    }
    EXPECT_NE(Parameter25(before, kSecondDefinition), 0.0f);
    // Nothing outside the two matrices and parameters changes.
    for (size_t i = 0; i < blob.size(); ++i)
    {
        const bool written = [&]
        {
            for (size_t d : {kFirstDefinition, kSecondDefinition})
                if ((i >= d + 484 && i < d + 548) || (i >= d + 196 && i < d + 200))
                    return true;
            return false;
        }();
        if (!written)
        {
            ASSERT_EQ(blob[i], before[i]) << "byte " << i;
        }
    }

    std::vector<uint8_t> old = Blob(117);
    const std::vector<uint8_t> untouched = old;
    EXPECT_FALSE(Particle::ApplyDefinitionTransform(old.data(), old.size(), swap));
    EXPECT_EQ(old, untouched) << "another version is left alone";
}

TEST(ParticleDefinitionBlob, CutAndLoopingChainsAreNeverReadPast)
{
    const std::vector<uint8_t> blob = Blob(118);
    // Every cut: the first definition's version lies at kFirstDefinition + 12, but its whole
    // chunk must fit before it is read.
    for (size_t size = 0; size < blob.size(); size += 7)
    {
        std::vector<uint8_t> cut(blob.begin(), blob.begin() + size);
        EXPECT_EQ(Particle::CheckDefinitionVersion(cut.data(), cut.size()), size >= 16 + 304 + 912)
            << size;
    }
    struct Damage
    {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    const Damage damages[] = {
        {"first chunk past the end", 12, 0xFFFFFFF0u},
        {"a chunk of size 0 before the definitions", 16 + 256, 0},
        {"a data offset past the chunk", 16 + 304 + 260, 0xFFFFFFFFu},
    };
    for (const Damage& d : damages)
    {
        std::vector<uint8_t> damaged = blob;
        std::memcpy(damaged.data() + d.offset, &d.value, sizeof(d.value));
        EXPECT_FALSE(Particle::CheckDefinitionVersion(damaged.data(), damaged.size())) << d.what;
        EXPECT_FALSE(Particle::ApplyDefinitionTransform(damaged.data(), damaged.size(), ZhqMatrixRow::Identity()))
            << d.what;
    }
}
} // namespace ParticleDefinitionBlobTests
