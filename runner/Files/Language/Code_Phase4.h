// Code_Phase4: constant folding, the last compilation phase: marks `var` locals, gives
// variables with a constant instance target their compact form, evaluates operations on
// constants with the run-time operators, and marks constant case labels.
#pragma once
#include "Files/Language/Code_Phase3.h"

class CCode;

// Folds root in place; false after the first compile error (an operation on constants that
// would fail when run, or a string instance target).
bool Code_Phase4_Fold(CCode* code, CodeNode* root);
