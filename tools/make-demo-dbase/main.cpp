// Writes the small aircraft data base of the demo as dbase.zip into a folder, which the
// stand-in server then serves as the download server's copy.
//
//   make-demo-dbase FOLDER

#include "support/dbase_writer.hpp"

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
    } catch (const std::exception& e) {
        std::cerr << "make-demo-dbase: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
