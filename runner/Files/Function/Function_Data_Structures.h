// Function_Data_Structures: the ds_ built-ins (precision, existence, stacks, queues, lists,
// maps, priority queues and grids) and their registration, DS_RegisterFunctions (declared
// with the support services), which adds the 112 built-ins in their fixed order.
#pragma once
#include "Files/Support/Support_Services.h"
