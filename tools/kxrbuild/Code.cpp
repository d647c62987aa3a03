// Code: the CODE chunk from bytecode written as text, one instruction a line, and the
// occurrence chains that VARI and FUNC describe.
//
//   entry NAME
//     loop:                    a label
//     push.i 5                 inline literal of the first type (d, f, i, l, b)
//     push.e -3                the 16-bit operand, no inline data
//     push.s "text"            a string of the string table
//     push.v self x            a variable: target self/other/all/noone/global, a number,
//     pop.v.i stack x[]          "id N" (an instance id), or "stack"; "[]" takes an index
//     call.i name 2            a function by name, with its argument count
//     bf loop                  branches (b, bt, bf, pushenv, popenv) to a label or a count
//     add.i.i / dup.i 0 / ret.v / exit.i / popz.v / conv.i.d / break.e -1
//     word 0x12345678          any word as it stands
//   end
#include "Context.h"

#include <cstdlib>
#include <map>

namespace kxr {
namespace {
// Assembles the CODE chunk. WriteCode turns each entry's text instructions into 32-bit words after
// a table of entry offsets, and records every variable and function operand in ctx.variables and
// ctx.functions. LinkOccurrences later patches each recorded operand with a chain of byte
// distances. An instruction word holds the kOps opcode in bits 24 to 31, the second type in bits
// 20 to 23 and the first in bits 16 to 19. Below them sits a 16-bit operand or a 24-bit branch
// count, and any inline data follows the word. Branches to labels get their counts once all the
// entry's labels are known. WriteCode runs once and sets ctx.codeChunk, which LinkOccurrences then
// writes into.
struct OpInfo {
    const char* name;
    uint8_t code;
};
const OpInfo kOps[] = {
    {"conv", 0x03}, {"mul", 0x04},  {"div", 0x05},   {"rem", 0x06}, {"mod", 0x07},     {"add", 0x08},
    {"sub", 0x09},  {"and", 0x0A},  {"or", 0x0B},    {"xor", 0x0C}, {"neg", 0x0D},     {"not", 0x0E},
    {"shl", 0x0F},  {"shr", 0x10},  {"slt", 0x11},   {"sle", 0x12}, {"seq", 0x13},     {"sne", 0x14},
    {"sge", 0x15},  {"sgt", 0x16},  {"pop", 0x41},   {"dup", 0x82}, {"ret", 0x9D},     {"exit", 0x9E},
    {"popz", 0x9F}, {"b", 0xB7},    {"bt", 0xB8},    {"bf", 0xB9},  {"pushenv", 0xBB}, {"popenv", 0xBC},
    {"push", 0xC0}, {"call", 0xDA}, {"break", 0xFF},
};

// Maps a type suffix letter to the 4-bit type field, so 'e' gives 15. An unknown letter gives -1,
// which the caller reports as a bad suffix.
int TypeCode(char c) {
    switch (c) {
    case 'd':
        return 0;
    case 'f':
        return 1;
    case 'i':
        return 2;
    case 'l':
        return 3;
    case 'b':
        return 4;
    case 'v':
        return 5;
    case 's':
        return 6;
    case 'e':
        return 15;
    default:
        return -1;
    }
}

// Bytes of inline data after the word for a type: 8 for d and l, 4 for f, i, b, v and s, and 0 for
// anything else, including e.
int InlineSize(int type) {
    switch (type) {
    case 0:
    case 3:
        return 8;
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
        return 4;
    default:
        return 0;
    }
}

bool IsBranch(uint8_t op) {
    return op == 0xB7 || op == 0xB8 || op == 0xB9 || op == 0xBB || op == 0xBC;
}

// Kept only for branches that name a label: the line for error messages, the label and the opcode
// used when the count is patched in. The line pointer stays valid because entry.lines outlives the
// entry's loop.
struct Instruction {
    const Line* line;
    uint32_t word = 0; // without a branch count
    bool raw = false;  // "word": taken as it stands
    std::string label; // branch target
    int type1 = 0;
    uint8_t op = 0;
};

// The variable word's flags and the instruction operand for a target.
bool VariableTarget(Context& ctx, const Line& l, size_t& i, uint32_t& flags, int32_t& operand) {
    // The instruction operand for each named target; for example, "self" becomes -1, stored as
    // 0xFFFF in the low 16 bits.
    static const std::map<std::string, int32_t> named = {
        {"self", -1}, {"other", -2}, {"all", -3}, {"noone", -4}, {"global", -5}};
    if (i >= l.tokens.size()) return ctx.Fail(l, "a variable target is missing");
    const std::string& t = l.tokens[i].text;
    flags = 0;
    operand = 0;
    // "stack" sets no target flags and leaves the operand 0, so only the array-index flag can be
    // set later.
    if (t == "stack") {
        ++i;
        return true;
    }
    flags |= 0x20000000u; // the target is the operand
    // An instance id is stored less 100000, so "id 100005" gives operand 5 and flags 0x60000000.
    if (t == "id") {
        int64_t id;
        if (!ctx.Int(l, i + 1, id)) return false;
        flags |= 0x40000000u;
        operand = int32_t(id - 100000);
        i += 2;
        return true;
    }
    auto it = named.find(t);
    if (it != named.end()) {
        operand = it->second;
        ++i;
        return true;
    }
    int64_t v;
    // Any other token must be a plain number, taken as the operand as it stands.
    if (!ctx.Int(l, i, v)) return false;
    operand = int32_t(v);
    ++i;
    return true;
}
} // namespace

// Writes a u32 entry count, then one zeroed offset slot per item of block.order, then each entry
// as its interned name, a u32 byte length and its words. A "none" line leaves its slot zero.
bool WriteCode(Context& ctx, const Block& block, int chunk) {
    if (ctx.codeChunk >= 0) return ctx.Fail(block.head, "only one CODE section");
    ctx.codeChunk = chunk;
    Blob& b = ctx.blobs[size_t(chunk)];
    b.U32(uint32_t(block.order.size()));
    uint32_t table = b.Size();
    b.Zeros(4 * block.order.size());
    for (size_t e = 0; e < block.order.size(); ++e) {
        int item = block.order[e];
        if (item < 0) {
            const Line& l = block.lines[size_t(-1 - item)];
            if (l.tokens[0].text != "none") return ctx.Fail(l, "expected \"entry NAME\" or none");
            continue;
        }
        const Block& entry = block.children[size_t(item)];
        if (entry.head.tokens[0].text != "entry" || entry.head.tokens.size() != 2)
            return ctx.Fail(entry.head, "expected \"entry NAME\"");
        b.OffsetAt(table + 4 * uint32_t(e), chunk, b.Size());
        b.Text(ctx.Intern(entry.head.tokens[1].text));
        // The length is patched after the entry's words are written, as the bytes from start to
        // the end.
        uint32_t lengthAt = b.Size();
        b.U32(0);
        uint32_t start = b.Size();

        // First the words and labels, then the branch counts.
        std::map<std::string, uint32_t> labels;
        std::vector<std::pair<Instruction, uint32_t>> branches;
        for (const Line& l : entry.lines) {
            std::string m = l.tokens[0].text;
            // A single token ending in ':' defines a label at the current blob offset. A later
            // definition of the same name replaces the earlier one, and forward references work
            // because they are resolved after the loop.
            if (l.tokens.size() == 1 && m.size() > 1 && m.back() == ':') {
                labels[m.substr(0, m.size() - 1)] = b.Size();
                continue;
            }
            if (m == "word") {
                int64_t v;
                if (!ctx.Int(l, 1, v)) return false;
                b.U32(uint32_t(v));
                continue;
            }
            Instruction in;
            in.line = &l;
            std::string name = m.substr(0, m.find('.'));
            int types[2] = {0, 0};
            size_t dot = m.find('.');
            // Reads up to two one-letter suffixes. For "pop.v.i", the first dot is followed by 'v'
            // then '.', so types[0] is 5, and the next dot gives 'i', so types[1] is 2. A suffix
            // longer than one letter fails.
            for (int t = 0; dot != std::string::npos && t < 2; ++t) {
                if (dot + 2 != m.size() && m[dot + 2] != '.')
                    return ctx.Fail(l, "\"" + m + "\" has a bad type suffix");
                types[t] = TypeCode(m[dot + 1]);
                if (types[t] < 0) return ctx.Fail(l, "\"" + m + "\" has a bad type suffix");
                dot = m.find('.', dot + 1);
            }
            const OpInfo* op = nullptr;
            for (const OpInfo& o : kOps)
                if (name == o.name) op = &o;
            if (!op) return ctx.Fail(l, "\"" + name + "\" is not an instruction");
            in.op = op->code;
            in.type1 = types[0];
            // For example, push.i with opcode 0xC0 and types[0] = 2 gives the word 0xC0020000.
            uint32_t word = uint32_t(op->code) << 24 | uint32_t(types[1]) << 20 | uint32_t(types[0]) << 16;
            if (IsBranch(op->code)) {
                if (l.tokens.size() != 2) return ctx.Fail(l, "a branch takes a label or a word count");
                int64_t count;
                const std::string& target = l.tokens[1].text;
                // An operand made only of digits and '-' is a literal count; "bf -3" stores
                // 0xFFFFFD in the low 24 bits.
                if (target.find_first_not_of("-0123456789") == std::string::npos) {
                    if (!ctx.Int(l, 1, count)) return false;
                    b.U32(word | (uint32_t(count) & 0xFFFFFF));
                } else {
                    in.label = target;
                    // Written with a zero count for now. The offset of the word is kept so the
                    // count can be filled in below.
                    branches.push_back({in, b.Size()});
                    b.U32(word);
                }
                continue;
            }
            size_t i = 1;
            // Bit 0x40 of the opcode marks opcodes that may carry inline data, such as push 0xC0
            // and pop 0x41. The type decides how much: push.e has size 0 and so takes the 16-bit
            // operand path below.
            bool hasInline = (op->code & 0x40) != 0;
            int size = hasInline ? InlineSize(types[0]) : 0;
            // The operand is a variable for push.v, pop.v and pop.i. For "push.v self x", this
            // writes the word with 0xFFFF in its low bits and then the flags 0xA0000000: target in
            // the operand, no array index.
            bool variable = hasInline && size == 4 && (op->code == 0xC0 || op->code == 0x41) &&
                            (types[0] == 5 || (op->code == 0x41 && types[0] == 2));
            if (variable) {
                uint32_t flags;
                int32_t operand;
                if (!VariableTarget(ctx, l, i, flags, operand)) return false;
                if (i >= l.tokens.size()) return ctx.Fail(l, "a variable name is missing");
                std::string var = l.tokens[i++].text;
                // A trailing "[]" is removed from the name and leaves bit 31 clear. Without it,
                // bit 31 marks the variable as having no array index.
                if (var.size() > 2 && var.compare(var.size() - 2, 2, "[]") == 0)
                    var.erase(var.size() - 2);
                else
                    flags |= 0x80000000u; // no array index
                uint32_t at = b.Size();
                b.U32(word | (uint32_t(operand) & 0xFFFF));
                b.U32(flags);
                // The occurrence records the offset of the instruction word. Its chain link goes
                // into the following flags word once LinkOccurrences runs.
                ctx.variables.push_back({var, at, flags});
            } else if (op->code == 0xDA) {
                int64_t args = 0;
                if (l.tokens.size() < 2)
                    return ctx.Fail(l, "call takes a function name and an argument count");
                // The argument count is optional and defaults to 0. A call also has a zero second
                // word, which LinkOccurrences later fills with the distance to the next call of
                // the same name.
                if (l.tokens.size() > 2 && !ctx.Int(l, 2, args)) return false;
                uint32_t at = b.Size();
                b.U32(word | (uint32_t(args) & 0xFFFF));
                b.U32(0);
                ctx.functions.push_back({l.tokens[1].text, at, 0});
                i = 3;
            } else if (hasInline && types[0] == 6) {
                if (l.tokens.size() < 2) return ctx.Fail(l, "push.s takes a text");
                b.U32(word);
                // The inline value is the string's index in the string pool, not its text.
                b.U32(uint32_t(ctx.Intern(l.tokens[1].text)));
                i = 2;
            } else if (size > 0) {
                b.U32(word);
                double d;
                int64_t v;
                // d and f are read as reals and written as 8 or 4 bytes. l and the other 4-byte
                // types are read as integers and truncated to their size.
                if (types[0] == 0 || types[0] == 1) {
                    if (!ctx.Real(l, 1, d)) return false;
                    if (types[0] == 0)
                        b.F64(d);
                    else
                        b.F32(float(d));
                } else {
                    if (!ctx.Int(l, 1, v)) return false;
                    if (types[0] == 3)
                        b.U64(uint64_t(v));
                    else
                        b.U32(uint32_t(v));
                }
                i = 2;
            } else {
                // Opcodes without inline data take an optional 16-bit operand. For example,
                // "break.e -1" stores 0xFFFF, and "ret.v" with no operand stores 0.
                int64_t operand = 0;
                if (l.tokens.size() > 1 && !ctx.Int(l, 1, operand)) return false;
                b.U32(word | (uint32_t(operand) & 0xFFFF));
                i = l.tokens.size() > 1 ? 2 : 1;
            }
            // Every operand token must have been used; for example, "add.i.i 3" fails here.
            if (i < l.tokens.size()) return ctx.Fail(l, "too many values for \"" + m + "\"");
        }
        for (auto& [in, at] : branches) {
            auto it = labels.find(in.label);
            if (it == labels.end()) return ctx.Fail(*in.line, "no label \"" + in.label + "\"");
            // The count is signed and in words. A branch at offset 100 to a label at 80 gives -5,
            // stored as 0xFFFFFB.
            int32_t count = (int32_t(it->second) - int32_t(at)) / 4;
            b.PutU32(at, (uint32_t(in.op) << 24) | (uint32_t(count) & 0xFFFFFF));
        }
        b.PutU32(lengthAt, b.Size() - start);
    }
    return true;
}

// Must run after WriteCode, since it writes into the blob of ctx.codeChunk at each recorded word +
// 4. The occurrences are in write order, so offsets increase and the distances are positive.
void LinkOccurrences(Context& ctx) {
    // Each operand holds the distance to the next occurrence of its name: a variable's in its
    // low 29 bits below its flags, a function's as the whole word. The last holds 0.
    for (bool variables : {true, false}) {
        std::vector<Occurrence>& all = variables ? ctx.variables : ctx.functions;
        for (size_t i = 0; i < all.size(); ++i) {
            uint32_t distance = 0;
            // Links each occurrence to the next one with the same name, whatever its target.
            for (size_t j = i + 1; j < all.size(); ++j)
                if (all[j].name == all[i].name) {
                    distance = all[j].word - all[i].word;
                    break;
                }
            // For variables, the top three flag bits are kept above a 29-bit byte distance. For
            // example, uses of x at 0x100 and 0x120 give the first one 0x20 below its flags.
            uint32_t value = variables ? (all[i].flags & 0xE0000000u) | (distance & 0x1FFFFFFFu) : distance;
            ctx.blobs[size_t(ctx.codeChunk)].PutU32(all[i].word + 4, value);
        }
    }
}

} // namespace kxr
