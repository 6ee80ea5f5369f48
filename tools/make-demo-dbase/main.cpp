// Writes the small aircraft data base of the demo as dbase.zip, and its registration file
// AIG-regcodes.zip, into a folder, which the stand-in server then serves as the download
// server's copies.
//
//   make-demo-dbase FOLDER

#include "support/dbase_writer.hpp"
#include "support/livery_files.hpp"

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make-demo-dbase FOLDER\n";
        return 2;
    }
    try {
        std::cout << kiv::test::writeDbaseZip(argv[1], kiv::test::demoDbase()).string() << '\n';
        // More aircraft that wear the demo library's liveries, and one the library must not use.
        const std::vector<kiv::test::AigLivery> regcodes = {
            {"Skyvane AI B738 KLM PH-BXA", {"PH-BXB", "PH-BXC", "PH-BXD"}, std::nullopt},
            {"Skyvane AI A320 easyJet G-EZWA", {"G-EZWB", "G-EZWC"}, std::nullopt},
            {"Skyvane AI B77W FedEx Cargo N850FD", {"N851FD", "N852FD"}, std::string("true")},
            {"Skyvane AI retired livery", {}, std::nullopt},
        };
        std::cout << kiv::test::writeAigRegcodesZip(argv[1], regcodes).string() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "make-demo-dbase: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
