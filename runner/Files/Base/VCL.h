// VCL: the text holder and its trimmed assignment.
#pragma once

// A text the holder owns: a memory-manager block, or null.
struct TextHolder {
    char* text;
};

// The holder's text becomes a copy of text without its leading and trailing blanks (bytes
// 0 to 32; the bytes of UTF-8 sequences are not blanks); a text of blanks only gives the
// empty text, null gives null. The holder's block is reused when it is large enough; text
// itself is not changed and may be the holder's own text.
void VCL_SetTrimmed(TextHolder* holder, const char* text);
