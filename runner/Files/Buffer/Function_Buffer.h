// Function_Buffer: the buffer built-ins: thin checkers around the buffer table and the
// operations of IBuffer.
#pragma once

// Adds the 24 buffer built-ins, in their fixed order, to the built-in function table.
void Buffer_RegisterFunctions();
