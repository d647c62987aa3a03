// dll: dlopen/dlsym for the modules and libffi for the calls, so any mix of doubles and
// pointers up to 16 arguments needs no table of signatures.
#include "dll/Dll.h"

#include <dlfcn.h>
#include <ffi.h>

namespace host::dll {

void* Load(const char* path) {
    if (!path || !*path) return nullptr;
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* Find(void* module, const char* name) {
    if (!module || !name) return nullptr;
    return dlsym(module, name);
}

void Free(void* module) {
    if (module) dlclose(module);
}

bool Call(void* fn, int count, const Argument* arguments, bool resultIsText, double* real, const char** text) {
    if (!fn || count < 0 || count > kMaxArguments) return false;
    ffi_type* types[kMaxArguments];
    void* values[kMaxArguments];
    for (int i = 0; i < count; ++i) {
        types[i] = arguments[i].isText ? &ffi_type_pointer : &ffi_type_double;
        values[i] = arguments[i].isText ? const_cast<void*>(static_cast<const void*>(&arguments[i].text))
                                        : const_cast<void*>(static_cast<const void*>(&arguments[i].real));
    }
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, unsigned(count), resultIsText ? &ffi_type_pointer : &ffi_type_double,
                     types) != FFI_OK)
        return false;
    if (resultIsText) {
        // A pointer result comes back in a full register-sized slot.
        ffi_arg slot = 0;
        ffi_call(&cif, FFI_FN(fn), &slot, values);
        *text = reinterpret_cast<const char*>(slot);
    } else {
        double result = 0;
        ffi_call(&cif, FFI_FN(fn), &result, values);
        *real = result;
    }
    return true;
}

} // namespace host::dll
