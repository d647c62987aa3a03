// Script_Class: CScript, one script resource: its code (bytecode or compiled text), or the
// entry of its native function in the game's compiled function table.
#pragma once
#include "Files/Base/Runner_Block.h"

#include <cstddef>
#include <cstdint>

class CCode;
struct NativeFunctionEntry;

class CScript {
  public:
    static void* operator new(size_t size);
    static void operator delete(void* p);

    // name is kept, not copied (it lives in the resource data or is a literal).
    explicit CScript(const char* name);
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;
    // Destroys a script (null is ignored).
    static void Delete(CScript* script);

    // Reads an SCPT entry at entry (an offset into the loaded file): with compiled code its
    // code index, else a copy of its text. False, after a trace line, when the entry or its
    // text lies outside the file.
    bool Load(uint32_t entry, const ResourceBlock& block);
    // Binds the native function, makes the bytecode's CCode, or compiles the text. False when
    // the text does not compile, or when the code index names no native script function
    // (the last error text says which).
    bool Compile();

    CCode* GetCode() const { return m_code; }
    const NativeFunctionEntry* GetNative() const { return m_native; }
    // The source text; the empty text for a script of compiled code. Never null.
    const char* GetText() const;
    const char* GetName() const { return m_name; }
    int32_t GetCodeIndex() const { return m_codeIndex; }

  private:
    CCode* m_code = nullptr; // owned; null for a native script
    const NativeFunctionEntry* m_native = nullptr;
    int32_t m_codeIndex = -1; // games with compiled code
    char* m_text = nullptr;   // games without: a memory-manager block
    const char* m_name;
};
