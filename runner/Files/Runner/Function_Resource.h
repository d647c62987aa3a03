// Function_Resource: the resource built-in table: the families of every kind of resource in
// their order, then the two lookups of a resource by its name.
#pragma once

void Resource_RegisterFunctions();
