#pragma once
// The basic integer types and error numbers of the Win32 API, with Win32's names and
// values, shared by the window system and the registry of the stand-in machine.

#include <cstdint>

namespace kiv::platform {

using BOOL = int;
using UINT = unsigned;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ATOM = std::uint16_t;
using LONG_PTR = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Error numbers (GetLastError, registry results).
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_INVALID_THREAD_ID = 1444; // the window's thread no longer takes messages
inline constexpr DWORD ERROR_TIMEOUT = 1460;           // the window's thread does not respond
inline constexpr DWORD ERROR_UNSUPPORTED_TYPE = 1630;

} // namespace kiv::platform
