// Path_Functions: the path built-ins: a path's settings, control points and positions along
// it, paths made, copied and deleted at run time, point edits and whole-path transforms.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Path/Path_Main.h"

namespace {

// Every index-like argument goes through this, including path indices, point indices, kinds and
// precision, so each is the argument's real value rounded by Code_RoundDouble rather than
// truncated.
int32_t IndexArg(const ScriptValue& v) { return Code_RoundDouble(v.real); }

// The path of argument 0; null when it names none.
CPath* PathArg(const ScriptValue* args) { return Path_Data(IndexArg(args[0])); }

// A getter of one path's number: -1 when the path does not exist.
template <auto Read> void Getter(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // When Code_ArgsGiven rejects the arguments, the result is left as that call set it and the
    // path is never looked up.
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const CPath* p = PathArg(args);
    // Read is one of the five small functions below, passed as a template argument, and its value
    // is widened to double. A missing path gives -1, which no length, count, kind, closed flag or
    // precision in range can equal.
    Code_SetReal(result, p ? double(Read(*p)) : -1.0);
}
float Length(const CPath& p) { return p.GetLength(); }
int32_t Kind(const CPath& p) { return p.GetKind(); }
// GetClosed yields a bool, so it is turned into 1 or 0 here to give scripts a number.
int32_t Closed(const CPath& p) { return p.GetClosed() ? 1 : 0; }
int32_t Precision(const CPath& p) { return p.GetPrecision(); }
int32_t Number(const CPath& p) { return p.GetCount(); }

// Control point n (argument 1) of the path: x, y or speed.
template <float PathControlPoint::*Field>
void PointGetter(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    const CPath* p = PathArg(args);
    // Field is a pointer to member, so one body serves x, y and speed alike. An index outside the
    // control points is passed on unchecked and left to GetControlPoint; -1 for a missing path can
    // coincide with a real coordinate.
    Code_SetReal(result, p ? double(p->GetControlPoint(IndexArg(args[1])).*Field) : -1.0);
}

// The place at the fraction (argument 1) of the path's length: x, y or speed.
template <float (CPath::*Read)(float) const>
void PositionGetter(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    const CPath* p = PathArg(args);
    // Read is a member-function pointer to GetX, GetY or GetSpeed, called with argument 1 as a
    // float fraction of the length.
    Code_SetReal(result, p ? double((p->*Read)(Code_ArgFloat(args[1]))) : -1.0);
}

// A change of an existing path by its arguments after the index; nothing for a missing path.
template <int32_t Need, void (*Change)(CPath*, const ScriptValue*)>
void Edit(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Need counts the path index too, and Change receives args + 1, so its a[0] is argument 1; for
    // example, path_rotate registers Need 2, and Rotate reads a[0] as the degrees.
    if (!Code_ArgsGiven(result, count, args, Need)) return;
    // A missing path is skipped without an error, leaving the result as Code_ArgsGiven set it.
    if (CPath* p = PathArg(args)) Change(p, args + 1);
}
void SetKind(CPath* p, const ScriptValue* a) {
    const int32_t kind = IndexArg(a[0]);
    // Only a rounded kind of exactly 1 gives smooth; 0, 2, -1 or anything else gives straight.
    p->SetKind(kind == 1 ? 1u : 0u);
}
void SetClosed(CPath* p, const ScriptValue* a) { p->SetClosed(Code_ArgFlag(a[0])); }
void SetPrecision(CPath* p, const ScriptValue* a) { p->SetPrecision(IndexArg(a[0])); }
void AddPoint(CPath* p, const ScriptValue* a) {
    p->AddControlPoint(Code_ArgFloat(a[0]), Code_ArgFloat(a[1]), Code_ArgFloat(a[2]));
}
void InsertPoint(CPath* p, const ScriptValue* a) {
    const int32_t n = IndexArg(a[0]);
    // An insert may use index count, which puts the point after the last one; an index outside
    // 0..count is ignored here, before CPath sees it.
    if (n >= 0 && n <= p->GetCount()) p->InsertPoint(n, Code_ArgFloat(a[1]), Code_ArgFloat(a[2]), Code_ArgFloat(a[3]));
}
void ChangePoint(CPath* p, const ScriptValue* a) {
    const int32_t n = IndexArg(a[0]);
    // Change and delete need an existing point, 0..count-1; other indices do nothing.
    if (n >= 0 && n < p->GetCount()) p->ChangePoint(n, Code_ArgFloat(a[1]), Code_ArgFloat(a[2]), Code_ArgFloat(a[3]));
}
void DeletePoint(CPath* p, const ScriptValue* a) {
    const int32_t n = IndexArg(a[0]);
    if (n >= 0 && n < p->GetCount()) p->DeletePoint(n);
}
// Clear frees both point lists but keeps kind, closed and precision.
void ClearPoints(CPath* p, const ScriptValue*) { p->Clear(); }
void Reverse(CPath* p, const ScriptValue*) { p->Reverse(); }
void Mirror(CPath* p, const ScriptValue*) { p->Mirror(); }
void Flip(CPath* p, const ScriptValue*) { p->Flip(); }
void Rotate(CPath* p, const ScriptValue* a) { p->Rotate(Code_ArgFloat(a[0])); }
void Rescale(CPath* p, const ScriptValue* a) { p->Scale(Code_ArgFloat(a[0]), Code_ArgFloat(a[1])); }
void Shift(CPath* p, const ScriptValue* a) { p->Shift(Code_ArgFloat(a[0]), Code_ArgFloat(a[1])); }

void F_PathExists(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (Code_ArgsGiven(result, count, args, 1)) Code_SetReal(result, Path_Exists(IndexArg(args[0])) ? 1 : 0);
}

void F_PathGetName(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // The registry lends the name, so it is copied into the result.
    if (Code_ArgsGiven(result, count, args, 1)) Code_SetStringCopy(result, Path_GetName(IndexArg(args[0])));
}

void F_PathAdd(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Path_Add returns the new path's index, always the registry's old count because slots are
    // never reused.
    if (Code_ArgsGiven(result, count, args, 0)) Code_SetReal(result, Path_Add());
}

void F_PathDuplicate(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const int32_t index = IndexArg(args[0]);
    // A missing index shows a runtime error and leaves the result untouched, instead of returning
    // the -1 Path_Duplicate would give.
    if (!Path_Exists(index)) return Code_Error_ShowRuntime("Trying to duplicate non-existing path.", false);
    Code_SetReal(result, Path_Duplicate(index));
}

void F_PathAssign(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    // Any false from Path_Assign shows this error, including self-assignment, for which
    // Path_Assign has already shown its own message.
    if (Code_ArgsGiven(result, count, args, 2) && !Path_Assign(IndexArg(args[0]), IndexArg(args[1])))
        Code_Error_ShowRuntime("Error assigning a path.", false);
}

void F_PathAppend(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 2)) return;
    // Both paths are looked up before either check, so when both are missing only the target error
    // is shown.
    CPath* target = Path_Data(IndexArg(args[0]));
    const CPath* source = Path_Data(IndexArg(args[1]));
    if (!target) return Code_Error_ShowRuntime("Appending to non-existing path.", false);
    if (!source) return Code_Error_ShowRuntime("Appending a non-existing path.", false);
    target->Append(source);
}

void F_PathDelete(ScriptValue* result, CInstance*, CInstance*, int32_t count, ScriptValue* args) {
    if (!Code_ArgsGiven(result, count, args, 1)) return;
    const int32_t index = IndexArg(args[0]);
    if (!Path_Exists(index)) return Code_Error_ShowRuntime("Trying to delete non-existing path.", false);
    // Deleting an existing path returns 1 when the registry removes it, else 0.
    Code_SetReal(result, Path_Delete(index) ? 1 : 0);
}

} // namespace

void Path_RegisterFunctions() {
    // Each entry holds a script name, a handler and an argument count; path_name and path_get_name
    // share one handler, and every Edit's Need matches its registered count.
    static const BuiltinRegistration table[] = {
        {"path_name", F_PathGetName, 1},
        {"path_exists", F_PathExists, 1},
        {"path_get_name", F_PathGetName, 1},
        {"path_get_length", Getter<Length>, 1},
        {"path_get_kind", Getter<Kind>, 1},
        {"path_get_closed", Getter<Closed>, 1},
        {"path_get_precision", Getter<Precision>, 1},
        {"path_get_number", Getter<Number>, 1},
        {"path_get_point_x", PointGetter<&PathControlPoint::x>, 2},
        {"path_get_point_y", PointGetter<&PathControlPoint::y>, 2},
        {"path_get_point_speed", PointGetter<&PathControlPoint::speed>, 2},
        {"path_get_x", PositionGetter<&CPath::GetX>, 2},
        {"path_get_y", PositionGetter<&CPath::GetY>, 2},
        {"path_get_speed", PositionGetter<&CPath::GetSpeed>, 2},
        {"path_set_kind", Edit<2, SetKind>, 2},
        {"path_set_closed", Edit<2, SetClosed>, 2},
        {"path_set_precision", Edit<2, SetPrecision>, 2},
        {"path_add", F_PathAdd, 0},
        {"path_duplicate", F_PathDuplicate, 1},
        {"path_assign", F_PathAssign, 2},
        {"path_append", F_PathAppend, 2},
        {"path_delete", F_PathDelete, 1},
        {"path_add_point", Edit<4, AddPoint>, 4},
        {"path_insert_point", Edit<5, InsertPoint>, 5},
        {"path_change_point", Edit<5, ChangePoint>, 5},
        {"path_delete_point", Edit<2, DeletePoint>, 2},
        {"path_clear_points", Edit<1, ClearPoints>, 1},
        {"path_reverse", Edit<1, Reverse>, 1},
        {"path_mirror", Edit<1, Mirror>, 1},
        {"path_flip", Edit<1, Flip>, 1},
        {"path_rotate", Edit<2, Rotate>, 2},
        {"path_rescale", Edit<3, Rescale>, 3},
        {"path_shift", Edit<3, Shift>, 3},
    };
    Code_Function_AddAll(table);
}
