// Room_Main: the run-time room.
#include "Files/Room/Room_Main.h"

CRoom* Run_Room = nullptr;
