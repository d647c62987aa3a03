// Code_Compile: CCode::Compile, which takes a code object's text through the four phases
// (tokens, names, tree, folding) and, when bytecode runs, the code generator.
#include "Files/Option/Option_Main.h"
#include "Files/Language/Code_CodeGen.h"
#include "Files/Code/Code_Error.h"
#include "Files/Language/Code_Execute.h"
#include "Files/Language/Code_Phase4.h"
#include "Files/Language/Code_VMDebug.h"
#include "Platform/MemoryManager.h"

#include <cctype>

void Code_FreeCompiled(CCode* code) {
    if (code->m_root) VM_ForgetTree(code);
    delete code->m_root;
    code->m_root = nullptr;
    MemoryManager_Free(code->m_nameBlock);
    MemoryManager_Free(code->m_runTextCopy);
    if (code->m_name == code->m_nameBlock) code->m_name = nullptr;
    if (code->m_runText == code->m_runTextCopy) code->m_runText = nullptr;
    code->m_nameBlock = code->m_runTextCopy = nullptr;
}

bool CCode::Compile(const char* name) {
    // The name shows in error reports and the trace, its blanks made '_'.
    MemoryManager_Free(m_nameBlock);
    m_nameBlock = name ? MM_STRDUP(name) : nullptr;
    for (char* c = m_nameBlock; c && *c; ++c)
        if (std::isspace((unsigned char)*c)) *c = '_';
    m_name = m_nameBlock;

    if (m_compiled) {
        Code_Error_CompileMessage(m_text, !m_expression, 0, "Internal Error: Recompiling compiled code.");
        return false;
    }
    delete m_root;
    m_root = new CodeNode;
    CodeTokenList tokens;
    ResolvedTokenList resolved;
    bool ok = Code_Phase1_Tokenize(this, &tokens) && Code_Phase2_Resolve(this, &tokens, &resolved);
    Code_Phase1_FreeTokens(&tokens);
    ok = ok && (m_expression ? Code_Phase3_ParseExpression(this, &resolved, m_root)
                             : Code_Phase3_ParseProgram(this, &resolved, m_root));
    Code_Phase2_FreeResolved(&resolved); // the tree holds its own copies of the values
    ok = ok && Code_Phase4_Fold(this, m_root);
    if (!ok) {
        delete m_root;
        m_root = nullptr;
        return false;
    }
    if (m_expression && m_root->kind == NODE_CONSTANT) SetConstant(&m_root->value);
    m_compiled = true;

    if (Runner_Switches.newExecutionEngine && m_kind != CODE_KIND_CONSTANT) {
        MemoryManager_Free(m_runTextCopy);
        m_runTextCopy = MM_STRDUP(m_text ? m_text : "");
        m_runText = m_runTextCopy;
        CodeGen gen;
        gen.InitTypeStack();
        gen.Open();
        if (m_expression) gen.ExpressionCode(m_root);
        else gen.Program(m_root);
        delete m_bytecode;
        delete m_lineTable;
        gen.Finish(&m_bytecode, &m_lineTable);
        if (m_bytecode->m_size == 0) { // an empty program runs nothing
            delete m_bytecode;
            m_bytecode = nullptr;
        }
    }
    return true;
}
