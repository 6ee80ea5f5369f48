#pragma once
// Windows path texts. Inside the program every path is the text a Windows program
// would hold ("C:\Users\pilot\AppData\Roaming\SKVN_P3D\parameters.xml", "output\info");
// these helpers take them apart and join them the way std::filesystem::path does on
// Windows, with '\' (and '/') as separators.

#include <string>
#include <string_view>

namespace kiv::platform {

inline constexpr char pathSeparator = '\\';

bool isPathSeparator(char c);

// "a" + "b" gives "a\b"; a separator already at the end of the folder is kept and not doubled;
// an empty folder gives the name alone.
std::string joinPath(std::string_view folder, std::string_view name);

// The text up to the last separator ("a\b\c.txt" gives "a\b"; "C:\x" gives "C:\"; "x" gives "").
std::string parentPath(std::string_view path);

// The last component ("a\b\c.txt" gives "c.txt").
std::string fileName(std::string_view path);

// The file name without its extension ("c.txt" gives "c"; ".cfg" gives ".cfg"; "a.b.c" gives "a.b").
std::string fileStem(std::string_view path);

// The extension with its dot ("c.txt" gives ".txt"; "c" and ".cfg" give "").
std::string fileExtension(std::string_view path);

// True for "X:\..." and "\\server\..." texts; false for relative texts.
bool isAbsolutePath(std::string_view path);

} // namespace kiv::platform
