#pragma once

#include "world/Portal.h"
#include "world/World.h"
#include "world/Zone.h"

#include <vector>

// A hand-built level of box zones and rectangular portals in x = const
// planes, joined as the World's portal validation joins them.
class ZoneLevel {
public:
    // On a World of its own or on a given one.
    ZoneLevel() : world(ownWorld) {}
    explicit ZoneLevel(World& other) : world(other) {}
    ZoneLevel(const ZoneLevel&) = delete;
    ZoneLevel& operator=(const ZoneLevel&) = delete;

    int AddZone(const Vector3& min, const Vector3& max)
    {
        Zone* zone = new Zone();
        zone->box = AABB(min, max);
        zone->index = world.zones.Count();
        world.zones.Push(zone);
        return zone->index;
    }
    // A doorway in the plane x = x spanning y0..y1 and z0..z1, joining the
    // listed zones (one zone only: a portal that leads nowhere).
    Portal* AddPortal(float x, float y0, float y1, float z0, float z1, std::vector<int> joins)
    {
        Portal* portal = new Portal();
        portal->outline.AddVertex(Vector3(x, y0, z0));
        portal->outline.AddVertex(Vector3(x, y1, z0));
        portal->outline.AddVertex(Vector3(x, y1, z1));
        portal->outline.AddVertex(Vector3(x, y0, z1));
        if (reverseOutlines)
            portal->outline.Reverse();
        portal->box = AABB(Vector3(x, y0, z0), Vector3(x, y1, z1));
        portal->planeIndex = world.AddPlane(portal->outline.vertices[0], portal->outline.vertices[1],
                                            portal->outline.vertices[2]);
        Join(portal, joins);
        return portal;
    }
    void Join(Portal* portal, const std::vector<int>& joins)
    {
        world.portals.Push(portal);
        for (int z : joins) {
            portal->zoneIndices.Push(z);
            portal->zones.Push(world.zones[z]);
            world.zones[z]->portals.Push(portal);
        }
    }
    // Two 10-unit rooms along x joined by a doorway at x = 10 spanning y and
    // z 2..8.
    Portal* AddTwoRooms()
    {
        AddZone(Vector3(0, 0, 0), Vector3(10, 10, 10));
        AddZone(Vector3(10, 0, 0), Vector3(20, 10, 10));
        return AddPortal(10, 2, 8, 2, 8, {0, 1});
    }
    std::vector<int> Visible(int z) const
    {
        std::vector<int> list;
        for (const Zone* zone : world.zones[z]->visibleZones)
            list.push_back(zone->index);
        return list;
    }

private:
    World ownWorld;

public:
    World& world;
    // Outlines wound the other way round (level data holds either).
    bool reverseOutlines = false;
};
