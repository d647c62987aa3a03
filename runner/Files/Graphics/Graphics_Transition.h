// Graphics_Transition: room transitions as scripts see them. Transitions are never drawn here
// (transition_kind always reads 0); what remains is the table of kinds that scripts define,
// the question whether a kind exists, and the number of steps a transition would take.
#pragma once
#include <cstdint>

// transition_steps: at least 1 (a value of 0 or below stores 1).
int32_t Transition_GetSteps();
void Transition_SetSteps(int32_t steps);
// transition_define: finds the script, extension function or built-in of that name and files
// it under kind; false (nothing stored) when no function has the name.
bool Transition_Define(int32_t kind, const char* scriptName);
// Files a function id and its name under kind (1 to 999999; other kinds are ignored); the table
// grows on demand. A null name clears the stored one.
void Transition_Register(int32_t kind, const char* name, int32_t id);
// transition_exists: the built-in kinds 1 to 21. Any other kind, a defined one too, is not
// drawn here: it answers false with a line on the trace console.
bool TransFunctionExists(int32_t kind);
// Empties the table (at exit).
void Transition_Free();
