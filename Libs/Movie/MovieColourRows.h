#pragma once
// The YCbCr-to-RGB rows of the conversion pass, each R, G, B, A: RGB = Y x luma + Cr x Cr-row
// + Cb x Cb-row + constant, with Y, Cr and Cb read from the plane textures in 0..1.
namespace MovieColourRows
{
constexpr float kStudioRange[16] = {
    1.164124f,  1.164124f,  1.164124f,  1.0f, // luma
    1.595795f,  -0.813477f, 0.0f,       0.0f, // Cr
    0.0f,       -0.391449f, 2.017822f,  0.0f, // Cb
    -0.874069f, 0.531782f,  -1.085911f, 0.0f, // constant
};
constexpr float kFullRange[16] = {
    1.0f,       1.0f,      1.0f,       1.0f, //
    1.402f,     -0.71414f, 0.0f,       0.0f, //
    0.0f,       -0.34414f, 1.772f,     0.0f, //
    -0.703749f, 0.531215f, -0.889475f, 0.0f,
};
} // namespace MovieColourRows
