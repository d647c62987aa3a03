// Extension_Class: packages, files and functions of the extension packages.
#include "Files/Extension/Extension_Class.h"
#include "Files/Base/Common.h"

#include <cstring>

namespace {
template <class T> void Resize(std::vector<std::unique_ptr<T>>& list, int32_t n) {
    if (n < 0) n = 0;
    list.resize(size_t(n));
    for (auto& item : list)
        if (!item) item = std::make_unique<T>();
}
} // namespace

void CExtensionFile::SetFunctionCount(int32_t n) { Resize(functions, n); }

// A new package's folder takes a temporary name until the resource file's replaces it.
CExtensionPackage::CExtensionPackage() : folderName("temp" + std::to_string(Random_NextInt(999))) {}

void CExtensionPackage::SetFileCount(int32_t n) { Resize(files, n); }

CExtensionFunction* CExtensionPackage::FindFunction(const char* name) const {
    if (!name) return nullptr;
    for (const auto& file : files)
        for (const auto& f : file->functions)
            if (f->name == name) return f.get();
    return nullptr;
}

CExtensionFunction* CExtensionPackage::FindFunctionById(int32_t id) const {
    for (const auto& file : files)
        for (const auto& f : file->functions)
            if (f->id == id) return f.get();
    return nullptr;
}
