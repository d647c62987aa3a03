// Function_Action: the action built-ins, each the work of one predefined action for the
// instance whose event runs: motion, paths, instances, sprites, sounds, rooms, alarms and
// time lines, messages and game flow, resource replacement (Function_Action.cpp); questions,
// scripts, score, lives and health, drawing and the rest (Function_ActionQuery.cpp); particles
// and effects (Function_ActionParticle.cpp).
//
// Many honour the relative flag (action_set_relative, argument_relative): a relative action
// adds self's position to its position arguments, or self's current value to its value.
#pragma once
#include <cstdint>

class CInstance;
struct ScriptValue;

// The argument as a position along x (or y) of self: in single precision, plus self's x
// (or y) when the relative flag is set and there is a self.
float Action_RelativeX(const CInstance* self, const ScriptValue& argument);
float Action_RelativeY(const CInstance* self, const ScriptValue& argument);

using ActionBuiltin = void(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                           ScriptValue* arguments);
// Function_ActionQuery.cpp.
ActionBuiltin F_ActionIfEmpty, F_ActionIfCollision, F_ActionIf, F_ActionIfNumber, F_ActionIfObject,
    F_ActionIfQuestion, F_ActionIfDice, F_ActionIfMouse, F_ActionIfAligned, F_ActionExecuteScript, F_ActionInherited,
    F_ActionIfVariable, F_ActionDrawVariable, F_ActionSetScore, F_ActionIfScore, F_ActionDrawScore,
    F_ActionHighscoreShow, F_ActionHighscoreClear, F_ActionSetLife, F_ActionIfLife, F_ActionDrawLife,
    F_ActionDrawLifeImages, F_ActionSetHealth, F_ActionIfHealth, F_ActionDrawHealth, F_ActionSetCaption,
    F_ActionCdPlay, F_ActionCdStop, F_ActionCdPause, F_ActionCdResume, F_ActionCdPresent, F_ActionCdPlaying,
    F_ActionSetCursor, F_ActionWebpage, F_ActionDrawSprite, F_ActionDrawBackground, F_ActionDrawText,
    F_ActionDrawTextTransformed, F_ActionDrawRectangle, F_ActionDrawGradientHor, F_ActionDrawGradientVert,
    F_ActionDrawEllipse, F_ActionDrawEllipseGradient, F_ActionDrawLine, F_ActionDrawArrow, F_ActionColour,
    F_ActionFont, F_ActionFullscreen, F_ActionSnapshot;
// Function_ActionParticle.cpp: the actions' own particle system, type and emitter slots, and
// the effects.
ActionBuiltin F_ActionPartSystemCreate, F_ActionPartSystemDestroy, F_ActionPartSystemClear,
    F_ActionPartTypeCreateOld, F_ActionPartTypeCreate, F_ActionPartTypeColour, F_ActionPartTypeLife,
    F_ActionPartTypeSpeed, F_ActionPartTypeGravity, F_ActionPartTypeSecondary, F_ActionPartEmitCreate,
    F_ActionPartEmitDestroy, F_ActionPartEmitBurst, F_ActionPartEmitStream, F_ActionEffect;
// No action particle system and every slot empty (registration does this).
void Action_ResetParticleState();
// Adds the action library's built-ins, in their fixed order, to the built-in function table.
void Action_RegisterFunctions();
