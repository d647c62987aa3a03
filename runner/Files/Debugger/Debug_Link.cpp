// Debug_Link: the remote debugger link. A debugger client of the debugger server sends 44-byte
// messages (an evaluation request says its own length); each is answered at once. Received
// bytes are kept until a whole message is there, and nothing is read past them: a message
// that does not start with the header, or whose length cannot be right, ends the connection
// and the game goes on.
#include "Files/Code/Code_Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Debugger/Debug_Evaluate.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_VM.h"
#include "Files/Language/Code_VMDebug.h"
#include "Files/Networking/Networking.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_Global.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_Services.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"

#include <arpa/inet.h>
#include <cstring>
#include <string>
#include <vector>

int Debug_ServerStepCount = 0;

namespace {
constexpr uint32_t kMagic = 0xBE11C0DEu;
constexpr uint32_t kMessageSize = 44;
// The most an evaluation request may announce; a longer one is taken for a lie.
constexpr uint32_t kMaxRequest = 1u << 20;
// The most expressions one request may carry.
constexpr uint32_t kMaxExpressions = 4096;
// The string table's reference, and each game string's (after it, one word a string).
constexpr uint32_t kStringTableHandle = 0xF1000000u;

kxServer* g_server = nullptr;
kxSocket* g_client = nullptr;       // the client whose bytes are pending
std::vector<uint8_t> g_pending;     // received, not yet a whole message
kxSocket* g_drop = nullptr;         // to be closed once the server has been served
// The state at the last break while the game is paused by it (empty: none), and the place
// stepping by line starts from.
DebugBuffer g_breakState;
const char* g_breakText = nullptr;
int32_t g_breakLine = -1;
bool g_atBreak = false;

uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Send(kxSocket* client, const DebugBuffer& reply) {
    client->Send(reply.bytes.data(), int(reply.bytes.size()));
}

void Header(DebugBuffer* reply) {
    reply->U32(kMagic);
    reply->U32(kMessageSize);
}

void SetPaused(bool paused) {
    RunGlobal.paused = paused ? 1 : 0;
    VM_StepLineNumber = -1;
    VM_StepLineText = nullptr;
    VM_StepLine = false;
    VM_DebugRefresh();
    if (!paused) {
        g_atBreak = false;
        g_breakState.bytes.clear();
    }
}

// A break in running code: the game stops after this frame, and the debugger is shown the
// state the code had at the break.
void OnBreak(VMContext* context) {
    if (!g_server) return;
    RunGlobal.paused = 1;
    g_atBreak = true;
    g_breakState.bytes.clear();
    VM_WriteDebugContext(&g_breakState);
    VM_RunningLine(context, &g_breakText, &g_breakLine);
}

void Step(bool byLine) {
    if (!byLine) {
        VM_BreakRequest = true;
    } else {
        VM_StepLine = true;
        VMContext* ctx = VM_CurrentContext;
        if (ctx) {
            VM_RunningLine(ctx, &VM_StepLineText, &VM_StepLineNumber);
        } else if (g_atBreak) { // from the break the game stopped at
            VM_StepLineText = g_breakText;
            VM_StepLineNumber = g_breakLine;
        } else {
            VM_StepLineText = nullptr;
            VM_StepLineNumber = -1;
        }
        RunGlobal.paused = 0;
        g_atBreak = false;
        g_breakState.bytes.clear();
    }
    VM_DebugRefresh();
}

void SetBreakpoint(uint32_t reference, bool set) {
    VMBuffer* code = nullptr;
    int32_t offset = 0;
    if (VM_CodeAtHandle(reference, &code, &offset)) {
        auto* word = reinterpret_cast<uint32_t*>(code->m_data + offset);
        if (set)
            VM_AddBreakpoint(code, word);
        else
            VM_RemoveBreakpoint(word);
    } else if (set) {
        VM_AddPlaceBreakpoint(reference); // a statement of tree code, a native function; else ignored
    } else {
        VM_RemovePlaceBreakpoint(reference);
    }
}

// A script's handle: its code's, or its native function's.
uint32_t ScriptHandle(CScript* script) {
    if (CCode* code = script->GetCode()) return VM_HandleOf(code);
    const NativeFunctionEntry* native = script->GetNative();
    return native ? VM_NativeHandle(native->function) : 0;
}

void WriteCodeSection(DebugBuffer* out) {
    out->U32(0x434F4445u);
    int32_t count = Code_EntryCount();
    std::vector<int32_t> indices;
    for (int32_t i = count - 1; i >= 0; --i) {
        CodeEntry entry;
        if (Code_GetEntry(i, &entry)) indices.push_back(i);
    }
    out->U32(uint32_t(indices.size()));
    for (int32_t i : indices) {
        CodeEntry entry;
        Code_GetEntry(i, &entry);
        out->U32(uint32_t(i));
        out->String(entry.name);
        uint32_t length = entry.code ? entry.length : 0;
        out->U32(length);
        if (length) out->bytes.insert(out->bytes.end(), entry.code, entry.code + length);
        while (out->bytes.size() % 4) out->Byte(0);
    }
}

void WriteObjectSection(DebugBuffer* out) {
    out->U32(0x4F424A5Fu);
    size_t countAt = out->bytes.size();
    out->U32(0);
    uint32_t objects = 0;
    HashIterator<CObject> it(ObjectTable);
    for (CObject* o = ObjectTable ? it.First() : nullptr; o; o = it.Next()) {
        ++objects;
        out->U32(uint32_t(o->m_index));
        out->U32(uint32_t(o->m_flags & (OBJECT_SOLID | OBJECT_VISIBLE | OBJECT_PERSISTENT)));
        out->U32(uint32_t(o->m_sprite));
        out->U32(uint32_t(o->m_mask));
        out->U32(uint32_t(o->m_depth));
        out->U32(uint32_t(o->m_parentIndex));
        out->String(o->m_name);
        for (int32_t type = 0; type <= 10; ++type) {
            const ObjectEventList& list = o->m_events[type];
            uint32_t defined = 0;
            for (int32_t s = 0; s < list.count; ++s) defined += list.events[s] != nullptr;
            out->U32(defined);
            for (int32_t s = 0; s < list.count; ++s) {
                CEvent* e = list.events[s];
                if (!e) continue;
                CCode* code = e->m_code;
                out->U32(uint32_t(s));
                out->U32(uint32_t(code ? code->m_index : -1));
                out->U32(VM_HandleOf(code));
                out->String(code && code->m_name ? code->m_name : "");
            }
        }
    }
    out->PutU32(countAt, objects);
}

void WriteScriptSection(DebugBuffer* out) {
    out->U32(0x53435254u);
    size_t countAt = out->bytes.size();
    out->U32(0);
    uint32_t listed = 0;
    for (int32_t i = 0; i < Script_Count(); ++i) {
        CScript* script = Script_Data(i);
        if (!script || script->GetCodeIndex() < 0) continue;
        ++listed;
        out->U32(uint32_t(script->GetCodeIndex()));
        out->U32(ScriptHandle(script));
        out->String(script->GetName());
    }
    out->PutU32(countAt, listed);
}

void WriteNameSection(DebugBuffer* out) {
    out->U32(0x46554E43u);
    out->U32(uint32_t(BuiltinFunctionCount));
    for (int32_t i = 0; i < BuiltinFunctionCount; ++i) out->String(BuiltinFunctions[i].name);
    out->U32(uint32_t(BuiltinVariableCount));
    for (int32_t i = 0; i < BuiltinVariableCount; ++i) out->String(Variable_BuiltInName(i));
    int32_t users = Code_Variable_Count();
    out->U32(uint32_t(users));
    for (int32_t i = 0; i < users; ++i) {
        out->U32(uint32_t(kFirstUserVariableId + i));
        out->String(Code_Variable_Name(kFirstUserVariableId + i));
    }
    out->U32(kStringTableHandle);
    int32_t strings = Runner_StringCount();
    out->U32(uint32_t(strings));
    for (int32_t i = 0; i < strings; ++i) {
        out->U32(kStringTableHandle + 4 * uint32_t(i + 1));
        out->String(Runner_String(i));
    }
}

void SendGameData(kxSocket* client) {
    DebugBuffer reply;
    Header(&reply);
    reply.U32(2);
    reply.U32(0x5645525Fu);
    reply.U32(1);
    WriteCodeSection(&reply);
    WriteObjectSection(&reply);
    WriteScriptSection(&reply);
    WriteNameSection(&reply);
    Send(client, reply);
}

// An evaluation request, its length already checked against what arrived. False when an
// entry runs past the request (the peer is then dropped; nothing is sent).
bool Evaluate(kxSocket* client, const uint8_t* message, uint32_t length) {
    uint32_t n = Word(message + 16);
    if (n > kMaxExpressions) return false;
    DebugBuffer reply;
    Header(&reply);
    reply.U32(9);
    size_t lengthAt = reply.bytes.size();
    reply.U32(0);
    reply.U32(n);
    uint32_t at = 20;
    CInstance* instance = Debug_EvaluationInstance();
    for (uint32_t i = 0; i < n; ++i) {
        if (length - at < 8) return false;
        uint32_t id = Word(message + at);
        uint32_t textLength = Word(message + at + 4);
        at += 8;
        if (textLength > length - at) return false;
        // The text as it came, ended here whether or not the peer counted a zero.
        std::string text(reinterpret_cast<const char*>(message + at), textLength);
        text.resize(std::strlen(text.c_str()));
        at += textLength;
        ScriptValue value{};
        Debug_Evaluate(text.c_str(), "execute_debug_script", instance, &value);
        reply.U32(id);
        if (Value_Kind(&value) == VALUE_REAL) {
            reply.Byte(0);
            reply.F64(value.real);
        } else {
            // A string; anything else (an array) is sent as the empty text.
            reply.Byte(1);
            reply.String(Value_Kind(&value) == VALUE_STRING ? value.str : "");
        }
        Code_FreeValue(&value);
    }
    reply.PutU32(lengthAt, uint32_t(reply.bytes.size()));
    Send(client, reply);
    return true;
}

void SendContext(kxSocket* client) {
    DebugBuffer reply;
    Header(&reply);
    if (RunGlobal.paused) {
        if (g_atBreak)
            reply.bytes.insert(reply.bytes.end(), g_breakState.bytes.begin(), g_breakState.bytes.end());
        else
            VM_WriteDebugContext(&reply);
    }
    Send(client, reply);
}

// The whole messages among the pending bytes, in order; false when the peer must go.
bool HandleMessages(kxSocket* client) {
    size_t used = 0;
    bool keep = true;
    while (keep && g_pending.size() - used >= 12) {
        const uint8_t* m = g_pending.data() + used;
        size_t available = g_pending.size() - used;
        if (Word(m) != kMagic || Word(m + 4) != kMessageSize) {
            keep = false;
            break;
        }
        uint32_t command = Word(m + 8);
        uint32_t length = kMessageSize;
        if (command == 9) {
            if (available < 16) break;
            length = Word(m + 12);
            if (length < 20 || length > kMaxRequest) {
                keep = false;
                break;
            }
        }
        if (available < length) break; // the rest is on its way
        switch (command) {
        case 1: {
            DebugBuffer reply;
            Header(&reply);
            reply.U32(RunGlobal.paused ? 1 : 0);
            Send(client, reply);
            break;
        }
        case 2: SendGameData(client); break;
        case 3: SetPaused(true); break;
        case 4: SetPaused(false); break;
        case 5: Step(false); break;
        case 6: Step(true); break;
        case 8: SetBreakpoint(Word(m + 12), m[16] != 0); break;
        case 9: keep = Evaluate(client, m, length); break;
        case 10: SendContext(client); break;
        default: break; // 7 and anything unknown: nothing
        }
        used += length;
    }
    if (!keep) {
        g_pending.clear();
        return false;
    }
    g_pending.erase(g_pending.begin(), g_pending.begin() + std::ptrdiff_t(used));
    if (g_pending.size() > kMaxRequest) { // more than any message can be
        g_pending.clear();
        return false;
    }
    return true;
}

void OnData(kxServer*, kxSocket* client, const uint8_t* bytes, int32_t length) {
    if (client != g_client) {
        g_client = client;
        g_pending.clear();
    }
    if (length <= 0) return;
    g_pending.insert(g_pending.end(), bytes, bytes + length);
    if (!HandleMessages(client)) {
        TraceConsole->Output("Debugger: malformed message, connection closed\n");
        g_drop = client;
    }
}

void OnGone(kxSocket* client) {
    if (client == g_client) {
        g_client = nullptr;
        g_pending.clear();
    }
    if (client == g_drop) g_drop = nullptr;
    VM_ClearBreakpoints();
    // A step it asked for would stop the game again with nobody left to let it go on.
    VM_BreakRequest = false;
    SetPaused(false);
}
} // namespace

bool Debug_StartServer(int port, const char* address) {
    if (g_server) return true;
    in_addr bind{};
    bind.s_addr = htonl(INADDR_LOOPBACK);
    if (address && *address && ::inet_pton(AF_INET, address, &bind) != 1) {
        TraceConsole->Output("Debugger: cannot listen on %s\n", address);
        return false;
    }
    auto* server = new kxServer();
    server->debuggerAddress = bind.s_addr;
    if (server->Start(NETWORK_TCP, port, 1, true) != 0) {
        delete server;
        return false;
    }
    g_server = server;
    kxServer::DebuggerData = OnData;
    kxServer::DebuggerGone = OnGone;
    VM_BreakHook = OnBreak;
    return true;
}

int Debug_ServerPort() {
    return g_server ? g_server->BoundPort() : -1;
}

void Debug_StopServer() {
    if (!g_server) return;
    kxServer::DebuggerData = nullptr;
    kxServer::DebuggerGone = nullptr;
    VM_BreakHook = nullptr;
    delete g_server;
    g_server = nullptr;
    g_client = g_drop = nullptr;
    g_pending.clear();
    g_atBreak = false;
    g_breakState.bytes.clear();
    VM_ClearBreakpoints();
}

void Debug_ServerStep() {
    ++Debug_ServerStepCount;
    if (!g_server) return;
    VM_RestoreBreakpoints();
    g_server->Process();
    if (g_drop) {
        kxSocket* drop = g_drop;
        g_drop = nullptr;
        g_server->DropDebugger(drop);
    }
    VM_ApplyBreakpoints();
}
