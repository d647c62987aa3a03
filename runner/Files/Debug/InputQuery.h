// InputQuery: the text-query, question, message and login dialogs, modal and asynchronous.
// An asynchronous dialog is a request in the request list (ids from the counter HTTP requests
// use); at most one is on screen, the others wait oldest first. Its answer arrives in the
// next asynchronous phase as Other event 63 with an async_load map.
#pragma once
#include "Files/Support/Support_Services.h"

#include <cstdint>
#include <string>

constexpr int32_t OTHER_ASYNC_DIALOG = 63;
// Default texts are cut to these many bytes (at a character boundary).
constexpr int32_t INPUTQUERY_TEXT_LIMIT = 8194;
constexpr int32_t INPUTQUERY_LOGIN_LIMIT = 8193;

enum DialogKind : uint32_t { DIALOG_TEXT = 0, DIALOG_QUESTION = 1, DIALOG_MESSAGE = 2, DIALOG_LOGIN = 3 };

struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    ~DIALOG_REQ_CONTEXT() override;
    DIALOG_REQ_CONTEXT* nextDialog = nullptr;
    int32_t id = 0;
    uint32_t kind = DIALOG_TEXT;
    std::string caption; // the login's default user name
    std::string text;    // prompt, question or message; the login's default password
    std::string defaultText;
    int32_t status = 0;
    std::string data; // the answer; the login's: user name, a zero byte, password
};

int32_t InputQuery_StringAsync(const char* caption, const char* prompt, const char* defaultText);
int32_t InputQuery_QuestionAsync(const char* caption, const char* text);
int32_t InputQuery_MessageAsync(const char* caption, const char* text);
int32_t InputQuery_LoginAsync(const char* userName, const char* password);

// Modal: on OK *answer becomes the typed text (a memory-manager block, reused when large
// enough) and true; on Cancel false with *answer unchanged.
bool InputQuery_GetString(const char* caption, const char* prompt, const char* defaultText, char** answer);
// Modal: true when Yes was pressed.
bool Dialog_ShowQuestion(const char* caption, const char* text);

// Marks the request with that id complete (nothing when there is none).
void InputQuery_Complete(int32_t id, int32_t status, const char* text);
void InputQuery_CompleteLogin(int32_t id, bool ok, const std::string& userName, const std::string& password);

// Result callbacks: each builds the async_load map, opens the next waiting dialog and gives 63.
int32_t InputQuery_OnStringDone(HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncMap);
int32_t InputQuery_OnQuestionDone(HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncMap);
int32_t InputQuery_OnMessageDone(HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncMap);
int32_t InputQuery_OnLoginDone(HTTP_REQ_CONTEXT* request, void* user, int32_t* asyncMap);

// The leading decimal number of a text (white space skipped; 0 when there is none).
double InputQuery_LeadingNumber(const char* text);
// text cut to at most limit bytes without splitting a UTF-8 sequence.
std::string InputQuery_Cut(const char* text, size_t limit);
// The request of the dialog on screen (null when none) and the waiting count (tests).
int32_t InputQuery_ShownId();
int32_t InputQuery_PendingCount();
// Deletes every dialog request (shut-down).
void InputQuery_FreeAll();
