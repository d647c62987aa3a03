// Debug_Evaluate: an expression typed into a debugger, compiled and run for an instance of the
// debugger's own, with errors neither shown nor fatal.
#pragma once
#include "Files/Code/Code_Value.h"

class CCode;
class CInstance;

// out (emptied first) becomes the expression's value; false, with out the string "Unable to
// evaluate", when it does not compile or fails while it runs. name is the code's name.
bool Debug_Evaluate(const char* text, const char* name, CInstance* instance, ScriptValue* out);
// The expression compiled quietly under name (null when it does not compile). The code keeps
// pointing at text, which must outlive it.
CCode* Debug_Compile(const char* text, const char* name);
// Runs compiled expression code quietly: as Debug_Evaluate.
bool Debug_Run(CCode* code, CInstance* instance, ScriptValue* out);
// The instance a debugger evaluates with: at 0,0, id 0, object 0, in no list. Made on first
// use; Debug_FreeEvaluationInstance releases it.
CInstance* Debug_EvaluationInstance();
void Debug_FreeEvaluationInstance();
