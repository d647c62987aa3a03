// InputQuery: the query dialogs' requests, the pending-dialog list and the answer maps.
#include "Files/Debug/InputQuery.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/TextureM.h"
#include "Files/IO/IO_Services.h"
#include "Files/Platform/Platform_Layer.h"
#include "Files/Support/Support_Map.h"
#include "Platform/MemoryManager.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string.h>

namespace {
// Newest first: the last node is the oldest, whose dialog is on screen.
DIALOG_REQ_CONTEXT* g_pending = nullptr;
// Id of the dialog currently on screen, or -1 when none is; ShowOldest sets it, and Remove or the
// destructor clear it.
int32_t g_shown = -1;

// Walks to the end of the list, which is the oldest pending request; null when nothing waits.
DIALOG_REQ_CONTEXT* Oldest() {
    DIALOG_REQ_CONTEXT* d = g_pending;
    while (d && d->nextDialog) d = d->nextDialog;
    return d;
}

// Splices the request out through a pointer to the link that holds it, so the head needs no
// special case; a request that is not in the list is left as it is.
void Unlink(DIALOG_REQ_CONTEXT* request) {
    for (DIALOG_REQ_CONTEXT** at = &g_pending; *at; at = &(*at)->nextDialog) {
        if (*at == request) {
            *at = request->nextDialog;
            request->nextDialog = nullptr;
            return;
        }
    }
}

void OnAnswer(int32_t id, const IOQueryAnswer& answer) {
    DIALOG_REQ_CONTEXT* d = nullptr;
    // The loop does not stop at a match, so with equal ids the last (oldest) one wins. When no
    // pending request has the id, the answer goes to InputQuery_Complete, which looks the id up in
    // the request list itself.
    for (DIALOG_REQ_CONTEXT* p = g_pending; p; p = p->nextDialog)
        if (p->id == id) d = p;
    if (d && d->kind == DIALOG_LOGIN)
        InputQuery_CompleteLogin(id, answer.ok, answer.text, answer.password);
    else
        InputQuery_Complete(id, answer.ok ? 1 : 0, answer.ok ? answer.text.c_str() : "");
}

// Records -1 and shows nothing when the list is empty. A login passes its caption and text
// (default user name and password) as the two entry values, cut to the login limit, with no
// caption or prompt; other kinds pass caption and prompt whole and cut only the default text.
void ShowOldest() {
    DIALOG_REQ_CONTEXT* d = Oldest();
    g_shown = d ? d->id : -1;
    if (!d) return;
    if (d->kind == DIALOG_LOGIN) {
        IO_QueryAsync(DIALOG_LOGIN, nullptr, nullptr, InputQuery_Cut(d->caption.c_str(), INPUTQUERY_LOGIN_LIMIT).c_str(),
                      InputQuery_Cut(d->text.c_str(), INPUTQUERY_LOGIN_LIMIT).c_str(), OnAnswer, d->id);
        return;
    }
    std::string entry = InputQuery_Cut(d->defaultText.c_str(), INPUTQUERY_TEXT_LIMIT);
    IO_QueryAsync(int32_t(d->kind), d->caption.c_str(), d->text.c_str(), entry.c_str(), "", OnAnswer, d->id);
}

// Leaves full screen, registers the request so its callback runs once it is finished, and pushes
// it at the head of the pending list; null strings become empty. It is shown now only when nothing
// was pending; otherwise it waits until Remove opens it.
int32_t Make(uint32_t kind, const char* caption, const char* text, const char* defaultText,
             int32_t (*callback)(HTTP_REQ_CONTEXT*, void*, int32_t*)) {
    Graphics_LeaveFullScreen();
    auto* d = new DIALOG_REQ_CONTEXT();
    d->id = Http_TakeRequestId();
    d->kind = kind;
    d->caption = caption ? caption : "";
    d->text = text ? text : "";
    d->defaultText = defaultText ? defaultText : "";
    d->resultCallback = callback;
    Http_RequestAdd(d);
    bool wasEmpty = g_pending == nullptr;
    d->nextDialog = g_pending;
    g_pending = d;
    int32_t id = d->id;
    if (wasEmpty) ShowOldest(); // may complete at once when headless
    return id;
}

// Searches the whole request list, skipping requests that are not dialogs; null when no dialog has
// the id.
DIALOG_REQ_CONTEXT* Find(int32_t id) {
    for (HTTP_REQ_CONTEXT* r = Http_RequestHead(); r; r = r->next) {
        auto* d = dynamic_cast<DIALOG_REQ_CONTEXT*>(r);
        if (d && d->id == id) return d;
    }
    return nullptr;
}

// Unlinks the answered request and opens the next waiting dialog.
void Remove(DIALOG_REQ_CONTEXT* request) {
    Unlink(request);
    // A new dialog opens only when the removed one was on screen or none was; while another stays
    // shown, the rest keep waiting.
    if (g_shown == request->id) g_shown = -1;
    if (g_shown < 0) ShowOldest();
}
} // namespace

// Unlinks itself so the pending list never holds a deleted node, and clears the shown id without
// opening another dialog. Answer and text are overwritten before the strings free them, since a
// login's password sits in both.
DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
    Unlink(this);
    if (g_shown == id) g_shown = -1;
    explicit_bzero(data.data(), data.size()); // a login's password
    explicit_bzero(text.data(), text.size());
}

int32_t InputQuery_StringAsync(const char* caption, const char* prompt, const char* defaultText) {
    return Make(DIALOG_TEXT, caption, prompt, defaultText, InputQuery_OnStringDone);
}
int32_t InputQuery_QuestionAsync(const char* caption, const char* text) {
    return Make(DIALOG_QUESTION, caption, text, nullptr, InputQuery_OnQuestionDone);
}
int32_t InputQuery_MessageAsync(const char* caption, const char* text) {
    return Make(DIALOG_MESSAGE, caption, text, nullptr, InputQuery_OnMessageDone);
}
int32_t InputQuery_LoginAsync(const char* userName, const char* password) {
    return Make(DIALOG_LOGIN, userName, password, nullptr, InputQuery_OnLoginDone);
}

bool InputQuery_GetString(const char* caption, const char* prompt, const char* defaultText, char** answer) {
    Graphics_LeaveFullScreen();
    std::string entry = InputQuery_Cut(defaultText ? defaultText : "", INPUTQUERY_TEXT_LIMIT);
    IOQueryAnswer a = IO_Query(DIALOG_TEXT, caption, prompt, entry.c_str(), "");
    if (!a.ok) return false;
    size_t need = a.text.size() + 1;
    // Reuse is judged by the current string's length, not its block size: with *answer "hello" (6
    // bytes), a typed "hi" (3) is copied in place, while "hello world" (12) frees it and takes a
    // new block.
    if (!*answer || std::strlen(*answer) + 1 < need) {
        MemoryManager_Free(*answer);
        *answer = static_cast<char*>(MM_ALLOC(need, false));
    }
    std::memcpy(*answer, a.text.c_str(), need);
    return true;
}

bool Dialog_ShowQuestion(const char* caption, const char* text) {
    Graphics_LeaveFullScreen();
    return IO_Query(DIALOG_QUESTION, caption, text, "", "").ok;
}

// Only records the outcome; the request's callback builds the async_load map later.
void InputQuery_Complete(int32_t id, int32_t status, const char* text) {
    DIALOG_REQ_CONTEXT* d = Find(id);
    if (!d) return;
    d->status = status;
    d->state = HTTP_REQUEST_FINISHED;
    d->data = text ? text : "";
}

// F18: the status is 1 after OK and 0 after Cancel, as for the other dialogs.
void InputQuery_CompleteLogin(int32_t id, bool ok, const std::string& userName, const std::string& password) {
    DIALOG_REQ_CONTEXT* d = Find(id);
    if (!d) return;
    d->status = ok ? 1 : 0;
    d->state = HTTP_REQUEST_FINISHED;
    // Cancel stores a single zero byte, which InputQuery_OnLoginDone splits into an empty user
    // name and an empty password.
    d->data = ok ? userName + '\0' + password : std::string(1, '\0');
}

// Takes white space, a sign, digits, a fraction and an exponent, then converts only that prefix. "
// -12.5e3xyz" gives -12500; "1e" keeps only "1" because an exponent needs a digit; ".5" gives 0.5;
// "-" and "abc" give 0 because no digit was seen.
double InputQuery_LeadingNumber(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    bool digits = false;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p, digits = true;
    if (*p == '.') {
        ++p;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p, digits = true;
    }
    if (!digits) return 0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (std::isdigit(static_cast<unsigned char>(*e))) {
            while (std::isdigit(static_cast<unsigned char>(*e))) ++e;
            p = e;
        }
    }
    std::string number(start, p);
    return std::strtod(number.c_str(), nullptr);
}

std::string InputQuery_Cut(const char* text, size_t limit) {
    std::string s = text ? text : "";
    if (s.size() <= limit) return s;
    // end backs up over UTF-8 continuation bytes (10xxxxxx). With limit 5 and "abcdé" (6 bytes, é
    // being two), s[5] is a continuation byte, so end becomes 4 and "abcd" is kept.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end; // s[end] starts the next character
    return s.substr(0, end);
}

namespace {
// Gives 0 and builds no map for a request that is not a dialog. Text and question answers report
// id, the text as result, its leading number as value, and the status; a message reports only id
// and a status fixed at 1. The request is then unlinked and the next dialog opened.
int32_t Deliver(HTTP_REQ_CONTEXT* base, int32_t* asyncMap, bool withText) {
    auto* d = dynamic_cast<DIALOG_REQ_CONTEXT*>(base);
    if (!d) return 0;
    std::string result = d->data;
    if (withText) {
        DS_MapPairSource pairs[4] = {{"id", double(d->id), nullptr},
                                     {"result", 0, result.c_str()},
                                     {"value", InputQuery_LeadingNumber(result.c_str()), nullptr},
                                     {"status", double(d->status), nullptr}};
        *asyncMap = DS_MapCreateFromPairs(4, pairs);
    } else {
        DS_MapPairSource pairs[2] = {{"id", double(d->id), nullptr}, {"status", 1, nullptr}};
        *asyncMap = DS_MapCreateFromPairs(2, pairs);
    }
    Remove(d);
    return OTHER_ASYNC_DIALOG;
}
} // namespace

int32_t InputQuery_OnStringDone(HTTP_REQ_CONTEXT* r, void*, int32_t* asyncMap) { return Deliver(r, asyncMap, true); }
int32_t InputQuery_OnQuestionDone(HTTP_REQ_CONTEXT* r, void*, int32_t* asyncMap) { return Deliver(r, asyncMap, true); }
int32_t InputQuery_OnMessageDone(HTTP_REQ_CONTEXT* r, void*, int32_t* asyncMap) { return Deliver(r, asyncMap, false); }

int32_t InputQuery_OnLoginDone(HTTP_REQ_CONTEXT* base, void*, int32_t* asyncMap) {
    auto* d = dynamic_cast<DIALOG_REQ_CONTEXT*>(base);
    if (!d) return 0;
    // The data is "user\0password"; one more zero byte ends the password even when none was
    // stored. For "bob\0pw" the password starts four bytes in, at "pw". For empty data it lands on
    // the string's own terminator and reads as empty.
    std::string all = d->data + '\0';
    const char* user = all.c_str();
    const char* password = user + std::strlen(user) + 1;
    if (password > all.c_str() + all.size()) password = "";
    DS_MapPairSource pairs[4] = {{"id", double(d->id), nullptr},
                                 {"username", 0, user},
                                 {"password", 0, password},
                                 {"status", double(d->status), nullptr}};
    *asyncMap = DS_MapCreateFromPairs(4, pairs);
    // The copy holding the password is wiped before it is freed.
    explicit_bzero(all.data(), all.size());
    Remove(d);
    return OTHER_ASYNC_DIALOG;
}

int32_t InputQuery_ShownId() { return g_shown; }
// The dialog on screen is counted too, because it stays in the list until its callback runs.
int32_t InputQuery_PendingCount() {
    int32_t n = 0;
    for (DIALOG_REQ_CONTEXT* d = g_pending; d; d = d->nextDialog) ++n;
    return n;
}

void InputQuery_FreeAll() {
    // next is read before deletion so the walk survives it, and requests of other kinds stay. The
    // pending list and shown id are reset afterwards in any case.
    for (HTTP_REQ_CONTEXT* r = Http_RequestHead(); r;) {
        HTTP_REQ_CONTEXT* next = r->next;
        if (dynamic_cast<DIALOG_REQ_CONTEXT*>(r)) {
            Http_RequestUnlink(r);
            Http_RequestDelete(r);
        }
        r = next;
    }
    g_pending = nullptr;
    g_shown = -1;
}
