#include "tools/zt/stage_hook.h"

#include <windows.h>

#include <cstring>

namespace zt::cli::stage_hook {
namespace {

using GetProcAddressFn = PROC(WINAPI*)(LPCSTR);
GetProcAddressFn gRealGetProcAddress = nullptr;

// What the plugin's GLEW gets when it asks opengl32 for an entry point: the
// wrappers for the two it times stages with, remembering the real ones they
// forward to, and the real entry point for everything else.
PROC WINAPI routedGetProcAddress(LPCSTR name) {
    const PROC real = gRealGetProcAddress(name);
    if (real == nullptr) return nullptr;
    if (std::strcmp(name, "glBeginQuery") == 0) {
        realBeginQuery = reinterpret_cast<PFNGLBEGINQUERYPROC>(reinterpret_cast<void*>(real));
        return reinterpret_cast<PROC>(reinterpret_cast<void*>(&timedBeginQuery));
    }
    if (std::strcmp(name, "glEndQuery") == 0) {
        realEndQuery = reinterpret_cast<PFNGLENDQUERYPROC>(reinterpret_cast<void*>(real));
        return reinterpret_cast<PROC>(reinterpret_cast<void*>(&timedEndQuery));
    }
    return real;
}

template <typename T>
T* at(HMODULE module, DWORD offset) {
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + offset);
}

// The slot of the module's import address table that the loader filled with
// opengl32's wglGetProcAddress; null when the module does not import it.
ULONG_PTR* importSlot(HMODULE module) {
    const auto* dos = at<IMAGE_DOS_HEADER>(module, 0);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
    const auto* nt = at<IMAGE_NT_HEADERS>(module, static_cast<DWORD>(dos->e_lfanew));
    if (nt->Signature != IMAGE_NT_SIGNATURE) return nullptr;
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;
    for (auto* library = at<IMAGE_IMPORT_DESCRIPTOR>(module, imports.VirtualAddress); library->Name != 0; ++library) {
        if (lstrcmpiA(at<char>(module, library->Name), "opengl32.dll") != 0) continue;
        // The names, in a table the loader leaves alone, run beside the
        // addresses it filled in.
        const auto* name = at<IMAGE_THUNK_DATA>(
            module, library->OriginalFirstThunk != 0 ? library->OriginalFirstThunk : library->FirstThunk);
        auto* address = at<IMAGE_THUNK_DATA>(module, library->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++address) {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
            const auto* byName = at<IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(name->u1.AddressOfData));
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "wglGetProcAddress") == 0) {
                return &address->u1.Function;
            }
        }
    }
    return nullptr;
}

}  // namespace

void routeLibrary(void* module) {
    if (module == nullptr) return;
    ULONG_PTR* slot = importSlot(static_cast<HMODULE>(module));
    const auto routed = reinterpret_cast<ULONG_PTR>(&routedGetProcAddress);
    if (slot == nullptr || *slot == routed) return;
    gRealGetProcAddress = reinterpret_cast<GetProcAddressFn>(*slot);
    // The table is read-only once the loader has filled it.
    DWORD previous = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &previous)) return;
    *slot = routed;
    VirtualProtect(slot, sizeof *slot, previous, &previous);
}

// The plugin's GLEW holds the wrappers from its first GL loading on.
void install() {}
void uninstall() {}

}  // namespace zt::cli::stage_hook
