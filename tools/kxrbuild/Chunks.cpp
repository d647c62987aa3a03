// Chunks: the writers of the header, options, scripts, objects, rooms, debug information,
// raw chunks, and of the string, variable and function chunks.
#include "Files/Base/Runner_Format.h"
#include "Context.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace kxr {
namespace {
// Only adds the fixup, for a slot the caller has already zeroed. A negative id adds nothing, so
// the slot keeps its zero, which is the same result Blob::Text gives for no text.
void TextAt(Blob& b, uint32_t at, int id) {
    if (id >= 0) b.fixups.push_back({Fixup::StringText, at, -1, uint32_t(id)});
}

// An action list as object events and time-line moments carry it: s32 count, an offset per
// action, then the action records (the code index, or -1 and the code's text).
void WriteActions(Blob& b, int chunk, const std::vector<CodeRef>& actions) {
    // The count comes first, then one zeroed u32 per action as a table. Each slot then gets a
    // ChunkByte fixup to the record written after the table. b.Size() is a place within the
    // chunk's blob, which the fixup later turns into a file offset.
    b.S32(int32_t(actions.size()));
    uint32_t list = b.Size();
    b.Zeros(4 * actions.size());
    for (size_t a = 0; a < actions.size(); ++a) {
        const CodeRef& ref = actions[a];
        // Points slot a at the record that is about to start. With the count at 0 and two actions,
        // the table spans 4 to 11, so slot 0 points at 12 and slot 1 at 12 plus kActionRecordSize.
        b.OffsetAt(list + 4 * uint32_t(a), chunk, b.Size());
        uint32_t record = b.Size();
        // The record is zeroed first and its fields are then patched in place, so any field not
        // set below reads as 0.
        b.Zeros(kActionRecordSize);
        // A text reference stores -1 as the code index and points the text field at the string. An
        // indexed reference leaves the text field zero.
        if (ref.isText) {
            b.PutU32(record + kActionCodeIndex, uint32_t(-1));
            TextAt(b, record + kActionCodeText, ref.textId);
        } else {
            b.PutU32(record + kActionCodeIndex, uint32_t(ref.index));
        }
    }
}

} // namespace

// Reads key/value lines into locals that start at the defaults shown, then lays out a zeroed
// header. The header's extent and the fields it fills depend on the format number. Fields that a
// format lacks stay zero even when the block sets them.
bool WriteHeader(Context& ctx, const Block& block, int chunk) {
    int64_t debuggerDisabled = 1, format = ctx.format, lastInstance = 100000, lastTile = 10000000, gameId = 0;
    int64_t compiledCode = 0;
    int64_t width = 800, height = 480, infoFlags = 2, field104 = 0, optionBits = -1, steam = 0;
    int64_t unread44[4] = {};
    int fileName = -1, configName = -1, gameName = -1, displayName = -1;
    std::vector<int64_t> order;
    for (const Line& l : block.lines) {
        const std::string& k = l.tokens[0].text;
        std::string text;
        bool ok = true;
        // When Text fails for one of the four name keys, ok is false and control falls to the
        // final else. That else's test excludes those names, so the error Text already reported
        // stands and no second "not a header field" message is added.
        if (k == "debugger_disabled")
            ok = ctx.Int(l, 1, debuggerDisabled);
        else if (k == "format")
            ok = ctx.Int(l, 1, format);
        else if (k == "last_instance_id")
            ok = ctx.Int(l, 1, lastInstance);
        else if (k == "last_tile_id")
            ok = ctx.Int(l, 1, lastTile);
        else if (k == "game_id")
            ok = ctx.Int(l, 1, gameId);
        else if (k == "compiled_code")
            ok = ctx.Int(l, 1, compiledCode);
        else if (k == "window")
            ok = ctx.Int(l, 1, width) && ctx.Int(l, 2, height);
        else if (k == "info_flags")
            ok = ctx.Int(l, 1, infoFlags);
        else if (k == "field104")
            ok = ctx.Int(l, 1, field104);
        else if (k == "option_bits")
            ok = ctx.Int(l, 1, optionBits);
        else if (k == "steam_app_id")
            ok = ctx.Int(l, 1, steam);
        else if (k == "unread44")
            ok = ctx.Int(l, 1, unread44[0]) && ctx.Int(l, 2, unread44[1]) && ctx.Int(l, 3, unread44[2]) &&
                 ctx.Int(l, 4, unread44[3]);
        else if (k == "file_name" && (ok = ctx.Text(l, 1, text)))
            fileName = ctx.Intern(text);
        else if (k == "config_name" && (ok = ctx.Text(l, 1, text)))
            configName = ctx.Intern(text);
        else if (k == "game_name" && (ok = ctx.Text(l, 1, text)))
            gameName = ctx.Intern(text);
        else if (k == "display_name" && (ok = ctx.Text(l, 1, text)))
            displayName = ctx.Intern(text);
        else if (k == "room_order") {
            // Every token after the key is a room reference, so "room_order a b c" stores three
            // indices. The loop stops at the first reference that RoomIndex rejects.
            for (size_t i = 1; ok && i < l.tokens.size(); ++i) {
                int64_t room;
                ok = ctx.RoomIndex(l, i, room);
                order.push_back(room);
            }
        } else if (k != "file_name" && k != "config_name" && k != "game_name" && k != "display_name")
            return ctx.Fail(l, "\"" + k + "\" is not a header field");
        if (!ok) return false;
    }
    // The room order's place depends on the format, and its count word and entries may run past
    // the fixed header. The blob is sized to whichever ends later: a place of 120 with three rooms
    // ends at 120+4+12 = 136.
    int f = int(format);
    uint32_t at = Runner_RoomOrderPosition(f);
    // Rejects formats whose room order place would overlap a name field that the same format
    // writes.
    if (f < 8 && !order.empty())
        return ctx.Fail(block.head, "below format 8 the room order would cover the game name");
    if (f >= 10 && at == 100)
        return ctx.Fail(block.head, "this format puts the room order over the display name");
    uint32_t size = std::max<uint32_t>(at + 4 + 4 * uint32_t(order.size()), Runner_HeaderFixedSize(0));
    Blob& b = ctx.blobs[size_t(chunk)];
    b.Zeros(size);
    b.bytes[kHeaderDebuggerDisabled] = uint8_t(debuggerDisabled);
    b.bytes[kHeaderFormat] = uint8_t(format);
    TextAt(b, kHeaderFileName, fileName);
    TextAt(b, kHeaderConfigName, configName);
    b.PutU32(kHeaderLastInstanceId, uint32_t(lastInstance));
    b.PutU32(kHeaderLastTileId, uint32_t(lastTile));
    b.PutU32(kHeaderGameId, uint32_t(gameId));
    b.PutU32(kHeaderCompiledCode, uint32_t(compiledCode));
    TextAt(b, kHeaderGameName, gameName);
    // The four unread44 words exist only from format 8 on, like the window fields below. The loop
    // condition ends it at once below format 8.
    for (int i = 0; i < 4 && f >= 8; ++i)
        b.PutU32(kHeaderUnread + 4 * uint32_t(i), uint32_t(unread44[i]));
    if (f >= 8) {
        b.PutU32(kHeaderWindowWidth, uint32_t(width));
        b.PutU32(kHeaderWindowHeight, uint32_t(height));
        b.PutU32(kHeaderInfoFlags, uint32_t(infoFlags));
    }
    if (f >= 10) TextAt(b, kHeaderDisplayName, displayName);
    if (f >= 11) {
        // The 64-bit values are split into a low u32 and then a high u32. For example, field104 =
        // 0x100000002 writes 2 at the field and 1 four bytes later.
        b.PutU32(kHeaderField104, uint32_t(field104));
        b.PutU32(kHeaderField104 + 4, uint32_t(uint64_t(field104) >> 32));
    }
    if (f >= 12) {
        b.PutU32(kHeaderOptionBits, uint32_t(optionBits));
        b.PutU32(kHeaderOptionBits + 4, uint32_t(uint64_t(optionBits) >> 32));
    }
    if (f >= 13) b.PutU32(kHeaderSteamAppId, uint32_t(steam));
    // The count and entries go wherever Runner_RoomOrderPosition placed them, after all fixed
    // fields are filled.
    b.PutU32(at, uint32_t(order.size()));
    for (size_t i = 0; i < order.size(); ++i)
        b.PutU32(at + 4 + 4 * uint32_t(i), uint32_t(order[i]));
    return true;
}

// Builds a 144-byte block of u32 options from the table, plus a text slot at 104 and the constant
// count at 140. It then appends the constants as pairs of text offsets directly after that block.
bool WriteOptions(Context& ctx, const Block& block, int chunk) {
    // Every field with its offset and the runner's default, so that an empty section loads
    // like no section at all.
    struct Field {
        const char* name;
        uint32_t at;
        // Starts as the runner default and is overwritten by the section's line for that name.
        int64_t value;
    };
    Field fields[] = {
        {"full_screen", 0, 0},       {"option4", 4, 0},          {"new_audio", 8, 0},
        {"option12", 12, 0},         {"show_cursor", 16, 1},     {"option20", 20, 100},
        {"option24", 24, 0},         {"option28", 28, 0},        {"window_colour", 32, 0xFFFFFF},
        {"set_display_mode", 36, 0}, {"colour_depth", 40, 0},    {"resolution", 44, 0},
        {"frequency", 48, 0},        {"option52", 52, 0},        {"option56", 56, 0},
        {"alt_enter", 60, 1},        {"option64", 64, 1},        {"option68", 68, 1},
        {"option72", 72, 1},         {"option76", 76, 1},        {"option80", 80, 1},
        {"option84", 84, 0},         {"freeze_inactive", 88, 0}, {"option92", 92, 1},
        {"option108", 108, 0},       {"option112", 112, 1},      {"option116", 116, 1},
        {"option124", 124, 0},       {"errors_fatal", 128, 0},   {"undefined_errors", 132, 0},
        {"option136", 136, 0},
    };
    Blob& b = ctx.blobs[size_t(chunk)];
    // Offsets 96, 100 and 120 have no entry in the table, so they keep the zero written here.
    b.Zeros(144);
    // Holds (name id, value id) pairs in order of appearance; repeated names are all kept.
    std::vector<std::pair<int, int>> constants;
    int option104 = -1;
    for (const Line& l : block.lines) {
        const std::string& k = l.tokens[0].text;
        if (k == "constant") {
            std::string name, value;
            if (!ctx.Text(l, 1, name) || !ctx.Text(l, 2, value)) return false;
            constants.push_back({ctx.Intern(name), ctx.Intern(value)});
            continue;
        }
        if (k == "option104") {
            std::string text;
            if (!ctx.Text(l, 1, text)) return false;
            option104 = ctx.Intern(text);
            continue;
        }
        Field* field = nullptr;
        // The names in the table differ, so at most one field matches. A key given twice keeps the
        // value from its last line.
        for (Field& f : fields)
            if (k == f.name) field = &f;
        if (!field) return ctx.Fail(l, "\"" + k + "\" is not an option");
        if (!ctx.Int(l, 1, field->value)) return false;
    }
    for (const Field& f : fields)
        b.PutU32(f.at, uint32_t(f.value));
    // Without an option104 line this adds no fixup and the slot stays zero.
    TextAt(b, 104, option104);
    b.PutU32(140, uint32_t(constants.size()));
    // Each constant adds two u32 text offsets after byte 144, so three constants end the chunk at
    // 144 + 3×8 = 168.
    for (auto& c : constants) {
        b.Text(c.first);
        b.Text(c.second);
    }
    return true;
}

// Gives every line a table slot, "none" lines included, so each script keeps its line's position
// as its index. A "none" slot stays 0.
bool WriteScripts(Context& ctx, const Block& block, int chunk) {
    // s32 count, count offsets of {u32 name offset; s32 code index or u32 text offset}.
    Blob& b = ctx.blobs[size_t(chunk)];
    uint32_t table = StartOffsetList(b, block.lines.size());
    for (size_t i = 0; i < block.lines.size(); ++i) {
        const Line& l = block.lines[i];
        if (l.tokens[0].text == "none") continue;
        if (l.tokens[0].text != "script" || l.tokens.size() < 3)
            return ctx.Fail(l, "expected: script NAME CODE-REFERENCE, or none");
        b.OffsetAt(table + 4 * uint32_t(i), chunk, b.Size());
        b.Text(ctx.Intern(l.tokens[1].text));
        // ParseCodeRef starts at token 2 and takes the position by reference. The parsed form,
        // index or text, decides what PutCodeRef writes after the name.
        size_t at = 2;
        CodeRef ref;
        if (!ctx.ParseCodeRef(l, at, ref)) return false;
        ctx.PutCodeRef(b, ref);
    }
    return true;
}

namespace {
// Event kinds by name, or a number.
bool EventKind(Context& ctx, const Line& l, size_t i, int64_t& kind) {
    // Names map to kinds 0 to 10 by position, so "keypress" is 9. Kind 11 has no name and can only
    // be given as a number.
    static const char* const names[] = {"create", "destroy", "alarm", "step",     "collision", "keyboard",
                                        "mouse",  "other",   "draw",  "keypress", "keyrelease"};
    // The bounds check lets a missing token fall through to ctx.Int, which reports the error for
    // that place.
    for (int k = 0; k < 11; ++k)
        if (i < l.tokens.size() && l.tokens[i].text == names[k]) return kind = k, true;
    if (!ctx.Int(l, i, kind)) return false;
    // Keeps kind within the 12 event lists that WriteObject indexes with it.
    if (kind < 0 || kind > 11) return ctx.Fail(l, "event kinds run from 0 to 11");
    return true;
}

// Parses all lines into locals first, then appends the fixed part, the collision points and the
// event table to the chunk blob. That blob already holds earlier entries, so entry marks where
// this one starts.
bool WriteObject(Context& ctx, const Block& o, Blob& b, int chunk) {
    // -100 is what both a missing parent and "parent none" write.
    int64_t sprite = -1, visible = 1, solid = 0, depth = 0, persistent = 0, parent = -100, mask = -1;
    int64_t physics = 0, sensor = 0, shape = 0, group = 0, awake = 1, kinematic = 0;
    double density = 0.5, restitution = 0.1, linear = 0.1, angular = 0.1, friction = 0.2;
    bool marker = false;
    std::vector<std::pair<double, double>> points;
    struct Event {
        int64_t subtype;
        std::vector<CodeRef> actions;
    };
    // One list per event kind, indexed by kind 0 to 11.
    std::vector<Event> events[12];
    // A line holds one field after another ("visible 1  solid 0  depth 10"); an event takes
    // the rest of its line.
    struct IntField {
        const char* name;
        int64_t* value;
    } ints[] = {{"visible", &visible},       {"solid", &solid},        {"depth", &depth},
                {"persistent", &persistent}, {"mask", &mask},          {"physics", &physics},
                {"sensor", &sensor},         {"shape", &shape},        {"group", &group},
                {"awake", &awake},           {"kinematic", &kinematic}};
    struct RealField {
        const char* name;
        double* value;
    } reals[] = {{"density", &density},
                 {"restitution", &restitution},
                 {"linear_damping", &linear},
                 {"angular_damping", &angular},
                 {"friction", &friction}};
    for (const Line& l : o.lines) {
        // i moves by the width of each field it reads, so several fields can share one line. Each
        // branch below advances i, and the loop has no other step.
        for (size_t i = 0; i < l.tokens.size();) {
            const std::string& k = l.tokens[i].text;
            bool ok = true, known = false;
            // A known int or real field consumes its name and one value.
            for (const IntField& f : ints)
                if (k == f.name) {
                    ok = ctx.Int(l, i + 1, *f.value);
                    known = true;
                    i += 2;
                }
            for (const RealField& f : reals)
                if (k == f.name) {
                    ok = ctx.Real(l, i + 1, *f.value);
                    known = true;
                    i += 2;
                }
            if (!ok) return false;
            if (known) continue;
            if (k == "sprite") {
                ok = ctx.SpriteIndex(l, i + 1, sprite);
                // "marker" is an optional third token; when present, the sprite field takes three
                // tokens instead of two.
                marker = i + 2 < l.tokens.size() && l.tokens[i + 2].text == "marker";
                i += marker ? 3 : 2;
            } else if (k == "parent") {
                ok = ctx.ObjectIndex(l, i + 1, parent);
                // ObjectIndex accepts "none", and here it is turned into the -100 that marks no
                // parent.
                if (ok && l.tokens[i + 1].text == "none") parent = -100;
                i += 2;
            } else if (k == "point") {
                double x, y;
                ok = ctx.Real(l, i + 1, x) && ctx.Real(l, i + 2, y);
                points.push_back({x, y});
                i += 3;
            } else if (k == "event") {
                int64_t kind;
                Event e;
                ok = EventKind(ctx, l, i + 1, kind) && ctx.Int(l, i + 2, e.subtype);
                // Everything after the kind and subtype is taken as actions. ParseCodeRef advances
                // i past each one, so an event always ends its line.
                for (i += 3; ok && i < l.tokens.size();) {
                    CodeRef ref;
                    ok = ctx.ParseCodeRef(l, i, ref);
                    e.actions.push_back(ref);
                }
                if (ok) events[kind].push_back(e);
            } else {
                return ctx.Fail(l, "\"" + k + "\" is not an object field");
            }
            if (!ok) return false;
        }
    }
    int f = ctx.format;
    const uint32_t entry = b.Size();
    b.Text(ctx.Intern(o.head.tokens[1].text));
    // A marker sets the top bit of the sprite word, so sprite 5 with a marker writes 0x80000005.
    b.S32(int32_t(sprite) | (marker ? int32_t(0x80000000u) : 0));
    for (int64_t v : {visible, solid, depth, persistent, parent, mask})
        b.S32(int32_t(v));
    // The physics words exist only from format 6 on, and friction, awake and kinematic only from 9
    // on. The point count belongs to the fixed part, while the points themselves follow it.
    if (f >= 6) {
        b.S32(int32_t(physics));
        b.S32(int32_t(sensor));
        b.S32(int32_t(shape));
        b.F32(float(density));
        b.F32(float(restitution));
        b.S32(int32_t(group));
        b.F32(float(linear));
        b.F32(float(angular));
        b.S32(int32_t(points.size()));
        if (f >= 9) {
            b.F32(float(friction));
            b.S32(int32_t(awake));
            b.S32(int32_t(kinematic));
        }
    }
    // The fixed part must be what the loader reads (Runner_Format.h).
    if (b.Size() - entry != Runner_ObjectFixedSize(f)) {
        // Unlike input errors, a size mismatch here is not reported through ctx.Fail; it ends the
        // program with abort.
        std::fprintf(stderr, "kxrbuild: object entry of %u bytes, the format has %u\n", b.Size() - entry,
                     Runner_ObjectFixedSize(f));
        std::abort();
    }
    // Two f32 per point, in line order, matching the count written in the fixed part.
    if (f >= 6) {
        for (auto& p : points) {
            b.F32(float(p.first));
            b.F32(float(p.second));
        }
    }
    // Event table: 12 kinds, each a list of events, each a list of action records.
    b.S32(12);
    uint32_t kinds = b.Size();
    b.Zeros(4 * 12);
    for (int t = 0; t < 12; ++t) {
        // Each kind slot points at its own list, whose event slots point at {s32 subtype, action
        // list}.
        b.OffsetAt(kinds + 4 * uint32_t(t), chunk, b.Size());
        b.S32(int32_t(events[t].size()));
        uint32_t list = b.Size();
        b.Zeros(4 * events[t].size());
        for (size_t e = 0; e < events[t].size(); ++e) {
            b.OffsetAt(list + 4 * uint32_t(e), chunk, b.Size());
            b.S32(int32_t(events[t][e].subtype));
            WriteActions(b, chunk, events[t][e].actions);
        }
    }
    return true;
}

// Parses the lines, then writes the fixed part with a 16-byte area for four list offsets. From
// format 6 on the physics fields follow, and then the four lists themselves.
bool WriteRoom(Context& ctx, const Block& r, Blob& b, int chunk) {
    int64_t width = 640, height = 480, speed = 30, persistent = 0, colour = 0xC0C0C0, showColour = 1;
    int64_t viewsEnabled = 0, physics = 0, words60[4] = {0, 0, 640, 480};
    double gravityX = 0, gravityY = 10, scale = 0.1;
    int caption = -1;
    CodeRef creation;
    std::vector<std::vector<int64_t>> backgrounds, views;
    struct Instance {
        int64_t x, y, object, id;
        CodeRef creation;
        double xscale = 1, yscale = 1, rotation = 0;
        int64_t colour = 0xFFFFFFFF;
    };
    struct Tile {
        int64_t v[9];
        double xscale = 1, yscale = 1;
        int64_t colour = 0xFFFFFFFF;
    };
    std::vector<Instance> instances;
    std::vector<Tile> tiles;
    for (const Line& l : r.lines) {
        const std::string& k = l.tokens[0].text;
        bool ok = true;
        std::string text;
        if (k != "background" && k != "view" && k != "instance" && k != "tile") {
            // Several settings may stand on one line: each takes its word and its values.
            for (size_t i = 0; ok && i < l.tokens.size();) {
                const std::string& w = l.tokens[i].text;
                // When caption's Text fails, ok is false and i does not move. The last branch
                // skips "caption", so no second error is added, and the loop then stops on ok.
                if (w == "caption" && (ok = ctx.Text(l, i + 1, text)))
                    caption = ctx.Intern(text), i += 2;
                else if (w == "size")
                    ok = ctx.Int(l, i + 1, width) && ctx.Int(l, i + 2, height), i += 3;
                else if (w == "speed")
                    ok = ctx.Int(l, i + 1, speed), i += 2;
                else if (w == "persistent")
                    ok = ctx.Int(l, i + 1, persistent), i += 2;
                else if (w == "colour")
                    ok = ctx.Int(l, i + 1, colour), i += 2;
                else if (w == "show_colour")
                    ok = ctx.Int(l, i + 1, showColour), i += 2;
                else if (w == "views_enabled")
                    ok = ctx.Int(l, i + 1, viewsEnabled), i += 2;
                else if (w == "physics")
                    ok = ctx.Int(l, i + 1, physics), i += 2;
                else if (w == "words60")
                    ok = ctx.Int(l, i + 1, words60[0]) && ctx.Int(l, i + 2, words60[1]) &&
                         ctx.Int(l, i + 3, words60[2]) && ctx.Int(l, i + 4, words60[3]),
                    i += 5;
                else if (w == "gravity")
                    ok = ctx.Real(l, i + 1, gravityX) && ctx.Real(l, i + 2, gravityY), i += 3;
                else if (w == "scale")
                    ok = ctx.Real(l, i + 1, scale), i += 2;
                else if (w == "creation") {
                    // Moves past "creation"; ParseCodeRef then advances i past the reference.
                    ++i;
                    ok = ctx.ParseCodeRef(l, i, creation);
                } else if (w != "caption")
                    return ctx.Fail(l, "\"" + w + "\" is not a room field");
            }
        } else if (k == "background" || k == "view") {
            // Background records are 10 words and view records 14, as the static_assert below
            // pins. The line must supply every word.
            size_t n = (k == "background" ? kRoomBackgroundSize : kRoomViewSize) / 4;
            std::vector<int64_t> v(n);
            for (size_t i = 0; ok && i < n; ++i)
                ok = (k == "view" && i == 13) ? ctx.ObjectIndex(l, i + 1, v[i]) : ctx.Int(l, i + 1, v[i]);
            (k == "background" ? backgrounds : views).push_back(v);
        } else if (k == "instance") {
            Instance in;
            ok = ctx.Int(l, 1, in.x) && ctx.Int(l, 2, in.y) && ctx.ObjectIndex(l, 3, in.object) &&
                 ctx.Int(l, 4, in.id);
            // Options follow the four required values, so they start at token 5.
            for (size_t i = 5; ok && i < l.tokens.size();) {
                const std::string& w = l.tokens[i].text;
                if (w == "creation") {
                    ++i;
                    ok = ctx.ParseCodeRef(l, i, in.creation);
                } else if (w == "scale") {
                    ok = ctx.Real(l, i + 1, in.xscale) && ctx.Real(l, i + 2, in.yscale);
                    i += 3;
                } else if (w == "colour") {
                    ok = ctx.Int(l, i + 1, in.colour);
                    i += 2;
                } else if (w == "rotation") {
                    ok = ctx.Real(l, i + 1, in.rotation);
                    i += 2;
                } else
                    return ctx.Fail(l, "\"" + w + "\" is not creation, scale, colour or rotation");
            }
            instances.push_back(in);
        } else if (k == "tile") {
            Tile t;
            // Tokens 1 to 9 are the nine tile values, so options start at token 10.
            for (size_t i = 0; ok && i < 9; ++i)
                ok = ctx.Int(l, i + 1, t.v[i]);
            for (size_t i = 10; ok && i < l.tokens.size();) {
                const std::string& w = l.tokens[i].text;
                if (w == "scale") {
                    ok = ctx.Real(l, i + 1, t.xscale) && ctx.Real(l, i + 2, t.yscale);
                    i += 3;
                } else if (w == "colour") {
                    ok = ctx.Int(l, i + 1, t.colour);
                    i += 2;
                } else
                    return ctx.Fail(l, "\"" + w + "\" is not scale or colour");
            }
            tiles.push_back(t);
        }
        if (!ok) return false;
    }
    uint32_t entry = b.Size();
    b.Text(ctx.Intern(r.head.tokens[1].text));
    b.Text(caption);
    for (int64_t v : {width, height, speed, persistent, colour, showColour})
        b.S32(int32_t(v));
    ctx.PutCodeRef(b, creation);
    b.S32(int32_t(viewsEnabled));
    // Marks the four list-offset slots. The list helper fills them with fixups once the fixed part
    // is complete.
    uint32_t lists = b.Size();
    b.Zeros(16);
    // The slots must sit at kRoomBackgroundList from the entry start. A change in the width of
    // PutCodeRef or of the preceding fields would move them, and that is reported here.
    if (lists - entry != kRoomBackgroundList) return ctx.Fail(r.head, "internal: the room entry's lists are misplaced");
    if (ctx.format >= 6) {
        b.S32(int32_t(physics));
        for (int64_t w : words60)
            b.S32(int32_t(w));
        b.F32(float(gravityX));
        b.F32(float(gravityY));
        b.F32(float(scale));
    }
    // Checks that the fixed part, including the physics fields from format 6 on, has the size
    // Runner_RoomFixedSize gives.
    if (b.Size() - entry != Runner_RoomFixedSize(ctx.format))
        return ctx.Fail(r.head, "internal: the room entry's fixed part is misplaced");
    // The four lists: s32 count, then count offsets of records.
    auto list = [&](size_t slot, size_t count, auto&& record) {
        // Fills list slot `slot` with the list's place, then writes the count and a zeroed table.
        // Each record is written after its table fixup.
        b.OffsetAt(lists + 4 * uint32_t(slot), chunk, b.Size());
        b.S32(int32_t(count));
        uint32_t table = b.Size();
        b.Zeros(4 * count);
        for (size_t i = 0; i < count; ++i) {
            b.OffsetAt(table + 4 * uint32_t(i), chunk, b.Size());
            record(i);
        }
    };
    static_assert(kRoomBackgroundSize == 4 * 10 && kRoomViewSize == 4 * 14);
    // Slots 0 to 3 hold backgrounds, views, instances and tiles. Each list is written even when
    // empty, with count 0.
    list(0, backgrounds.size(), [&](size_t i) {
        for (int64_t v : backgrounds[i])
            b.S32(int32_t(v));
    });
    list(1, views.size(), [&](size_t i) {
        for (int64_t v : views[i])
            b.S32(int32_t(v));
    });
    // The instance record is x, y, object and id (16 bytes), the code reference at byte 16, and
    // rotation as its last word.
    static_assert(kRoomInstanceSize == kRoomInstanceRotation + 4 && kRoomInstanceCode == 16);
    // The tile record is the kRoomTileFields words, then the two scales, then the colour as its
    // last word.
    static_assert(kRoomTileSize == kRoomTileColour + 4 && kRoomTileXScale == 4 * kRoomTileFields);
    list(2, instances.size(), [&](size_t i) {
        const Instance& in = instances[i];
        for (int64_t v : {in.x, in.y, in.object, in.id})
            b.S32(int32_t(v));
        ctx.PutCodeRef(b, in.creation);
        b.F32(float(in.xscale));
        b.F32(float(in.yscale));
        b.U32(uint32_t(in.colour));
        b.F32(float(in.rotation));
    });
    list(3, tiles.size(), [&](size_t i) {
        const Tile& t = tiles[i];
        for (int64_t v : t.v)
            b.S32(int32_t(v));
        b.F32(float(t.xscale));
        b.F32(float(t.yscale));
        b.U32(uint32_t(t.colour));
    });
    return true;
}

// OBJT and ROOM: s32 count, count offsets of entries (0 for a "none" line).
bool WriteEntries(Context& ctx, const Block& block, int chunk, const char* word,
                  bool (*write)(Context&, const Block&, Blob&, int)) {
    Blob& b = ctx.blobs[size_t(chunk)];
    uint32_t table = StartOffsetList(b, block.order.size());
    for (size_t i = 0; i < block.order.size(); ++i) {
        int item = block.order[i];
        if (item < 0) {
            const Line& l = block.lines[size_t(-1 - item)];
            if (l.tokens[0].text != "none")
                return ctx.Fail(l, std::string("expected \"") + word + " NAME\" or none");
            // A "none" line leaves its slot 0.
            continue;
        }
        const Block& child = block.children[size_t(item)];
        // "info" children carry no name, so their head is one token; all other children are "word
        // NAME".
        bool named = std::string(word) != "info";
        if (child.head.tokens[0].text != word || child.head.tokens.size() != (named ? 2u : 1u))
            return ctx.Fail(child.head, std::string("expected \"") + word + (named ? " NAME\"" : "\""));
        // b is the whole chunk's blob, so each entry's place is also its place within the chunk.
        b.OffsetAt(table + 4 * uint32_t(i), chunk, b.Size());
        if (!write(ctx, child, b, chunk)) return false;
    }
    return true;
}
} // namespace

bool WriteObjects(Context& ctx, const Block& block, int chunk) {
    return WriteEntries(ctx, block, chunk, "object", WriteObject);
}
bool WriteRooms(Context& ctx, const Block& block, int chunk) {
    return WriteEntries(ctx, block, chunk, "room", WriteRoom);
}

bool WritePaths(Context& ctx, const Block& block, int chunk) {
    // An entry: u32 name offset, u32 kind, u32 closed, u32 precision, u32 point count, then
    // {f32 x, f32 y, f32 speed} per point.
    return WriteEntries(ctx, block, chunk, "path", [](Context& c, const Block& path, Blob& b, int) {
        // These defaults are written when a path sets no field.
        int64_t kind = 0, closed = 1, precision = 4;
        std::vector<double> points;
        for (const Line& l : path.lines) {
            const std::string& k = l.tokens[0].text;
            if (k == "point") {
                double x, y, speed;
                if (!c.Real(l, 1, x) || !c.Real(l, 2, y) || !c.Real(l, 3, speed)) return false;
                points.insert(points.end(), {x, y, speed});
                continue;
            }
            // Non-point lines are field/value pairs, so "kind 1 closed 0" sets two fields.
            for (size_t i = 0; i < l.tokens.size(); i += 2) {
                const std::string& f = l.tokens[i].text;
                int64_t* field = f == "kind" ? &kind : f == "closed" ? &closed : f == "precision" ? &precision : nullptr;
                if (!field) return c.Fail(l, "\"" + f + "\" is not a path field");
                if (!c.Int(l, i + 1, *field)) return false;
            }
        }
        static_assert(kPathKind == 4 && kPathPointCount == 16 && kPathPoints == 20 && kPathPointSize == 12);
        b.Text(c.Intern(path.head.tokens[1].text));
        b.U32(uint32_t(kind));
        b.U32(uint32_t(closed));
        b.U32(uint32_t(precision));
        // Points are stored as three doubles each, so six stored values give a count of 2.
        b.U32(uint32_t(points.size() / 3));
        for (double v : points) b.F32(float(v));
        return true;
    });
}

bool WriteTimeLines(Context& ctx, const Block& block, int chunk) {
    // An entry: u32 name offset, s32 moment count, then {s32 step; u32 action list offset}
    // per moment; an action list as in an object's event (s32 count, action offsets).
    return WriteEntries(ctx, block, chunk, "timeline", [](Context& c, const Block& tl, Blob& b, int chunk) {
        struct Moment {
            int64_t step;
            std::vector<CodeRef> actions;
        };
        std::vector<Moment> moments;
        for (const Line& l : tl.lines) {
            Moment m;
            // Every line of a timeline must be a moment.
            if (l.tokens[0].text != "moment") return c.Fail(l, "expected: moment STEP CODE-REFERENCE...");
            if (!c.Int(l, 1, m.step)) return false;
            // ParseCodeRef advances at past each reference, so every token after the step is an
            // action.
            for (size_t at = 2; at < l.tokens.size();) {
                CodeRef ref;
                if (!c.ParseCodeRef(l, at, ref)) return false;
                m.actions.push_back(ref);
            }
            moments.push_back(m);
        }
        b.Text(c.Intern(tl.head.tokens[1].text));
        b.S32(int32_t(moments.size()));
        uint32_t table = b.Size();
        // The moment table holds fixed-size slots: the step, then the action list offset at +4.
        // The action lists follow the whole table.
        b.Zeros(kTimeLineMomentSize * moments.size());
        for (size_t i = 0; i < moments.size(); ++i) {
            b.PutU32(table + kTimeLineMomentSize * uint32_t(i), uint32_t(moments[i].step));
            b.OffsetAt(table + kTimeLineMomentSize * uint32_t(i) + 4, chunk, b.Size());
            WriteActions(b, chunk, moments[i].actions);
        }
        return true;
    });
}

bool WriteDebugInfo(Context& ctx, const Block& block, int chunk) {
    // A counted list of entries {u32 count; count × {u32 code offset; u32 text offset}}.
    return WriteEntries(ctx, block, chunk, "info", [](Context& c, const Block& info, Blob& b, int) {
        // The count equals the number of lines, because each line must be a "line" record or the
        // entry fails.
        b.U32(uint32_t(info.lines.size()));
        for (const Line& l : info.lines) {
            int64_t code, text;
            if (l.tokens[0].text != "line") return c.Fail(l, "expected: line CODE-OFFSET TEXT-OFFSET");
            if (!c.Int(l, 1, code) || !c.Int(l, 2, text)) return false;
            b.U32(uint32_t(code));
            b.U32(uint32_t(text));
        }
        return true;
    });
}

// Appends values literally. Each token after the type word is one value of that type, so "u32 1 2
// 3" writes three words.
bool WriteRaw(Context& ctx, const Block& block, int chunk) {
    if (block.head.tokens.size() != 2) return ctx.Fail(block.head, "expected: raw TAG");
    Blob& b = ctx.blobs[size_t(chunk)];
    for (const Line& l : block.lines) {
        const std::string& k = l.tokens[0].text;
        for (size_t i = 1; i < l.tokens.size(); ++i) {
            int64_t v;
            double d;
            // s32 goes through U32 and writes the same four bytes as u32.
            if (k == "u8" || k == "u16" || k == "u32" || k == "s32" || k == "zeros" || k == "bytes") {
                if (k == "bytes") {
                    const std::string& t = l.tokens[i].text;
                    char* end = nullptr;
                    // "bytes" tokens are read in base 16, and parsing must reach the token's end.
                    // "1g" therefore fails, and so does an empty token.
                    v = int64_t(std::strtoul(t.c_str(), &end, 16));
                    if (t.empty() || *end) return ctx.Fail(l, "\"" + t + "\" is not a hexadecimal byte");
                } else if (!ctx.Int(l, i, v))
                    return false;
                if (k == "u8" || k == "bytes")
                    b.U8(uint8_t(v));
                else if (k == "u16")
                    b.U16(uint16_t(v));
                else if (k == "zeros")
                    b.Zeros(size_t(v));
                else
                    b.U32(uint32_t(v));
            } else if (k == "f32" || k == "f64") {
                if (!ctx.Real(l, i, d)) return false;
                if (k == "f32")
                    b.F32(float(d));
                else
                    b.F64(d);
            } else if (k == "text") {
                // "text" writes each token's characters raw with a zero byte and no fixup.
                // "string" instead interns the token and writes a text offset fixup.
                for (char c : l.tokens[i].text)
                    b.U8(uint8_t(c));
                b.U8(0);
            } else if (k == "string") {
                b.Text(ctx.Intern(l.tokens[i].text));
            } else {
                return ctx.Fail(l, "\"" + k +
                                       "\" is not u8, u16, u32, s32, f32, f64, bytes, zeros, text or string");
            }
        }
    }
    return true;
}

bool WriteTexturePages(Context& ctx, const Block& block, int chunk) {
    // A counted list of items of eleven s16 fields; the last is the page.
    Blob& b = ctx.blobs[size_t(chunk)];
    uint32_t table = StartOffsetList(b, block.lines.size());
    for (size_t i = 0; i < block.lines.size(); ++i) {
        const Line& l = block.lines[i];
        if (l.tokens[0].text == "none") continue;
        if (l.tokens[0].text != "item")
            return ctx.Fail(l, "expected: item X Y W H TX TY TW TH UW UH PAGE, or none");
        b.OffsetAt(table + 4 * uint32_t(i), chunk, b.Size());
        // Eleven values per item, tokens 1 to 11, each cut to 16 bits.
        for (size_t f = 1; f <= 11; ++f) {
            int64_t v;
            if (!ctx.Int(l, f, v)) return false;
            b.U16(uint16_t(v));
        }
    }
    return true;
}

// Writes the count and a zeroed table, and returns the table's place, so slot i is at table + 4i.
// With count 3 in an empty blob, table is 4 and the blob grows to 16 bytes.
uint32_t StartOffsetList(Blob& b, size_t count) {
    b.U32(uint32_t(count));
    uint32_t table = b.Size();
    b.Zeros(4 * count);
    return table;
}

// Joins a relative path to the manifest's directory, so manifest "games/a/m.kxr" and "t.png" give
// "games/a/t.png". An empty or absolute path, or a manifest path without '/', is returned
// unchanged.
std::string ManifestRelative(const Context& ctx, std::string path) {
    if (!path.empty() && path[0] != '/') {
        size_t cut = ctx.manifest->path.rfind('/');
        if (cut != std::string::npos) path = ctx.manifest->path.substr(0, cut + 1) + path;
    }
    return path;
}

// Table slots point at 8-byte entries laid end to end directly after the table. Their places are
// returned so that flags and image offsets can be patched once image data is appended after all
// entries.
std::vector<uint32_t> StartTextureEntries(Blob& b, int chunk, size_t n) {
    uint32_t table = StartOffsetList(b, n);
    std::vector<uint32_t> entries(n);
    for (size_t i = 0; i < n; ++i) {
        b.OffsetAt(table + 4 * uint32_t(i), chunk, b.Size());
        entries[i] = b.Size();
        b.Zeros(8);
    }
    return entries;
}

bool AppendFile(Context& ctx, const Line& line, std::string path, Blob& b) {
    path = ManifestRelative(ctx, path);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return ctx.Fail(line, "cannot open " + path);
    int c;
    // Copies the file one byte at a time until EOF.
    while ((c = std::fgetc(f)) != EOF)
        b.U8(uint8_t(c));
    std::fclose(f);
    return true;
}

bool WriteTextures(Context& ctx, const Block& block, int chunk) {
    // A counted list of entries {u32 flags; u32 image offset}, then the images themselves.
    Blob& b = ctx.blobs[size_t(chunk)];
    size_t n = block.lines.size();
    std::vector<uint32_t> entries = StartTextureEntries(b, chunk, n);
    for (size_t i = 0; i < n; ++i) {
        const Line& l = block.lines[i];
        int64_t flags;
        if (l.tokens[0].text != "texture" || l.tokens.size() < 3)
            return ctx.Fail(l, "expected: texture FLAGS file \"PATH\" | zeros N | bytes HEX...");
        if (!ctx.Int(l, 1, flags)) return false;
        b.PutU32(entries[i], uint32_t(flags));
        // The image offset points where this texture's data begins, directly after the previous
        // texture's padded data.
        b.OffsetAt(entries[i] + 4, chunk, b.Size());
        const std::string& kind = l.tokens[2].text;
        if (kind == "file") {
            // A missing path token passes an empty string on to AppendFile.
            if (!AppendFile(ctx, l, l.tokens.size() > 3 ? l.tokens[3].text : "", b)) return false;
        } else if (kind == "zeros") {
            int64_t count;
            if (!ctx.Int(l, 3, count)) return false;
            b.Zeros(size_t(count));
        } else if (kind == "bytes") {
            // Each token is read as one hexadecimal byte.
            for (size_t t = 3; t < l.tokens.size(); ++t)
                b.U8(uint8_t(std::strtoul(l.tokens[t].text.c_str(), nullptr, 16)));
        } else {
            return ctx.Fail(l, "\"" + kind + "\" is not file, zeros or bytes");
        }
        // Pads so the next image starts on a 4-byte boundary: 5 data bytes get 3 zero bytes.
        b.Align4();
    }
    return true;
}

// Writes, for each distinct name in the variable or function occurrences, its text offset, its
// occurrence count and a fixup to its first occurrence in the code chunk.
void WriteReferences(Context& ctx, int chunk, bool variables) {
    // One record per name, in order of first use: {name, occurrence count, first occurrence}.
    const std::vector<Occurrence>& all = variables ? ctx.variables : ctx.functions;
    Blob& b = ctx.blobs[size_t(chunk)];
    std::set<std::string> done;
    for (const Occurrence& o : all) {
        // The set skips names already written, so records follow the order of first appearance.
        if (!done.insert(o.name).second) continue;
        uint32_t count = 0;
        // Scans the whole list for each new name, so names a, b, a give a count of 2 for a and 1
        // for b.
        for (const Occurrence& p : all)
            count += p.name == o.name;
        b.Text(ctx.Intern(o.name));
        b.U32(count);
        // o.word is a byte within the code chunk, which the fixup turns into a file offset.
        b.Offset(ctx.codeChunk, o.word);
    }
}

void WriteStrings(Context& ctx, int chunk, std::vector<uint32_t>& textAt) {
    // A counted list of string records {u32 length; the bytes; a zero byte}.
    Blob& b = ctx.blobs[size_t(chunk)];
    b.U32(uint32_t(ctx.strings.size()));
    uint32_t table = b.Size();
    b.Zeros(4 * ctx.strings.size());
    // textAt is indexed like ctx.strings.
    textAt.resize(ctx.strings.size());
    for (size_t i = 0; i < ctx.strings.size(); ++i) {
        b.OffsetAt(table + 4 * uint32_t(i), chunk, b.Size());
        b.U32(uint32_t(ctx.strings[i].size()));
        // The place just after the length word is where string i's first character starts within
        // this chunk.
        textAt[i] = b.Size();
        for (char c : ctx.strings[i])
            b.U8(uint8_t(c));
        b.U8(0);
    }
    // Pads the chunk's end to a multiple of 4.
    b.Align4();
}

} // namespace kxr
