// Laser: what the beam scripts share. A beam runs as its emitter (unprefixed variables are the
// emitter's): the tracer marches the beam point `xx`, `yy` and runs the hit tests at each point;
// the hit tests kill the player on the beam, wear the ice under the point, drive the power
// sources of the network under it and register a touch of a portal.
#pragma once
#include "Game_Objects.h"
#include "Game_Services.h"

#include <cstdint>

// How one of the beam scripts tests a point. The beam from the emitter tests the player along
// the line from the emitter, spares him during a reset, forgets the network when no source is
// under the point and notes portal touches; a beam out of a portal tests the player from that
// portal and keeps driving the last network it crossed, but touches no portal.
struct LaserHitRules {
    int32_t playerFrom = -1;     // the portal object the player line starts from; -1 the emitter
    bool spareWhileReset = true; // nobody is killed while the level is being reset
    bool keepNetwork = false;    // a point with no source under it drives the last one found
    bool touchPortals = true;
};

// The rectangle that holds the collision boxes of every instance of an object, as the beam's
// tests use it to pass over the queries that could not find anything.
struct LaserReach {
    bool any = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    // Whether a point, or the rectangle around a segment, comes within a pixel of it.
    bool Near(double x, double y) const { return Near(x, y, x, y); }
    bool Near(double x1, double y1, double x2, double y2) const;
};

// One beam's hit tests from point to point: the network id driven at the previous point (0 at
// the beam's start), and what the tests look for, found once per beam: where the objects they
// test can be met and where the player line starts. A kill looks again, since the player's end
// takes the portals with him.
struct LaserTrace {
    double network = 0;
    bool known = false;
    LaserReach player, ice, boxes, blue, orange;
    bool fromFound = false;
    double fromX = 0, fromY = 0;
};

// Runs the hit tests at the emitter's (`xx`, `yy`).
void Laser_Hits(CInstance* self, CInstance* other, const LaserHitRules& rules, LaserTrace* trace);

// The arguments every beam script takes: start, direction, the longest march, the blocker
// object, the step length, and the colour, width and alpha of the picture.
struct LaserBeam {
    double x, y, direction, maxDistance;
    double blocker;
    double step, colour, width, alpha;
};
LaserBeam Laser_Arguments(int32_t argumentCount, ScriptValue** arguments);
