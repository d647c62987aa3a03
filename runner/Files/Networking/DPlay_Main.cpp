// DPlay_Main: the legacy multiplayer built-ins. No session transport exists behind them: they
// answer as if there were no connection, session, player or message, so that old scripts load
// and run.
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Networking/Networking.h"

namespace {
// The answers: the real 0 (also for the built-ins that do nothing), the empty string, and the
// name of a message's sender.
void Zero(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_SetReal(result, 0);
}
void Empty(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_SetStringCopy(result, "");
}
void Unknown(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    Code_SetStringCopy(result, "(unknown)");
}
} // namespace

// The two player-name stores stay empty; there is nothing to free.
void DPlay_ExitFreeMessageStore() {}
void DPlay_ExitFreeStore() {}

void MPlay_RegisterFunctions() {
    static const BuiltinRegistration kBuiltins[] = {
        {"mplay_init_ipx", Zero, 0},
        {"mplay_init_tcpip", Zero, 1},
        {"mplay_init_modem", Zero, 2},
        {"mplay_init_serial", Zero, 5},
        {"mplay_connect_status", Zero, 0},
        {"mplay_end", Zero, 0},
        {"mplay_session_mode", Zero, 1},
        {"mplay_session_create", Zero, 3},
        {"mplay_session_find", Zero, 0},
        {"mplay_session_name", Empty, 1},
        {"mplay_session_join", Zero, 2},
        {"mplay_session_status", Zero, 0},
        {"mplay_session_end", Zero, 0},
        {"mplay_player_find", Zero, 0},
        {"mplay_player_name", Empty, 1},
        {"mplay_player_id", Zero, 1},
        {"mplay_data_write", Zero, 2},
        {"mplay_data_read", Zero, 1},
        {"mplay_data_mode", Zero, 1},
        {"mplay_message_send", Zero, 3},
        {"mplay_message_send_guaranteed", Zero, 3},
        {"mplay_message_receive", Zero, 1},
        {"mplay_message_id", Zero, 0},
        {"mplay_message_value", Zero, 0},
        {"mplay_message_player", Zero, 0},
        {"mplay_message_name", Unknown, 0},
        {"mplay_message_count", Zero, 1},
        {"mplay_message_clear", Zero, 1},
        {"mplay_ipaddress", Empty, 0},
    };
    Code_Function_AddAll(kBuiltins);
}
