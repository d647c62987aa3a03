// IO_Dialogs: the IO area's dialog calls (IO_Services.h), answered by the dialog stand-in.
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"
#include "dialogs/Dialogs.h"
#include "win32/Win32.h"

namespace {
// A dialog opened just after a quit request ends at once, as one open when it comes does.
const bool g_quitProbe = (host::Dialog_SetQuitProbe(host::QuitPending), true);
} // namespace

// A null caption or text is passed on as an empty string, and the box offers only an Ok button.
void IO_ShowMessage(const char* caption, const char* text) {
    host::Dialog_MessageBox(caption ? caption : "", text ? text : "", host::DialogButtons::Ok);
}

// The error form's result is returned unchanged, so what the number means is up to the host.
int IO_ShowErrorDialog(const char* text, bool canIgnore) {
    return host::Dialog_ErrorForm(text, canIgnore);
}

bool IO_DialogsHeadless() {
    return host::Dialog_IsHeadless();
}

void IO_SetDialogTextSink(void (*sink)(const char* line)) {
    host::Dialog_SetTextSink(sink);
}

// The kind is cast straight to host::QueryKind, so IO kind numbers must match the host's
// numbering; the answer's strings are moved, not copied, into the IO result.
IOQueryAnswer IO_Query(int32_t kind, const char* caption, const char* text, const char* entry, const char* password) {
    host::QueryAnswer a = host::Dialog_Query(host::QueryKind(kind), caption, text, entry, password);
    return {a.ok, std::move(a.text), std::move(a.password)};
}

namespace {
// One AsyncCall is allocated per IO_QueryAsync call and carries the caller's callback and id
// through the host's untyped user pointer; OnAnswer deletes it after calling back.
struct AsyncCall {
    void (*done)(int32_t id, const IOQueryAnswer& answer);
    int32_t id;
};
// The answer is const here, so its text and password are copied into the IO result before the
// caller's callback runs.
void OnAnswer(void* user, const host::QueryAnswer& a) {
    auto* call = static_cast<AsyncCall*>(user);
    call->done(call->id, IOQueryAnswer{a.ok, a.text, a.password});
    delete call;
}
} // namespace

// The id is handed back with the answer so a caller with several open queries can tell which one
// was answered.
void IO_QueryAsync(int32_t kind, const char* caption, const char* text, const char* entry, const char* password,
                   void (*done)(int32_t id, const IOQueryAnswer& answer), int32_t id) {
    host::Dialog_QueryAsync(host::QueryKind(kind), caption, text, entry, password, OnAnswer, new AsyncCall{done, id});
}

// The path pointer is dereferenced without a check, so it must not be null; the host fills the
// string by reference.
bool IO_FileDialog(bool save, const char* title, const char* filter, const char* name, const char* folder,
                   const char* defaultExtension, std::string* path) {
    return host::Dialog_FileDialog(save, title, filter, name, folder, defaultExtension, *path);
}
