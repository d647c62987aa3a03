// Variable_Room: the current room's built-in variables: its size, caption, speed and
// persistence, its colour, background layers and views. Without a current room they read 0
// and writes change nothing.
#pragma once

// Registers the 40 room variables (room_width to view_surface_id) at the table's end.
void Variable_Room_Register();
