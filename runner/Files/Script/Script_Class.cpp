// Script_Class: loading and binding one script.
#include "Files/Script/Script_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_Native.h"
#include "Files/Runner/Runner_Code.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>

namespace {
// The message a failed binding leaves where compile errors are kept.
void KeepCompileText(const char* text) {
    // The size includes the terminating zero, so the copy below carries it into the resized field.
    size_t size = std::strlen(text) + 1;
    // The last error text is resized to fit and then overwritten, so it holds exactly this
    // message; Script_Prepare reads it back after Compile returns false.
    MemoryManager_ReAllocField((void**)&Code_Error_CompileText, uint32_t(size), __FILE__, __LINE__);
    std::memcpy(Code_Error_CompileText, text, size);
}
} // namespace

// Scripts are allocated and released through the memory manager; this pair must stay matched,
// since the registry and Delete destroy scripts with delete.
void* CScript::operator new(size_t size) {
    return MM_ALLOC(size, true);
}
void CScript::operator delete(void* p) {
    MemoryManager_Free(p);
}

// A null name becomes the empty literal, so GetName never gives null.
CScript::CScript(const char* name) : m_name(name ? name : "") {}

CScript::~CScript() {
    // The change counter moves before the code is deleted, so anyone keeping what this script's
    // index led to can tell it no longer holds.
    Script_Changed();
    delete m_code;
    MemoryManager_Free(m_text);
}

// The registry in Script_Main uses this as its deleter; delete on null does nothing.
void CScript::Delete(CScript* script) {
    delete script;
}

bool CScript::Load(uint32_t entry, const ResourceBlock& block) {
    // An entry is 8 bytes: a name offset, then either a code index or a text offset. For an entry
    // at 0x40 the name is read at 0x40 and the second word at 0x44.
    if (!block.Holds(entry, 8)) return Resource_Refuse("a script entry at %u lies outside the file", entry);
    const uint8_t* e = block.base + entry;
    uint32_t name = ReadU32(e);
    // A name offset that fails the check ends the load before anything the script already held is
    // released.
    if (!FixupOffset(name, block, "script name")) return false;
    m_name = block.Text(name) ? block.Text(name) : "";
    // Everything from an earlier load is released, so Load may be called again on a loaded script.
    Script_Changed();
    delete m_code;
    m_code = nullptr;
    m_native = nullptr;
    MemoryManager_Free(m_text);
    m_text = nullptr;
    m_codeIndex = -1;
    // With compiled code the second word is a signed index kept as it stands; m_text stays null
    // and GetText gives the empty text.
    if (Runner_HasCompiledCode()) {
        m_codeIndex = ReadS32(e + 4);
        return true;
    }
    uint32_t text = ReadU32(e + 4);
    if (!FixupOffset(text, block, "script text")) return false;
    m_text = MM_STRDUP(block.Text(text) ? block.Text(text) : "");
    return true;
}

bool CScript::Compile() {
    Script_Changed();
    if (Runner_HasNativeCode()) {
        // Calling an event function with a script's arguments would be undefined, so an
        // index that names no script function stops the game at start instead.
        const NativeFunctionEntry* entry = Code_NativeFunction(m_codeIndex);
        if (!entry || !entry->function || entry->kind != NATIVE_SCRIPT) {
            char text[256];
            std::snprintf(text, sizeof text, "code index %d is not a script function of the game",
                          m_codeIndex);
            KeepCompileText(text);
            return false;
        }
        m_native = entry;
        return true;
    }
    // Bytecode needs only the index to make its CCode; nothing is compiled here, so this branch
    // cannot fail.
    if (Runner_HasBytecode()) {
        delete m_code;
        m_code = new CCode(m_codeIndex, false);
        return true;
    }
    // Source text is compiled under the label Script.<name>, so a script named foo is compiled as
    // Script.foo; Compile's result is that of the compilation.
    delete m_code;
    m_code = new CCode(GetText(), false);
    char label[256];
    std::snprintf(label, sizeof label, "Script.%s", m_name);
    return m_code->Compile(label);
}

const char* CScript::GetText() const {
    return m_text ? m_text : "";
}
