// Extension_Class: an extension package as the resource file describes it: its files (each a
// library with init and final functions) and their functions, which scripts call by name.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int32_t kExtensionMaxArgumentTypes = 16;

class CExtensionConstant {
public:
    virtual ~CExtensionConstant() = default;
    std::string name, value;
};

class CExtensionFunction {
public:
    virtual ~CExtensionFunction() = default;
    std::string name;         // what scripts call
    std::string externalName; // the library's export
    uint32_t kind = 0;        // 12 cdecl, any other value stdcall
    int32_t id = 0;           // the extension function id
    int32_t argumentCount = -1; // -1: any number
    uint32_t argumentTypes[kExtensionMaxArgumentTypes]; // 1 a text, any other value a real
    uint32_t returnType = 2;  // 1 a text, any other value a real
    std::string code;
    CExtensionFunction() {
        for (uint32_t& t : argumentTypes) t = 2;
    }
};

class CExtensionFile {
public:
    virtual ~CExtensionFile() = default;
    std::string fileName; // the library, relative to the game's folder
    uint32_t kind = 0;    // 1 a library; other kinds define no functions
    std::string initFunction, finalFunction;
    std::vector<std::unique_ptr<CExtensionFunction>> functions;
    std::vector<std::unique_ptr<CExtensionConstant>> constants;
    // Resizes the function list: functions past n are deleted, new default ones fill up to n.
    void SetFunctionCount(int32_t n);
};

class CExtensionPackage {
public:
    CExtensionPackage();
    virtual ~CExtensionPackage() = default;
    std::string folderName, name;
    std::vector<std::unique_ptr<CExtensionFile>> files;
    void SetFileCount(int32_t n);
    // The first function (files in order) of exactly that name / of that id; null for none.
    CExtensionFunction* FindFunction(const char* name) const;
    CExtensionFunction* FindFunctionById(int32_t id) const;
};
