#pragma once
// The program's parameters in the six lists of parameters.xml, the main window's position
// among them, and their loading into the window's controls.

#include "core/parameters/parameter_file.hpp"

namespace kiv {

// The six lists in file order.
ParameterLists gf_parameterLists();

// Reads the listed parameters from parameters.xml and shows them in their controls.
void gf_loadParameters(const ParameterLists& lists);

} // namespace kiv
