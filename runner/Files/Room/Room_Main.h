// Room_Main: the run-time room. Only what the frame loop reads so far.
#pragma once
#include <cstdint>

class CRoom {
public:
    int32_t m_speed = 30; // frames per second
};

// The current room; null before the first room is entered.
extern CRoom* Run_Room;
