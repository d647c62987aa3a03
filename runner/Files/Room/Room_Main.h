// Room_Main: the run-time room. Only what the frame loop and the instances read so far.
#pragma once
#include "Files/Object/Instance_Class.h"

#include <cstdint>

class CRoom {
  public:
    int32_t m_speed = 30;       // frames per second
    InstanceList m_active;      // the live and marked instances, by depth
    InstanceList m_deactivated; // the deactivated ones, by depth
};

// The current room; null before the first room is entered.
extern CRoom* Run_Room;
