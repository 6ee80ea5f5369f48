#pragma once
// The registry of the stand-in Windows machine: the file registry.ini in the machine
// folder, written like a .reg file:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Lockheed Martin\Prepar3D v5]
//   "SetupPath"="C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\"
//
// A quoted value uses .reg escaping (\\ for a backslash, \" for a quote; any other
// backslash stands for itself). A value may also be written unquoted and unescaped:
// SetupPath=C:\Program Files\Lockheed Martin\Prepar3D v5\ . dword: and hex: values are
// kept as values of another type, "-" deletes a value, a [-...] section is ignored, and
// lines starting with ';' are comments. The file may be UTF-8 (with or without BOM) or
// UTF-16 LE with BOM, as regedit exports it; a file that is not valid in its encoding
// counts as an empty registry, as does a missing one.
//
// The registry is read once, at the first call, and only read. Key and value names are
// compared without regard to ASCII case, as Windows does. Every failure is a result code,
// with empty results, and nothing is logged. Safe to use from any thread.

#include "platform/win_base.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::platform {

struct HKEY__;
using HKEY = HKEY__*;
using LSTATUS = LONG;
using REGSAM = DWORD;

inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD RRF_RT_REG_SZ = 0x00000002;

// Opens a key below a root key or an open key for reading (both registry views are the
// same here). ERROR_FILE_NOT_FOUND when the key does not exist, ERROR_ACCESS_DENIED for
// any write access, ERROR_INVALID_HANDLE for an unknown key handle.
LSTATUS RegOpenKeyEx(HKEY key, std::string_view subKey, DWORD options, REGSAM desired, HKEY* result);

// Reads a value of the key (or of its sub-key, when one is given) as UTF-8 text; only
// REG_SZ values, asked for with RRF_RT_REG_SZ (else ERROR_UNSUPPORTED_TYPE).
// ERROR_FILE_NOT_FOUND when the key or the value does not exist. On failure the text is
// empty and the type REG_NONE.
LSTATUS RegGetValue(HKEY key, std::string_view subKey, std::string_view valueName, DWORD flags, DWORD* type,
                    std::string* text);

// Closes an open key; root keys need no closing.
LSTATUS RegCloseKey(HKEY key);

// Forgets what was read and every open key, so that the next call reads the file again.
// For tests.
void resetRegistry();

} // namespace kiv::platform
