#pragma once

#include "physics/kit/KitBody.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// A real kit world without gravity and one dynamic box in it, so that the
// velocity a step leaves is what the actions gave.
struct ActionWorld {
    static KitWorldInfo Weightless()
    {
        KitWorldInfo info;
        info.gravity = Vector3(0.0f, 0.0f, 0.0f);
        return info;
    }

    explicit ActionWorld(float mass = 2.0f, const Vector3& at = Vector3(0.0f, 0.0f, 0.0f)) : world(Weightless())
    {
        body = MakeDynamicBox(at, mass);
        world.AddBody(body);
    }
    ~ActionWorld()
    {
        for (KitBody* b : owned) {
            world.RemoveBody(b);
            delete b;
        }
    }

    KitBody* MakeDynamicBox(const Vector3& at, float mass, float half = 0.5f)
    {
        KitBodyInfo info;
        info.shape = KitShape::CreateBox(Vector3(half, half, half));
        info.position = at;
        info.mass = mass;
        info.filterInfo = 4;
        info.angularDamping = 0.0f;
        KitBody* b = new KitBody(info);
        owned.push_back(b);
        return b;
    }

    KitWorld world;
    KitBody* body;
    std::vector<KitBody*> owned;
};

// Little-endian bytes written by hand, the way the formats lay them out.
struct Bytes {
    std::vector<uint8_t> data;

    Bytes& U8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    Bytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    Bytes& F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    Bytes& Vec(float x, float y, float z) { return F32(x).F32(y).F32(z); }
};
