// Function_String: the string half of the math family (conversions between numbers and text,
// and the text functions), on the code points of UTF-8 text. Positions and lengths count code
// points from 1, except string_byte_at and string_set_byte_at, which count bytes.
#pragma once
#include "Files/Function/Function_Math.h"

#include <cstdint>

// The 0-based code-point position of the first occurrence of needle in text; -1 when absent
// or when either is null or empty.
int32_t Utf8_Find(const char* needle, const char* text);
// Frees *out and stores a new block with the code points start to start + count - 1 of text
// (0-based, count cut to what is left), or null when start is not below the length.
void Utf8_Substring(char** out, const char* text, int32_t start, int32_t count);
// In place: removes the code points index to index + count - 1 (index from 1) when index lies
// in the text and count is at least 1 (cut at the end); otherwise leaves text as it is.
void Utf8_DeleteRange(char* text, int32_t index, int32_t count);
// Frees *out and stores text with the first (all: every, left to right, no overlaps)
// occurrence of needle replaced by replacement; null or empty needle gives a copy of text,
// a null replacement counts as empty, a null text gives null.
void Math_StringReplace(char** out, const char* text, const char* needle, const char* replacement, bool all);
// A new block with only the code points of text below 128; null for a null or empty text.
char* Math_StripNonAscii(const char* text);

// real(x): the number a text starts with, read in the C locale whatever the process locale.
double Math_TextToReal(const char* text);

MathBuiltin F_Real, F_String, F_StringFormat, F_Chr, F_AnsiChar, F_Ord;
MathBuiltin F_StringLength, F_StringPos, F_StringCopy, F_StringCharAt, F_StringByteLength, F_StringByteAt;
MathBuiltin F_StringSetByteAt, F_StringDelete, F_StringInsert, F_StringLower, F_StringUpper, F_StringRepeat;
MathBuiltin F_StringLetters, F_StringDigits, F_StringLettersDigits, F_StringReplace, F_StringReplaceAll;
MathBuiltin F_StringCount;
