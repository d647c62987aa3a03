// Variable_Code: the built-in variables of the running code: the script arguments, the
// running event and the error state.
#pragma once

// Registers the 19 argument variables (argument_relative to argument_count) at the table's end.
void Variable_Code_RegisterArguments();
// Registers the 7 event and error variables (event_type to error_last) at the table's end.
void Variable_Code_RegisterEvents();
