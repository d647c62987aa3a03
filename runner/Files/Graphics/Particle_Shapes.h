// Particle_Shapes: the pictures of the fourteen particle shapes, 64 x 64, white with the shape
// in the alpha channel and centred: pixel, disk, square, line, star, circle, ring, sphere,
// flare, spark, explosion, cloud, smoke and snow.
#pragma once
#include <cstdint>

constexpr int32_t kShapeSize = 64;
// The picture of shape (0 to 13) as device words (0xAARRGGBB), row 0 the top.
void ParticleShape_Picture(int32_t shape, uint32_t* pixels);
